// SPDX-License-Identifier: GPL-3.0-or-later
// Browser build figures, measured from the page: download size (raw and gzip), time to the
// first frame and to the first playable screen on loopback, and level 44 for 60 s of real
// time (ticks run against the 30 a second the clock promises, ticks given up after stalls).
// Run: node tests/web/bench.mjs (after scripts/web build). Writes build-web/bench.json.
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import { dump, launchChromium, root, startServer, until } from './harness.mjs';
import { webDir } from './harness.mjs';

const seconds = Number(process.env.REEFBITE_BENCH_SECONDS || 60);
const sizes = {};
for (const f of ['reefbite.wasm', 'reefbite.data', 'reefbite.js', 'music.data', 'music.js', 'index.html']) {
  const b = fs.readFileSync(path.join(webDir, f));
  sizes[f] = { raw: b.length, gzip: zlib.gzipSync(b, { level: 9 }).length };
}
const sum = (files) => ({ raw: files.reduce((a, f) => a + sizes[f].raw, 0), gzip: files.reduce((a, f) => a + sizes[f].gzip, 0) });
// What the first screen waits for, and everything with the music fetched after the start.
sizes.beforeStart = sum(['reefbite.wasm', 'reefbite.data', 'reefbite.js', 'index.html']);
sizes.wasmPlusData = sum(['reefbite.wasm', 'reefbite.data', 'music.data']);

const server = await startServer();
const browser = await launchChromium();
const report = { sizes };
try {
  // Cold first visits (fresh profiles): navigation to the first frame, and to the first
  // screen that takes input (the key setup on a first start). At 1280 x 720 the page fetches
  // the twice-size art before it starts; at 800 x 480 (a 1x screen) it does not.
  for (const [key, width, height] of [['startup', 1280, 720], ['startup1x', 800, 480]]) {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport({ width, height });
    await page.goto(`${server.base}/`);
    const d = await until(page, 'key setup', (s) => s.scene === 'scripts.setupkey', 60000);
    report[key] = await page.evaluate(() => ({
      firstFrameMs: Math.round(Module.reefbiteFirstFrameMs),
      playableMs: Math.round(performance.now()),
    }));
    // The loading screen runs on the game's clock, the same length as on the desktop.
    report[key].loadingScreenGameMs = Math.round(d.time);
    await ctx.close();
  }
  // Level 44, the autopilot playing, in real time.
  {
    const ctx = await browser.createBrowserContext();
    const page = await ctx.newPage();
    await page.setViewport({ width: 1280, height: 720 });
    await page.goto(`${server.base}/?level=44&autoplay=1`);
    await until(page, 'level 44', (d) => d.scene === 'scripts.level' && d.global.level === 44, 60000);
    await new Promise((r) => setTimeout(r, 2000));
    const s0 = await page.evaluate(() => ({ ...Module.reefbiteStats(), at: performance.now() }));
    let worst = Infinity;
    for (let i = 0; i < seconds; ++i) {
      const a = await page.evaluate(() => Module.reefbiteStats().ticks);
      await new Promise((r) => setTimeout(r, 1000));
      const b = await page.evaluate(() => Module.reefbiteStats().ticks);
      worst = Math.min(worst, b - a);
    }
    const s1 = await page.evaluate(() => ({ ...Module.reefbiteStats(), at: performance.now() }));
    const d = await dump(page);
    const secs = (s1.at - s0.at) / 1000;
    report.level44 = {
      seconds: Number(secs.toFixed(1)),
      ticks: s1.ticks - s0.ticks,
      expected: Math.floor(secs * 30),
      ticksPerSecond: Number(((s1.ticks - s0.ticks) / secs).toFixed(2)),
      worstSecond: worst,
      dropped: s1.dropped - s0.dropped,
      framesPerSecond: Number(((s1.frames - s0.frames) / secs).toFixed(1)),
      stillInLevel: d.scene === 'scripts.level',
    };
    await ctx.close();
  }
} finally {
  await browser.close();
  await server.stop();
  server.cleanup();
}
fs.writeFileSync(path.join(root, 'build-web/bench.json'), JSON.stringify(report, null, 2) + '\n');
console.log(JSON.stringify(report, null, 2));
