// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the browser test and the browser benchmark: the score server serving the
// browser build, and Debian's Chromium driven through puppeteer-core.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import net from 'node:net';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import puppeteer from 'puppeteer-core';

export const root = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
export const webDir = process.env.REEFBITE_WEB_DIR || path.join(root, 'build-web/web');
export const serverBin = process.env.REEFBITE_SERVER || path.join(root, 'build/server/reefbite-server');
export const outDir = process.env.REEFBITE_WEB_OUT || path.join(root, 'build-web/test-out');

// The game's compiled-in ads server key, read from its source so the two cannot drift apart.
function gameAdsKey() {
  const src = fs.readFileSync(path.join(root, 'game/services/ads_manager.cpp'), 'utf8');
  const m = src.match(/\{"ads-server-key", "([^"]+)"\}/);
  if (!m) throw new Error('no ads-server-key default in game/services/ads_manager.cpp');
  return m[1];
}

function freePort() {
  return new Promise((resolve, reject) => {
    const s = net.createServer();
    s.once('error', reject);
    s.listen(0, '127.0.0.1', () => {
      const { port } = s.address();
      s.close(() => resolve(port));
    });
  });
}

async function waitForPort(port, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const ok = await new Promise((resolve) => {
      const c = net.connect(port, '127.0.0.1', () => { c.end(); resolve(true); });
      c.on('error', () => resolve(false));
    });
    if (ok) return;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`nothing listens on ${port} after ${ms} ms`);
}

// A copy of the build with extra files beside it (scenario scripts), served by the score
// server with --web-root, as a player's browser would meet it.
export async function startServer(extraFiles = {}) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'reefbite-web-'));
  const site = path.join(tmp, 'site');
  fs.cpSync(webDir, site, { recursive: true });
  for (const [rel, text] of Object.entries(extraFiles)) {
    fs.mkdirSync(path.dirname(path.join(site, rel)), { recursive: true });
    fs.writeFileSync(path.join(site, rel), text);
  }
  const port = await freePort();
  const proc = spawn(serverBin, ['--quiet', '--bind', '127.0.0.1', '--port', String(port),
    '--db', path.join(tmp, 'scores.db'), '--web-root', site], {
    stdio: ['ignore', 'inherit', 'inherit'],
    // The key the game sends for its ads settings unless told otherwise.
    env: { ...process.env, REEFBITE_SERVER_KEY: gameAdsKey() },
  });
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  await Promise.race([waitForPort(port, 20000), exited.then((c) => { throw new Error(`server exited (${c})`); })]);
  return {
    base: `http://127.0.0.1:${port}`,
    async stop() {
      if (proc.exitCode === null) { proc.kill('SIGTERM'); await exited; }
    },
    cleanup() { fs.rmSync(tmp, { recursive: true, force: true }); },
  };
}

export function launchChromium() {
  const args = [
    // Nothing of the browser's own talks to the network.
    '--disable-background-networking', '--disable-component-update', '--disable-default-apps',
    '--disable-sync', '--disable-domain-reliability', '--no-first-run', '--no-default-browser-check',
    '--disable-features=Translate,MediaRouter,OptimizationHints,AutofillServerCommunication',
    '--metrics-recording-only', '--safebrowsing-disable-auto-update',
    // Frames keep coming in a page nobody looks at.
    '--disable-background-timer-throttling', '--disable-renderer-backgrounding',
    '--disable-backgrounding-occluded-windows',
    // Software WebGL.
    '--enable-unsafe-swiftshader', '--use-angle=swiftshader',
    '--mute-audio',
  ];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  return puppeteer.launch({
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    protocolTimeout: 240000,
  });
}

// The game's state, or null while the program is not running yet.
export function dump(page) {
  return page.evaluate(() => (window.Module && Module.reefbiteDump && Module._reefbite_dump ? Module.reefbiteDump() : null))
    .catch(() => null);
}

export async function until(page, what, pred, ms = 30000) {
  const end = Date.now() + ms;
  let d = null;
  while (Date.now() < end) {
    d = await dump(page);
    if (d && pred(d)) return d;
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`${what}: not reached in ${ms} ms; last state: scene ${d && d.scene}, overlay ${d && d.overlay}`);
}

export const untilScene = (page, scene, ms) => until(page, `scene ${scene}`, (d) => d.scene === scene, ms);
