// SPDX-License-Identifier: GPL-3.0-or-later
// After a browser build: writes down what the build is made of and stamps it into the page,
// the service worker and the version manifest.
//   node stamp.mjs SRC OUT
// SRC holds the templates (index.html.in, sw.js.in, download.js); OUT the built files.
//   index.html    the page, with the size and SHA-256 of every package it may load
//   version.json  the same for every file of the build, the page included: the one file a
//                 service worker asks the network for, to learn whether there is a new build
//   sw.js         the service worker (no build in it: it reads version.json)
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

// What the page can ask for, in the order it asks.
export const PACKAGES = ['reefbite.js', 'reefbite.wasm', 'reefbite.data', 'art2x.js', 'art2x.data', 'music.js',
  'music.data'];
const OTHERS = ['manifest.webmanifest', 'icon-192.png', 'icon-512.png'];

function describe(file) {
  const bytes = fs.readFileSync(file);
  return { size: bytes.length, sha256: crypto.createHash('sha256').update(bytes).digest('hex') };
}

function fill(template, values) {
  return template.replace(/@(REEFBITE_[A-Z_]+)@/g, (all, name) => {
    if (!(name in values)) throw new Error(`stamp: nothing for ${all}`);
    return values[name];
  });
}

export function stamp(src, out) {
  const read = (f) => fs.readFileSync(path.join(src, f), 'utf8');
  const files = {};
  for (const f of PACKAGES) files[f] = describe(path.join(out, f));
  const build = crypto.createHash('sha256')
    .update(JSON.stringify(files)).update(read('index.html.in')).update(read('sw.js.in')).update(read('download.js'))
    .digest('hex').slice(0, 12);
  const download = read('download.js');
  // "</" inside an inline script would end it early.
  const page = fill(read('index.html.in'), {
    REEFBITE_BUILD: JSON.stringify({ build, files }).replace(/</g, '\\u003c'),
    REEFBITE_DOWNLOAD_JS: download.replace(/<\//g, '<\\/'),
  });
  fs.writeFileSync(path.join(out, 'index.html'), page);
  fs.writeFileSync(path.join(out, 'sw.js'), fill(read('sw.js.in'), { REEFBITE_DOWNLOAD_JS: download }));
  const all = { ...files, 'index.html': describe(path.join(out, 'index.html')) };
  for (const f of OTHERS) if (fs.existsSync(path.join(out, f))) all[f] = describe(path.join(out, f));
  fs.writeFileSync(path.join(out, 'version.json'), JSON.stringify({ build, files: all }) + '\n');
  return build;
}

if (process.argv[1] && path.resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  if (process.argv.length !== 4) {
    console.error('usage: node stamp.mjs SRC OUT');
    process.exit(2);
  }
  stamp(process.argv[2], process.argv[3]);
}
