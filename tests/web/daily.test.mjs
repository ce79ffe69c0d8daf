// SPDX-License-Identifier: GPL-3.0-or-later
// Today's Reef in the browser build: for every date of the pinned table the page's game
// gives the same level and seed as the table, and as the score server that serves it.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium, outDir, root, startServer } from './harness.mjs';

// The table the native game's and the server's tests read too.
const table = fs.readFileSync(path.join(root, 'tests/common/daily_dates.h'), 'utf8');
const rows = [...table.matchAll(/\{"(\d{4}-\d{2}-\d{2})",\s*(\d+),\s*(\d+)u\}/g)]
  .map((m) => ({ date: m[1], level: Number(m[2]), seed: Number(m[3]) }));

let server, browser;
before(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  server = await startServer({ 'scenarios/daily.script': 'wait 100\nquit\n' });
  browser = await launchChromium();
});
after(async () => {
  if (browser) await browser.close();
  if (server) { await server.stop(); server.cleanup(); }
});

// The day the page's game chose, read from its state once its script has ended.
async function dayInPage(date) {
  const ctx = await browser.createBrowserContext();
  const page = await ctx.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  try {
    await page.goto(`${server.base}/index.html?script=scenarios/daily.script&daily=${date}`);
    await page.waitForFunction(() => window.Module && Module.reefbiteExitCode !== undefined,
      { timeout: 180000, polling: 250 });
    assert.equal(await page.evaluate(() => Module.reefbiteExitCode), 0, logs.join('\n'));
    return await page.evaluate(() => Module.reefbiteDump().daily);
  } finally {
    await ctx.close();
  }
}

describe("the day's reef in the page", () => {
  test('the pinned table is read whole', () => {
    assert.ok(rows.length >= 12, `only ${rows.length} rows read from daily_dates.h`);
    assert.ok(rows.some((r) => r.date.endsWith('-02-29')) && rows.some((r) => r.date.endsWith('-12-31')));
  });

  test('each date gives the table\'s level and seed, as the server does', async () => {
    // A few pages at a time: each is a game started from nothing.
    for (let i = 0; i < rows.length; i += 4) {
      const batch = rows.slice(i, i + 4);
      const days = await Promise.all(batch.map((r) => dayInPage(r.date)));
      for (const [k, r] of batch.entries()) {
        assert.deepEqual({ date: days[k].date, level: days[k].level, seed: days[k].seed }, r, r.date);
        const res = await fetch(`${server.base}/api/daily?date=${r.date}`);
        const answer = await res.json();
        assert.deepEqual({ date: answer.date, level: answer.level, seed: answer.seed }, r, `server, ${r.date}`);
      }
    }
  });
});
