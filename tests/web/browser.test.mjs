// SPDX-License-Identifier: GPL-3.0-or-later
// The browser build in Debian's Chromium, served by the score server: scenario scripts run
// in the page, then a phone in landscape plays by touch, keeps its progress over a reload
// and starts again with the network gone.
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { dump, launchChromium, outDir, root, startServer, throttlingProxy, until, untilScene } from './harness.mjs';

const scenarios = ['startup_first_start', 'keys_setup_touch'];
const extra = {};
for (const s of scenarios) {
  extra[`scenarios/${s}.script`] = fs.readFileSync(path.join(root, 'tests/scenarios', `${s}.script`), 'utf8');
}
// A script whose expectation fails: its exit code must say so.
extra['scenarios/fails.script'] = 'until scene scripts.setupkey 20000\nexpect scene scripts.menu\nquit\n';

// The pictures that have no twice-size form ("single" in the asset manifest): the only ones
// a page with twice-size art may draw from their own size.
const singles = fs.readFileSync(path.join(root, 'assets/manifest.txt'), 'utf8').split('\n')
  .map((l) => l.match(/^\S+\s+(\S+)\s+single\s*$/)).filter(Boolean).map((m) => m[1]);
// What the engine says when a file it wants is not in the page's packages.
const missingFile = /image not found|mask not found|cannot load sound/;
const art2xFetched = (page) => page.evaluate(() => performance.getEntriesByType('resource')
  .filter((e) => /\/art2x\.(js|data)$/.test(new URL(e.name).pathname)).map((e) => e.name));

let server, browser;
before(async () => {
  fs.mkdirSync(outDir, { recursive: true });
  server = await startServer(extra);
  browser = await launchChromium();
});
after(async () => {
  if (browser) await browser.close();
  if (server) { await server.stop(); server.cleanup(); }
});

async function runScript(name) {
  const ctx = await browser.createBrowserContext();
  const page = await ctx.newPage();
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  try {
    await page.goto(`${server.base}/index.html?script=scenarios/${name}.script`);
    await page.waitForFunction(() => window.Module && Module.reefbiteExitCode !== undefined,
      { timeout: 180000, polling: 250 });
    const code = await page.evaluate(() => Module.reefbiteExitCode);
    return { code, state: await dump(page), logs };
  } finally {
    await ctx.close();
  }
}

describe('scenario scripts in the page', () => {
  for (const name of scenarios) {
    test(name, async () => {
      const r = await runScript(name);
      assert.equal(r.code, 0, `${name} exited ${r.code}:\n${r.logs.join('\n')}`);
    });
  }
  test('a failed expectation exits 1, and the dump stays readable', async () => {
    const r = await runScript('fails');
    assert.equal(r.code, 1);
    assert.equal(r.state.scene, 'scripts.setupkey');
  });
});

