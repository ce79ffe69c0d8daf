// SPDX-License-Identifier: GPL-3.0-or-later
// A run recorded in Chromium is proved by the browser build's own replay under Node, alone
// and in the score server's sandbox. The native game's replay of the same record is reported
// beside it: the two builds do not play the same game from the same seed and inputs.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawn, spawnSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { dump, launchChromium, root, startServer } from './harness.mjs';

const webVerifier = path.join(root, 'build-web/verify/reefbite-verify');
const nativeGame = path.join(root, 'build/game/reefbite');
// Level 1 by the autopilot to its end, on the virtual clock.
const script = 'until scene scripts.level 30000\nuntil global.isPlaygame true 20000\n' +
  'until hud.popup complete 400000\ndump final.json\nquit\n';

let tmp, server, browser;
before(async () => {
  tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'reefbite-records-'));
  server = await startServer({ 'scenarios/level1.script': script });
  browser = await launchChromium();
});
after(async () => {
  if (browser) await browser.close();
  if (server) { await server.stop(); server.cleanup(); }
  if (tmp) fs.rmSync(tmp, { recursive: true, force: true });
});

// The verdict lines of a replay: exit code and JSON lines.
function verify(cmd, record) {
  const r = spawnSync(cmd, ['--verify', record], {
    encoding: 'utf8', timeout: 120000,
    env: { PATH: '/usr/bin:/bin', HOME: tmp, XDG_CONFIG_HOME: tmp, XDG_DATA_HOME: tmp,
           SDL_VIDEODRIVER: 'dummy', SDL_AUDIODRIVER: 'dummy' },
  });
  return { code: r.status, lines: r.stdout.split('\n').filter(Boolean).map((l) => JSON.parse(l)) };
}

describe('a run recorded in the browser', () => {
  let record, claimed;
  test('replays to its score with the browser build under Node', async (t) => {
    const ctx = await browser.createBrowserContext();
    try {
      const page = await ctx.newPage();
      await page.goto(`${server.base}/index.html?script=scenarios/level1.script&level=1&autoplay=1&seed=11`);
      await page.waitForFunction(() => window.Module && Module.reefbiteExitCode !== undefined,
        { timeout: 240000, polling: 250 });
      assert.equal(await page.evaluate(() => Module.reefbiteExitCode), 0);
      claimed = (await dump(page)).global.totalscore;
      const bytes = await page.evaluate(() => Array.from(FS.readFile('/docs/reefbite/run_record.bin')));
      record = path.join(tmp, 'browser.bin');
      fs.writeFileSync(record, Buffer.from(bytes));
    } finally {
      await ctx.close();
    }
    assert.ok(claimed > 0);
    const web = verify(webVerifier, record);
    assert.equal(web.code, 0, JSON.stringify(web));
    const verdict = web.lines[web.lines.length - 1];
    assert.equal(verdict.consistent, true);
    assert.equal(verdict.totalscore, claimed);
    // The native game (another compiler and C library) on the same record: what it makes of
    // it is reported, not relied on; the server proves a browser's record with the browser's
    // own program.
    const native = verify(nativeGame, record);
    t.diagnostic(`native replay of the browser's record: exit ${native.code}, ${JSON.stringify(native.lines[0])}`);
  });

  test('the score server verifies it with the browser build in its sandbox and lists it', { skip: !fs.existsSync(webVerifier) }, async () => {
    assert.ok(record, 'no record from the test before');
    const cfg = path.join(tmp, 'server.json');
    // Node with a wasm program needs about 1.2 GB of address space: more than the native
    // replay's default cap.
    // Run as root, the server hands the replay to nobody: its folder must be one nobody reaches.
    fs.chmodSync(tmp, 0o755);
    fs.writeFileSync(cfg, JSON.stringify({ verifier: webVerifier, verify_memory_mb: 2048, runs_dir: path.join(tmp, 'runs') }));
    const srv = await startServer({}, { args: ['--config', cfg] });
    try {
      const res = await fetch(`${srv.base}/api/runs?username=web&score=${claimed}&devicename=web&resolution=800x480`,
        { method: 'POST', body: fs.readFileSync(record), headers: { 'Content-Type': 'application/octet-stream' } });
      assert.equal(res.status, 202, await res.text());
      let list = '';
      for (const end = Date.now() + 120000; Date.now() < end && !list.includes('web#'); ) {
        await new Promise((r) => setTimeout(r, 250));
        list = await (await fetch(`${srv.base}/api/brinovo/getscore.php`)).text();
      }
      assert.ok(list.split('~').some((row) => row.startsWith(`web#${claimed}#`)), list);
    } finally {
      await srv.stop();
      srv.cleanup();
    }
  });
});
