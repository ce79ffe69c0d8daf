// SPDX-License-Identifier: GPL-3.0-or-later
// Shared by the browser test and the browser benchmark: the score server serving the
// browser build, and Debian's Chromium driven through puppeteer-core.
import { spawn, spawnSync } from 'node:child_process';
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
  const m = src.match(/\{settings::kAdsServerKey, "([^"]+)"\}/);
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
// server with --web-root, as a player's browser would meet it. opts.site serves a folder
// made already (a second build); opts.port takes a port again, so the origin (and with it
// the browser's kept copy) stays the same; opts.netns and opts.bind run it in a network
// namespace (the slow link); opts.args are more flags.
export async function startServer(extraFiles = {}, opts = {}) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'reefbite-web-'));
  const site = opts.site || path.join(tmp, 'site');
  if (!opts.site) fs.cpSync(webDir, site, { recursive: true });
  for (const [rel, text] of Object.entries(extraFiles)) {
    fs.mkdirSync(path.dirname(path.join(site, rel)), { recursive: true });
    fs.writeFileSync(path.join(site, rel), text);
  }
  const port = opts.port || await freePort();
  const bind = opts.bind || '127.0.0.1';
  const cmd = [serverBin, '--quiet', '--bind', bind, '--port', String(port),
    '--db', path.join(tmp, 'scores.db'), '--web-root', site, ...(opts.args || [])];
  const [bin, ...args] = opts.netns ? ['ip', 'netns', 'exec', opts.netns, ...cmd] : cmd;
  const proc = spawn(bin, args, {
    stdio: ['ignore', 'inherit', 'inherit'],
    // The key the game sends for its ads settings unless told otherwise.
    env: { ...process.env, REEFBITE_SERVER_KEY: gameAdsKey() },
  });
  const exited = new Promise((resolve) => proc.once('exit', resolve));
  const ready = opts.netns ? waitInNamespace(opts.netns, bind, port, 20000) : waitForPort(port, 20000);
  await Promise.race([ready, exited.then((c) => { throw new Error(`server exited (${c})`); })]);
  return {
    base: `http://${bind}:${port}`,
    port,
    site,
    async stop() {
      if (proc.exitCode === null) { proc.kill('SIGTERM'); await exited; }
    },
    cleanup() { fs.rmSync(tmp, { recursive: true, force: true }); },
  };
}

async function waitInNamespace(ns, host, port, ms) {
  const end = Date.now() + ms;
  while (Date.now() < end) {
    const r = spawnSync('ip', ['netns', 'exec', ns, 'bash', '-c', `exec 3<>/dev/tcp/${host}/${port}`]);
    if (r.status === 0) return;
    await new Promise((res) => setTimeout(res, 100));
  }
  throw new Error(`nothing listens on ${host}:${port} in ${ns} after ${ms} ms`);
}

// A copy of a site made into another build: each named file changed by `change`, then the
// page, the worker and version.json stamped again as the build does.
export async function otherBuild(fromSite, change) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'reefbite-build-'));
  const site = path.join(tmp, 'site');
  fs.cpSync(fromSite, site, { recursive: true });
  for (const [name, fn] of Object.entries(change)) {
    const f = path.join(site, name);
    fs.writeFileSync(f, fn(fs.readFileSync(f)));
  }
  const { stamp } = await import(path.join(root, 'game/web/stamp.mjs'));
  const build = stamp(path.join(root, 'game/web'), site);
  return { site, build, cleanup() { fs.rmSync(tmp, { recursive: true, force: true }); } };
}

// Between the browser and the server: counts the bytes the server sends and notes each
// request's target, for every request of the page, its worker and the browser's own checks.
export function countingProxy(targetPort, targetHost = '127.0.0.1') {
  let sent = 0;
  const requests = [];
  const sockets = new Set();
  const srv = net.createServer((client) => {
    const up = net.connect(targetPort, targetHost);
    sockets.add(client).add(up);
    up.on('data', (d) => { sent += d.length; });
    // Requests carry no body here: every head starts a line with its method.
    client.on('data', (d) => {
      for (const m of d.toString('latin1').matchAll(/(?:^|\r\n)(GET|HEAD) (\S+) HTTP\/1\.1\r\n/g)) requests.push(m[2]);
    });
    client.pipe(up);
    up.pipe(client);
    const done = () => { client.destroy(); up.destroy(); sockets.delete(client); sockets.delete(up); };
    client.on('error', done).on('close', done);
    up.on('error', done).on('close', done);
  });
  return new Promise((resolve) => srv.listen(0, '127.0.0.1', () => resolve({
    base: `http://127.0.0.1:${srv.address().port}`,
    bytes: () => sent,
    requests: () => requests.slice(),
    close() { for (const s of sockets) s.destroy(); return new Promise((r) => srv.close(r)); },
  })));
}

// The build the service worker starts pages from, or null while none is complete.
export function keptBuild(page) {
  return page.evaluate(async () => {
    const res = await (await caches.open('reefbite-state')).match('current');
    return res ? (await res.json()).build : null;
  }).catch(() => null);
}