describe('a page drawn at the canvas size', () => {
  test('plays level 1 with the 1x art and never fetches the twice-size package', async () => {
    const ctx = await browser.createBrowserContext();
    try {
      const page = await ctx.newPage();
      const logs = [], lines = [];
      page.on('console', (m) => { logs.push(m.text()); lines.push({ type: m.type(), text: m.text(), at: Date.now() }); });
      await page.setViewport({ width: 800, height: 480, deviceScaleFactor: 1 });
      // Every look of the page's pill, and when.
      await page.evaluateOnNewDocument(() => {
        window.reefbitePill = [];
        document.addEventListener('DOMContentLoaded', () => {
          const s = document.getElementById('status');
          const note = () => window.reefbitePill.push({ at: performance.now(), hidden: s.hidden,
            text: s.classList.contains('bar') ? '' : s.textContent, bar: s.getAttribute('aria-valuenow') });
          note();
          new MutationObserver(note).observe(s, { attributes: true, childList: true, characterData: true, subtree: true });
        });
      });
      await page.goto(`${server.base}/index.html?level=1&autoplay=1`);
      // One loading indicator: the page's download bar until the program starts, then the
      // game's own loading screen from its first frame; no words or percentage of the page's.
      await page.waitForFunction(() => Module.reefbiteFirstFrameMs !== undefined, { timeout: 60000, polling: 50 });
      const look = await page.evaluate(() => ({ pill: window.reefbitePill, running: Module.reefbiteRunningMs,
        firstFrame: Module.reefbiteFirstFrameTexts }));
      assert.deepEqual(look.firstFrame, ['Loading...0%']);
      // Gone as the program starts, and never back.
      const gone = look.pill.findIndex((p) => p.hidden);
      assert.ok(gone > 0 && look.pill[gone].at <= look.running, JSON.stringify(look));
      assert.ok(look.pill.slice(gone).every((p) => p.hidden), JSON.stringify(look));
      assert.deepEqual(look.pill.filter((p) => !p.hidden && p.text !== '…' && p.text !== ''), [], 'the pill said something');
      assert.ok(look.pill.some((p) => !p.hidden && Number(p.bar) > 0), JSON.stringify(look.pill));
      await new Promise((r) => setTimeout(r, 500));
      assert.equal(await page.evaluate(() => document.getElementById('status').hidden), true);
      const d = await until(page, 'the fish at play', (s) => s.scene === 'scripts.level' && s.player && s.player.hasBody, 60000);
      assert.equal(d.display.art, 1);
      assert.equal(await page.evaluate(() => FS.analyzePath('/resources/images').exists), true);
      // The first package holds no twice-size file, and no frame the atlases carry.
      const shipped = await page.evaluate(() => {
        const out = [];
        const walk = (dir) => {
          for (const f of FS.readdir(dir)) {
            if (f === '.' || f === '..') continue;
            const p = `${dir}/${f}`;
            if (FS.isDir(FS.stat(p).mode)) walk(p); else out.push(p);
          }
        };
        walk('/resources');
        return out;
      });
      assert.deepEqual(shipped.filter((f) => f.includes('@2x')), []);
      assert.ok(!shipped.includes('/resources/images/img_fish1_1.png'), 'a per-frame file is in the first package');
      assert.ok(shipped.includes('/resources/atlas/fish1.json'));
      // Drawn once a display refresh, between ticks: more frames than ticks.
      const s0 = await page.evaluate(() => Module.reefbiteStats());
      const t0 = Date.now();
      await new Promise((r) => setTimeout(r, 3000));
      const s1 = await page.evaluate(() => Module.reefbiteStats());
      assert.ok(s1.frames - s0.frames > s1.ticks - s0.ticks, JSON.stringify([s0, s1]));
      // Nothing is logged frame by frame, and the game's lines are information unless they
      // tell of a failure.
      const during = lines.filter((l) => l.at >= t0 && l.at <= t0 + 3000);
      assert.ok(during.length < 10, during.map((l) => l.text).join('\n'));
      assert.ok(lines.some((l) => l.type === 'info'), lines.map((l) => `${l.type}: ${l.text}`).join('\n'));
      assert.deepEqual(await art2xFetched(page), []);
      assert.deepEqual(logs.filter((l) => missingFile.test(l)), []);
    } finally {
      await ctx.close();
    }
  });
});

