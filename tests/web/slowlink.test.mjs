// SPDX-License-Identifier: GPL-3.0-or-later
// The game over a 1.6 Mbit/s link of its own (a network namespace pair, tc tbf): a first
// visit gets through a server restart part way, resuming its downloads and saying so, and
// once the build is kept a second visit starts as an offline one does.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { keptBuild, slowLink, startServer, until } from './harness.mjs';

const link = slowLink(1600);
const pastLoading = (page, what) => until(page, what, (s) => s.scene && s.scene !== 'scripts.load', 300000);
const timing = (page) => page.evaluate(() => ({ firstFrameS: +(Module.reefbiteFirstFrameMs / 1000).toFixed(1),
  firstScreenS: +(performance.now() / 1000).toFixed(1) }));

describe('a 1.6 Mbit/s link', { skip: link ? false : 'needs root and iproute2 (a network namespace)' }, () => {
  let server, site, browser, page;
  const serve = async () => {
    server = await startServer({}, { netns: link.serverNs, bind: link.serverAddress, port: server && server.port, site });
    site = server.site;
  };
  before(async () => {
    await serve();
    browser = await link.browser(server.port);
  });
  after(async () => {
    if (browser) await browser.close();
    if (server) { await server.stop(); server.cleanup(); }
    link.close();
  });

  test('a first visit reaches the first screen through a server restart, going on from the bytes it had', async (t) => {
    const ctx = await browser.createBrowserContext();
    page = await ctx.newPage();
    await page.setViewport({ width: 800, height: 480, deviceScaleFactor: 1 });
    // Every text the page's loading pill shows.
    await page.evaluateOnNewDocument(() => {
      window.reefbiteSeen = [];
      document.addEventListener('DOMContentLoaded', () => {
        const s = document.getElementById('status');
        new MutationObserver(() => window.reefbiteSeen.push(s.textContent))
          .observe(s, { childList: true, characterData: true, subtree: true });
      });
    });
    const sent = link.sent();
    await page.goto(`${server.base}/`);
    await page.waitForFunction(() => Number(document.getElementById('status').getAttribute('aria-valuenow')) >= 30,
      { timeout: 120000, polling: 200 });
    await server.stop();
    await new Promise((r) => setTimeout(r, 3000));
    await serve();
    await pastLoading(page, 'the first screen');
    t.diagnostic(`first visit: ${JSON.stringify(await timing(page))}, ${link.sent() - sent} bytes on the link`);
    const seen = await page.evaluate(() => window.reefbiteSeen);
    assert.ok(seen.includes('slow connection — still loading'), seen.join(' | '));
    const data = await page.evaluate(() => {
      const p = Module.reefbiteLoads['reefbite.data'];
      return { requests: p.requests, received: p.received, size: Module.reefbiteManifest.files['reefbite.data'].size };
    });
    assert.ok(data.requests >= 2, JSON.stringify(data));
    assert.ok(data.received < data.size * 1.05, `started over: ${JSON.stringify(data)}`);
  });

  test('a second visit starts from the kept build as an offline one does', async (t) => {
    // The rest of the build (music, twice-size art) comes at full speed; the visits at 1.6 Mbit/s.
    link.rate(1000000);
    const build = await page.evaluate(() => Module.reefbiteBuild);
    const end = Date.now() + 180000;
    while (await keptBuild(page) !== build && Date.now() < end) await new Promise((r) => setTimeout(r, 250));
    assert.equal(await keptBuild(page), build);
    link.rate(1600);
    const sent = link.sent();
    await page.reload();
    await pastLoading(page, 'the second visit');
    t.diagnostic(`second visit: ${JSON.stringify(await timing(page))}, ${link.sent() - sent} bytes on the link`);
    await server.stop();
    await page.reload();
    await pastLoading(page, 'offline');
    t.diagnostic(`offline: ${JSON.stringify(await timing(page))}`);
    assert.equal(await page.evaluate(() => Module.reefbiteBuild), build);
  });
});