// extraArgs: more flags (an origin on a private address to treat as secure, for the slow link).
export function launchChromium(extraArgs = [], opts = {}) {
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
  args.push(...extraArgs);
  return puppeteer.launch({
    executablePath: opts.executablePath || process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args,
    // Over a pipe, not a port: a browser in another network namespace is driven the same way.
    pipe: !!opts.pipe,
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

// A slow link of its own: the server's and the browser's network namespaces joined by a veth
// pair, each end limited by a token bucket (tc tbf). Needs root and iproute2; null without.
// The namespaces and the pair go with close() (and with the process, if it dies first).
export function slowLink(kbit) {
  if (!(process.getuid && process.getuid() === 0) || spawnSync('ip', ['-V']).status !== 0 ||
      spawnSync('tc', ['-V']).status !== 0) return null;
  const tag = `rb${process.pid % 100000}`;
  const net3 = `10.77.${(process.pid % 200) + 20}`;
  const srv = `${tag}s`, cli = `${tag}c`, srvIf = `${tag}a`, cliIf = `${tag}b`;
  const sh = (cmd) => {
    const r = spawnSync('sh', ['-c', cmd], { encoding: 'utf8' });
    if (r.status !== 0) throw new Error(`${cmd}: ${r.stderr}`);
    return r.stdout;
  };
  const tbf = (k) => `tbf rate ${k}kbit burst 32kb latency 400ms`;
  const close = () => { spawnSync('ip', ['netns', 'del', srv]); spawnSync('ip', ['netns', 'del', cli]); };
  close();  // a left-over of a run that died under the same pid
  try {
    sh(`ip netns add ${srv} && ip netns add ${cli}`);
    sh(`ip link add ${srvIf} netns ${srv} type veth peer name ${cliIf} netns ${cli}`);
    sh(`ip -n ${srv} addr add ${net3}.1/30 dev ${srvIf} && ip -n ${srv} link set ${srvIf} up && ip -n ${srv} link set lo up`);
    sh(`ip -n ${cli} addr add ${net3}.2/30 dev ${cliIf} && ip -n ${cli} link set ${cliIf} up && ip -n ${cli} link set lo up`);
    sh(`ip netns exec ${srv} tc qdisc add dev ${srvIf} root ${tbf(kbit)}`);
    sh(`ip netns exec ${cli} tc qdisc add dev ${cliIf} root ${tbf(kbit)}`);
  } catch (e) {
    close();
    throw e;
  }
  process.once('exit', close);
  const wrapper = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'reefbite-netns-')), 'chromium');
  fs.writeFileSync(wrapper, `#!/bin/sh\nexec ip netns exec ${cli} ${process.env.CHROMIUM || '/usr/bin/chromium'} "$@"\n`,
    { mode: 0o755 });
  return {
    serverNs: srv,
    serverAddress: `${net3}.1`,
    // The browser, inside its namespace, driven over a pipe; the server's plain-http origin
    // counts as secure there, as a real https one would (service worker, caches, digests).
    browser: (port) => launchChromium([`--unsafely-treat-insecure-origin-as-secure=http://${net3}.1:${port}`],
      { executablePath: wrapper, pipe: true }),
    rate(k) {
      sh(`ip netns exec ${srv} tc qdisc change dev ${srvIf} root ${tbf(k)}`);
      sh(`ip netns exec ${cli} tc qdisc change dev ${cliIf} root ${tbf(k)}`);
    },
    // Bytes the server's end has sent.
    sent: () => Number(sh(`ip netns exec ${srv} cat /sys/class/net/${srvIf}/statistics/tx_bytes`)),
    close() {
      close();
      fs.rmSync(path.dirname(wrapper), { recursive: true, force: true });
    },
  };
}

// Between the browser and the server, at a limited rate on each connection, with a switch:
// cut() drops every connection and refuses new ones (the network gone), restore() takes
// connections again on the same port. Notes each request's head.
export function throttlingProxy(targetPort, bytesPerSecond) {
  const heads = [];
  const sockets = new Set();
  const slice = 16384, everyMs = Math.max(1, Math.round(1000 * slice / bytesPerSecond));
  const onClient = (client) => {
    const up = net.connect(targetPort, '127.0.0.1');
    sockets.add(client).add(up);
    const queue = [];
    let timer = null;
    const drain = () => {
      timer = null;
      if (!queue.length) { up.resume(); return; }
      let d = queue.shift();
      if (d.length > slice) { queue.unshift(d.subarray(slice)); d = d.subarray(0, slice); }
      client.write(d);
      timer = setTimeout(drain, everyMs);
    };
    up.on('data', (d) => {
      queue.push(d);
      up.pause();
      if (!timer) drain();
    });
    client.on('data', (d) => {
      for (const m of d.toString('latin1').matchAll(/(?:^|\r\n)((?:GET|HEAD) \S+ HTTP\/1\.1\r\n(?:[^\r\n]+\r\n)*)\r\n/g)) heads.push(m[1]);
    });
    client.pipe(up);
    const done = () => { clearTimeout(timer); client.destroy(); up.destroy(); sockets.delete(client); sockets.delete(up); };
    client.on('error', done).on('close', done);
    up.on('error', done).on('close', done);
  };
  let srv = net.createServer(onClient);
  let port = 0;
  const listen = () => new Promise((resolve) => srv.listen(port, '127.0.0.1', () => { port = srv.address().port; resolve(); }));
  return listen().then(() => ({
    base: `http://127.0.0.1:${port}`,
    heads: () => heads.slice(),
    cut() {
      for (const s of sockets) s.destroy();
      return new Promise((r) => srv.close(r));
    },
    restore() {
      srv = net.createServer(onClient);
      return listen();
    },
    close() { for (const s of sockets) s.destroy(); return new Promise((r) => srv.close(() => r())); },
  }));
}