describe('a link that goes away while the game downloads', () => {
  test('the page says it could not load; a tap goes on from the bytes it had', async () => {
    // 2 MB/s a connection, so reefbite.data is part way when the link goes.
    const proxy = await throttlingProxy(server.port, 2e6);
    const ctx = await browser.createBrowserContext();
    try {
      const page = await ctx.newPage();
      await page.setViewport({ width: 800, height: 480, deviceScaleFactor: 1 });
      // The shipped pauses (1, 2, 4, 8, 15 s, six tries) made short, so giving up comes soon.
      await page.evaluateOnNewDocument(() => { window.reefbiteRetry = { waits: [100, 200], tries: 3 }; });
      await page.goto(`${proxy.base}/index.html`);
      const got = () => page.evaluate(() => (Module.reefbiteLoads['reefbite.data'] || {}).got || 0);
      await page.waitForFunction(() => ((Module.reefbiteLoads['reefbite.data'] || {}).got || 0) > 1e6,
        { timeout: 60000, polling: 50 });
      await proxy.cut();
      await page.waitForFunction(() => /could not load — tap to retry/.test(document.getElementById('status').textContent) &&
        document.getElementById('status').classList.contains('tappable'), { timeout: 30000, polling: 100 });
      const had = await got();
      const size = await page.evaluate(() => Module.reefbiteManifest.files['reefbite.data'].size);
      assert.ok(had > 1e6 && had < size, `${had} of ${size}`);
      assert.equal(await dump(page), null, 'the program started without its files');
      await proxy.restore();
      await page.mouse.click(400, 240);
      await until(page, 'the first screen', (d) => d.scene === 'scripts.setupkey', 120000);
      // Going on: one range from where it stopped, not the whole file again.
      const ranges = proxy.heads().filter((h) => /^GET \/reefbite\.data\?v=/.test(h))
        .map((h) => Number((/\r\nRange: bytes=([0-9]+)-/i.exec(h) || [])[1] || 0));
      assert.ok(ranges.length >= 2 && ranges[ranges.length - 1] >= had, JSON.stringify({ ranges, had }));
      const data = await page.evaluate(() => Module.reefbiteLoads['reefbite.data']);
      assert.ok(data.received < size * 1.05, `started over: ${JSON.stringify({ received: data.received, size })}`);
    } finally {
      await ctx.close();
      await proxy.close();
    }
  });
});

describe('a server that never answers', () => {
  test('the ads request gives up at its time-out, on the network too, and the game goes on', async () => {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    const logs = [];
    const warnings = [];
    page.on('console', (m) => { logs.push(m.text()); if (m.type() === 'warn' || m.type() === 'warning') warnings.push(m.text()); });
    const isAds = (url) => new URL(url).pathname === '/adsmanager/getdata';
    // The ads settings request is held without an answer; everything else goes through.
    await page.setRequestInterception(true);
    const held = [];
    page.on('request', (req) => (isAds(req.url()) ? held.push(req) : req.continue()));
    const given = [];
    page.on('requestfailed', (req) => { if (isAds(req.url())) given.push(req.failure() && req.failure().errorText); });
    try {
      await page.goto(`${server.base}/`);
      await until(page, 'the ads request under way', (s) => s.adsManager && s.adsManager.fetching === true, 60000);
      const started = Date.now();
      const d = await until(page, 'the ads request given up', (s) => s.adsManager.fetching === false, 30000);
      const waited = Date.now() - started;
      assert.ok(waited < 15000, `gave up after ${waited} ms`);
      assert.ok(warnings.some((l) => l.includes('ads: no configuration (timed out after 10000 ms)')),
        logs.filter((l) => l.includes('ads:') || l.includes('http:')).join('\n'));
      assert.equal(held.length, 1);
      // The browser drops the request as well: nothing is left waiting on the server.
      await new Promise((r) => setTimeout(r, 500));
      assert.equal(given.length, 1, 'the held request was not cancelled by the page');
      // And the game goes on to its first screen.
      if (d.scene !== 'scripts.setupkey') await untilScene(page, 'scripts.setupkey', 60000);
    } finally {
      await ctx.close();
    }
  });
});

