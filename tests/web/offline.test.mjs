// SPDX-License-Identifier: GPL-3.0-or-later
// The kept copy of the build: a first visit keeps all of it (each file downloaded once), a
// second visit takes almost nothing from the network, every viewport starts with the server
// gone, and an update is used only once the whole of it is here and checked.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { countingProxy, keptBuild, launchChromium, otherBuild, startServer, until } from './harness.mjs';

const viewports = [
  { name: '800x480', vp: { width: 800, height: 480, deviceScaleFactor: 1 }, art: 1 },
  { name: '1280x720', vp: { width: 1280, height: 720, deviceScaleFactor: 1 }, art: 2 },
  { name: 'phone at ratio 3', vp: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
    isLandscape: true }, art: 2 },
];
const pastLoading = (page, what) => until(page, what, (s) => s.scene && s.scene !== 'scripts.load', 120000);
const buildOf = (page) => page.evaluate(() => Module.reefbiteBuild);
const waitKept = async (page, build, ms = 180000) => {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    if (await keptBuild(page) === build) return;
    await new Promise((r) => setTimeout(r, 250));
  }
  throw new Error(`build ${build} not kept after ${ms} ms (kept: ${await keptBuild(page)})`);
};
// What the worker said when it last looked for a new build.
const news = (page, kept, ms = 120000) => page.waitForFunction(
  (k) => Module.reefbiteUpdate && Module.reefbiteUpdate.kept === k, { timeout: ms, polling: 250 }, kept);

let server, proxy, browser;
const servers = [];
const serve = async (opts) => { server = await startServer({}, opts); servers.push(server); };
const pages = [];
const builds = [];
const manifest = () => JSON.parse(fs.readFileSync(path.join(server.site, 'version.json'), 'utf8'));
before(async () => {
  await serve({});
  proxy = await countingProxy(server.port);
  browser = await launchChromium();
});
after(async () => {
  if (browser) await browser.close();
  if (proxy) await proxy.close();
  for (const s of servers) { await s.stop(); s.cleanup(); }
  for (const b of builds) b.cleanup();
});

describe('the kept copy', () => {
  test('a first visit keeps the whole build, each file downloaded once; a second asks only for the version', async (t) => {
    const A = manifest();
    const all = Object.values(A.files).reduce((a, f) => a + f.size, 0);
    for (const { name, vp } of viewports) {
      const ctx = await browser.createBrowserContext();
      const page = await ctx.newPage();
      await page.setViewport(vp);
      pages.push({ name, page, ctx });
      const from = proxy.bytes(), asked = proxy.requests().length;
      await page.goto(`${proxy.base}/`);
      await pastLoading(page, `${name}: first visit`);
      assert.equal(await buildOf(page), A.build);
      await waitKept(page, A.build);
      const first = proxy.bytes() - from;
      t.diagnostic(`${name}: first visit ${first} bytes (files ${all})`);
      // The page's downloads and the worker's are one set: each file of the build once.
      const files = proxy.requests().slice(asked).filter((r) => /\?v=/.test(r)).sort();
      assert.deepEqual(files, [...new Set(files)], `${name}: a file fetched twice`);
      assert.equal(files.length, Object.keys(A.files).length, `${name}: ${files.join(' ')}`);
      if (name !== 'phone at ratio 3') continue;
      const again = proxy.bytes(), before = proxy.requests().length;
      await page.reload();
      await pastLoading(page, `${name}: second visit`);
      await news(page, true);
      t.diagnostic(`${name}: second visit ${proxy.bytes() - again} bytes`);
      // Nothing of the build but the version manifest (and the browser's look at the worker).
      const build = proxy.requests().slice(before).filter((r) => !/^\/(api|adsmanager)\//.test(r));
      assert.deepEqual(build.filter((r) => !/^\/(version\.json|sw\.js)(\?|$)/.test(r)), [], build.join(' '));
      assert.ok(build.some((r) => r.startsWith('/version.json')), build.join(' '));
    }
  });

  test('every viewport starts with the server gone', async () => {
    await server.stop();
    for (const { name, page } of pages) {
      await page.reload();
      const d = await pastLoading(page, `${name}: offline`);
      assert.equal(d.display.art, viewports.find((v) => v.name === name).art, `${name}: art`);
    }
  });

  test('an update is used only once all of it is here and checked, and then starts offline', async () => {
    const A = manifest();
    // Build B: another program and other data (one byte more at the end of the package,
    // past every file in it).
    const B = await otherBuild(server.site, {
      'reefbite.js': (b) => Buffer.concat([b, Buffer.from('\n// B\n')]),
      'reefbite.data': (b) => Buffer.concat([b, Buffer.from([0])]),
    });
    builds.push(B);
    // The server has B's page and program but still A's data: B cannot be kept whole.
    fs.copyFileSync(path.join(server.site, 'reefbite.data'), path.join(B.site, 'reefbite.data.A'));
    const goodData = fs.readFileSync(path.join(B.site, 'reefbite.data'));
    fs.renameSync(path.join(B.site, 'reefbite.data.A'), path.join(B.site, 'reefbite.data'));
    await serve({ site: B.site, port: server.port });
    const { page, name } = pages[2];
    await page.reload();
    await pastLoading(page, `${name}: A from its copy`);
    assert.equal(await buildOf(page), A.build, 'the kept build starts, not the network\'s');
    await news(page, false);
    assert.equal(await keptBuild(page), A.build);
    // Offline it is still A, whole.
    await server.stop();
    await page.reload();
    await pastLoading(page, `${name}: A offline`);
    assert.equal(await buildOf(page), A.build);

    // B's data in place: every viewport keeps B, then starts B with the server gone.
    fs.writeFileSync(path.join(B.site, 'reefbite.data'), goodData);
    await serve({ site: B.site, port: server.port });
    for (const p of pages) {
      await p.page.reload();
      await pastLoading(p.page, `${p.name}: the update`);
      await waitKept(p.page, B.build);
    }
    await server.stop();
    for (const p of pages) {
      await p.page.reload();
      const d = await pastLoading(p.page, `${p.name}: B offline`);
      assert.equal(await buildOf(p.page), B.build, p.name);
      assert.equal(d.display.art, viewports.find((v) => v.name === p.name).art, `${p.name}: art`);
    }
  });

  test('a page that meets files of another build refuses them and says it could not load', async () => {
    // A fresh visitor while the server's files are half of one build and half of another.
    const C = await otherBuild(server.site, { 'reefbite.data': (b) => Buffer.concat([b, Buffer.from([1])]) });
    builds.push(C);
    fs.writeFileSync(path.join(C.site, 'reefbite.data'), fs.readFileSync(path.join(server.site, 'reefbite.data')));
    await serve({ site: C.site, port: server.port });
    const ctx = await browser.createBrowserContext();
    try {
      const page = await ctx.newPage();
      await page.setViewport(viewports[0].vp);
      await page.goto(`${proxy.base}/`);
      await page.waitForFunction(() => !document.getElementById('status').hidden &&
        /could not load/.test(document.getElementById('status').textContent), { timeout: 60000, polling: 250 });
      assert.equal(await page.evaluate(() => !!Module.calledRun), false, 'the program ran on another build\'s data');
      assert.equal(await page.evaluate(() => sessionStorage.getItem('reefbite-reloads')), '2');
    } finally {
      await ctx.close();
    }
  });
});