describe('quitting in a page', () => {
  const vp = { width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true };
  const css = (x, y) => [x * vp.width / 800, y * vp.height / 480];
  // From the first start to "Quit -> Yes": the key setup by touch, the menu, the browser's back
  // (the game's back key) for the quit question, then its "yes".
  async function quit(page, back = () => page.goBack()) {
    await untilScene(page, 'scripts.setupkey', 60000);
    await new Promise((r) => setTimeout(r, 1000));
    await page.touchscreen.tap(...css(100, 300));
    await untilScene(page, 'scripts.menu', 20000);
    await new Promise((r) => setTimeout(r, 1500));
    await back();
    await until(page, 'the quit question', (d) => d.popup && d.popup.kind === 'quit', 10000);
    await new Promise((r) => setTimeout(r, 1500));  // it slides in; its buttons wake after 500 ms
    await page.touchscreen.tap(...css(280, 340));
  }
  test('"Quit -> Yes" goes back to the page the player came from', async () => {
    const ctx = await browser.createBrowserContext();
    try {
      const page = await ctx.newPage();
      await page.setViewport(vp);
      await page.goto(`${server.base}/manifest.webmanifest`);
      await page.goto(`${server.base}/`);
      await quit(page);
      const end = Date.now() + 15000;
      while (!page.url().endsWith('/manifest.webmanifest') && Date.now() < end) await new Promise((r) => setTimeout(r, 100));
      assert.equal(new URL(page.url()).pathname, '/manifest.webmanifest');
    } finally {
      await ctx.close();
    }
  });
  test('with nowhere to go back to, a thanks screen offers another game', async () => {
    const ctx = await browser.createBrowserContext();
    try {
      const page = await ctx.newPage();
      await page.setViewport(vp);
      await page.goto(`${server.base}/`);
      // As in a tab opened on the game: no page before it (not even the blank one).
      const cdp = await page.createCDPSession();
      await cdp.send('Page.resetNavigationHistory');
      await quit(page, () => page.keyboard.press('Escape'));  // no history entry to go back through
      await page.waitForFunction(() => !document.getElementById('thanks').hidden, { timeout: 10000 });
      assert.equal(await page.evaluate(() => document.getElementById('thanks-text').textContent), 'thanks for playing');
      await page.tap('#play-again');
      await until(page, 'another game', (s) => s.scene && s.scene !== 'scripts.load', 60000);
    } finally {
      await ctx.close();
    }
  });
});

describe('a phone with a notch', () => {
  test('the game and the page\'s button stay inside the safe-area insets', async () => {
    const ctx = await browser.createBrowserContext();
    try {
      const page = await ctx.newPage();
      await page.setViewport({ width: 844, height: 390, deviceScaleFactor: 1, isMobile: true, hasTouch: true, isLandscape: true });
      const cdp = await page.createCDPSession();
      await cdp.send('Emulation.setSafeAreaInsetsOverride', { insets: { left: 47, right: 47, top: 0, bottom: 21 } });
      await page.goto(`${server.base}/`);
      const d = await untilScene(page, 'scripts.setupkey', 60000);
      const r = await page.evaluate(() => {
        const c = document.getElementById('canvas').getBoundingClientRect();
        return { canvas: [c.left, c.top, c.right, c.bottom], button: getComputedStyle(document.getElementById('fullscreen')).left };
      });
      assert.deepEqual(r.canvas, [47, 0, 844 - 47, 390 - 21]);
      assert.equal(r.button, '51px');
      // The game is laid out for the box inside the insets, where every touch target then is.
      assert.deepEqual([d.display.width, d.display.height], [844 - 94, 390 - 21]);
    } finally {
      await ctx.close();
    }
  });
});

describe('turning a phone', () => {
  const upright = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false };
  const sideways = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
  async function firstStart(view) {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport(view);
    await page.goto(`${server.base}/index.html`);
    // Once the loading screen has faded out.
    await until(page, 'the key setup alone', (d) => d.scene === 'scripts.setupkey' &&
      d.texts.length === 3 && d.texts.includes('Play now'), 90000);
    return { ctx, page };
  }
  // What of the page shows, and where the canvas is (CSS pixels).
  const pageLook = (page) => page.evaluate(() => {
    const shown = (id) => getComputedStyle(document.getElementById(id)).display !== 'none';
    const r = document.getElementById('canvas').getBoundingClientRect();
    return { turn: shown('turn'), dim: shown('dim'), status: shown('status'), tap: shown('tap-to-start'),
             fullscreen: shown('fullscreen'), canvas: [r.x, r.y, r.width, r.height].map(Math.round) };
  });
  // The same texts in the same boxes (canvas units), give or take a rounding.
  function sameLayout(got, want, what) {
    assert.deepEqual(got.map((t) => t.text), want.map((t) => t.text), what);
    got.forEach((t, i) => t.box.forEach((v, k) => assert.ok(Math.abs(v - want[i].box[k]) < 0.05,
      `${what}: "${t.text}" at ${JSON.stringify(t.box)}, a start that way up has ${JSON.stringify(want[i].box)}`)));
  }

  test('held upright only the hint shows, over the dimmed scene at its own shape; turned either way, all is laid out at once as a start that way up would', async () => {
    const a = await firstStart(upright), b = await firstStart(sideways);
    try {
      const up = await dump(a.page), side = await dump(b.page);
      // Upright: the canvas is 5:3 across the width, centred, so nothing is squashed.
      assert.deepEqual([up.display.width, up.display.height, up.display.dxScale, up.display.dyScale], [1170, 702, 1, 1]);
      assert.deepEqual(await pageLook(a.page),
        { turn: true, dim: true, status: false, tap: false, fullscreen: false, canvas: [0, 305, 390, 234] });
      assert.equal(up.display.focus, false, 'held upright the game is away');
      // Sideways: the window filled, the texts kept in shape by the stretch factors.
      assert.deepEqual([side.display.width, side.display.height, side.display.dyScale], [2532, 1170, 1]);
      assert.ok(Math.abs(side.display.dxScale - 0.7701) < 1e-3, JSON.stringify(side.display));
      assert.equal((await pageLook(b.page)).turn, false);
      await a.page.screenshot({ path: path.join(outDir, 'turn-upright.png') });

      await a.page.setViewport(sideways);
      await b.page.setViewport(upright);
      // The first state at the new size is already laid out again.
      const aTurned = await until(a.page, 'the new size', (d) => d.display.width === 2532, 10000);
      const bTurned = await until(b.page, 'the new size', (d) => d.display.width === 1170, 10000);
      sameLayout(aTurned.textBoxes, side.textBoxes, 'turned sideways');
      sameLayout(bTurned.textBoxes, up.textBoxes, 'turned upright');
      assert.equal(aTurned.display.dyScale, 1);
      assert.deepEqual([bTurned.display.dxScale, bTurned.display.dyScale], [1, 1]);
      assert.equal((await pageLook(a.page)).turn, false);
      assert.equal((await dump(b.page)).display.focus, false);
      await a.page.screenshot({ path: path.join(outDir, 'turn-sideways.png') });
      await b.page.screenshot({ path: path.join(outDir, 'turn-upright-again.png') });
    } finally {
      await a.ctx.close();
      await b.ctx.close();
    }
  });
});

describe('a phone in landscape, by touch', () => {
  const vp = { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true };
  // Canvas points (800 x 480) to the page's CSS pixels: the canvas fills the window.
  const css = (x, y) => [x * vp.width / 800, y * vp.height / 480];
  let ctx, page;
  const logs = [];
  before(async () => {
    ctx = await browser.createBrowserContext();
    page = await ctx.newPage();
    page.on('console', (m) => logs.push(m.text()));
    await page.setViewport(vp);
  });
  after(async () => { if (ctx) await ctx.close(); });

  const tap = (x, y) => page.touchscreen.tap(...css(x, y));
  // Presses at (x0, y0), slides to (x1, y1) and holds there until the dump satisfies done or
  // the time runs out: on a loaded machine the page may run few frames while the finger moves.
  async function drag(x0, y0, x1, y1, done, ms) {
    await page.touchscreen.touchStart(...css(x0, y0));
    for (let i = 1; i <= 8; ++i) {
      await page.touchscreen.touchMove(...css(x0 + (x1 - x0) * i / 8, y0 + (y1 - y0) * i / 8));
      await new Promise((r) => setTimeout(r, 30));
    }
    try {
      return await until(page, 'the fish to follow the drag', done, ms).catch(() => dump(page));
    } finally {
      await page.touchscreen.touchEnd();
    }
  }
  const hintShown = () => page.evaluate(() => !document.getElementById('tap-to-start').hidden);

  test('first start: the canvas fills the window at the pixel ratio; touch play unlocks the sound', async () => {
    await page.goto(`${server.base}/`);
    const d = await untilScene(page, 'scripts.setupkey', 60000);
    await new Promise((r) => setTimeout(r, 1000));  // the scene fades in
    assert.deepEqual([d.display.width, d.display.height], [vp.width * 3, vp.height * 3]);
    // Drawn at three times the canvas: the twice-size art, fetched in its own package.
    assert.equal(d.display.art, 2);
    assert.equal((await art2xFetched(page)).length, 2);
    // Headless Chromium lets sound start by itself; a phone holds it back until a touch.
    await page.evaluate(() => Module.SDL2.audioContext.suspend());
    await page.waitForFunction(() => !document.getElementById('tap-to-start').hidden, { timeout: 5000 });
    await tap(100, 300);
    const m = await untilScene(page, 'scripts.menu', 10000);
    assert.equal(m.global.isGamepad, false);
    await page.waitForFunction(() => Module.SDL2.audioContext.state === 'running', { timeout: 5000 });
    assert.equal(await hintShown(), false);
    // The music comes in its own package after the start.
    await page.waitForFunction(() => FS.analyzePath('/resources/audio/menu.mp3').exists, { timeout: 10000 });
    await new Promise((r) => setTimeout(r, 1500));
    await page.screenshot({ path: path.join(outDir, 'web_menu.png') });
  });

  test("the game's requests go to the server that serves it, and their replies come back", async () => {
    const entries = await page.evaluate(() => performance.getEntriesByType('resource')
      .filter((e) => new URL(e.name).pathname === '/adsmanager/getdata')
      .map((e) => ({ origin: new URL(e.name).origin, status: e.responseStatus,
        query: Object.fromEntries(new URL(e.name).searchParams) })));
    assert.ok(entries.length > 0, 'no request for the ads settings');
    assert.equal(entries[0].origin, server.base);
    assert.equal(entries[0].status, 200);
    // The browser's own identity: "web" and its platform family (client hints; Linux here).
    assert.equal(entries[0].query.platform, 'web');
    assert.equal(entries[0].query.devicename, 'web Linux');
    const d = await until(page, 'the reply handled', (s) => s.adsManager && s.adsManager.fetching === false, 10000);
    assert.equal(d.adsManager.fetching, false);
    assert.ok(!logs.some((l) => l.includes('/adsmanager/getdata:')), logs.filter((l) => l.includes('http:')).join('\n'));
  });

  test('level 1 starts from the menu and the fish follows a touch drag', async () => {
    await tap(500, 300);  // the start text
    let d = await untilScene(page, 'scripts.level', 30000);
    assert.equal(d.global.level, 1);
    // The fish swims in and takes the controls once its entrance is over.
    d = await until(page, 'the fish under control', (s) => s.player.hasBody && !s.player.protected, 20000);
    const x0 = d.player.x;
    d = await drag(300, 300, 460, 300, (s) => s.player.x > x0 + 20, 10000);
    assert.ok(d.player.x > x0 + 20, `the fish went from ${x0} to ${d.player.x} on a drag to the right`);
    assert.equal(d.player.isLeft, false);
    // A bigger fish may have caught it meanwhile: steer again once it is back under control.
    d = await until(page, 'the fish under control', (s) => s.player.hasBody && !s.player.protected, 20000);
    const x1 = d.player.x;
    d = await drag(500, 300, 340, 300, (s) => s.player.x < x1 - 20, 10000);
    assert.ok(d.player.x < x1 - 20, `the fish went from ${x1} to ${d.player.x} on a drag to the left`);
    assert.equal(d.player.isLeft, true);
    // Every picture in use is its twice-size file or atlas page but those that have none, and
    // nothing the level wants is missing from the packages (the frames come from the atlases).
    assert.equal(d.display.art, 2);
    for (const f of d.display.fallbacks) assert.ok(singles.includes(f), `${f} is drawn at 1x`);
    assert.deepEqual(logs.filter((l) => missingFile.test(l)), []);
    await page.screenshot({ path: path.join(outDir, 'web_level.png') });
  });

  test("the browser's back and Escape are the game's back key: they pause the level", async () => {
    await page.goBack();
    await until(page, 'the pause', (d) => d.global.isPause === true && d.popup.kind === 'pause', 5000);
    await new Promise((r) => setTimeout(r, 1000));  // the popup slides in
    await page.goBack();
    await until(page, 'the resume', (d) => d.global.isPause === false, 5000);
    assert.equal((await dump(page)).scene, 'scripts.level');
    // Escape on a keyboard is the same key.
    await new Promise((r) => setTimeout(r, 1000));
    await page.keyboard.press('Escape');
    await until(page, 'the pause by Escape', (d) => d.global.isPause === true && d.popup.kind === 'pause', 5000);
    await new Promise((r) => setTimeout(r, 1000));
    await page.keyboard.press('Escape');
    await until(page, 'the resume by Escape', (d) => d.global.isPause === false, 5000);
  });

  test('held upright during play, the level pauses; turned back, the pause waits for the player', async () => {
    await until(page, 'play', (d) => d.scene === 'scripts.level' && d.global.isPause === false, 10000);
    await page.setViewport({ ...vp, width: vp.height, height: vp.width, isLandscape: false });
    await until(page, 'the pause', (d) => d.global.isPause === true && d.popup.kind === 'pause' && !d.display.focus, 10000);
    await page.setViewport(vp);
    const d = await until(page, 'the page back', (s) => s.display.width === 2532, 10000);
    assert.equal(d.global.isPause, true);
    await new Promise((r) => setTimeout(r, 1000));  // the popup slides in
    await page.keyboard.press('Escape');
    await until(page, 'the resume', (s) => s.global.isPause === false, 5000);
  });

  test('a reload keeps the saved documents and skips the key setup', async () => {
    const before = await page.evaluate(() => {
      const dir = '/docs/reefbite';
      const out = {};
      for (const f of FS.readdir(dir)) if (f !== '.' && f !== '..') out[f] = FS.readFile(`${dir}/${f}`, { encoding: 'utf8' });
      return out;
    });
    assert.ok(Object.keys(before).length > 0, 'nothing was saved');
    // Saves reach IndexedDB in the background: give the last one a moment, as a player would.
    await page.waitForFunction(() => (Module.reefbiteSaved || 0) > 0, { timeout: 5000 });
    await page.reload();
    const d = await until(page, 'past loading', (s) => s.scene && s.scene !== 'scripts.load', 60000);
    assert.equal(d.scene, 'scripts.menu');
    assert.equal(d.global.isGamepad, false);
    const afterReload = await page.evaluate(() => {
      const dir = '/docs/reefbite';
      const out = {};
      for (const f of FS.readdir(dir)) if (f !== '.' && f !== '..') out[f] = FS.readFile(`${dir}/${f}`, { encoding: 'utf8' });
      return out;
    });
    // ads.sys counts the starts, so it moves on; everything else is as it was.
    for (const [f, text] of Object.entries(before)) {
      if (f !== 'ads.sys') assert.equal(afterReload[f], text, `${f} changed over the reload`);
      else assert.ok(f in afterReload, 'ads.sys is gone');
    }
  });

  test('the second visit starts with the server gone', async () => {
    await page.waitForFunction(() => navigator.serviceWorker.ready.then(() => true), { timeout: 30000 });
    assert.ok(await page.evaluate(() => !!navigator.serviceWorker.controller), 'no service worker controls the page');
    await server.stop();
    await page.reload();
    const d = await until(page, 'past loading offline', (s) => s.scene && s.scene !== 'scripts.load', 60000);
    assert.equal(d.scene, 'scripts.menu');
    assert.equal(d.display.art, 2, 'the twice-size art was not kept for offline');
  });
});
