#!/usr/bin/env -S node --disable-wasm-trap-handler
// SPDX-License-Identifier: GPL-3.0-or-later
// `reefbite-verify --verify RECORD`: the browser build's own replay of a run record, under
// Node, with the flags, output and exit codes of the native `reefbite --verify`, so a record
// made in a browser is proved by the code that made it. The program, its data and this file
// sit together (build-web/verify). Bounds checks instead of a trap handler keep the wasm
// memory from reserving guard space: it runs in about 1.2 GB of address space.
'use strict';
const fs = require('fs');
const path = require('path');
const vm = require('vm');

const kMaxRecord = 4 << 20;  // above the game's own limit for a record: the reader refuses it
const args = process.argv.slice(2);
if (args.length !== 2 || args[0] !== '--verify') {
  process.stderr.write('usage: reefbite-verify --verify RECORD\n');
  process.exit(2);
}
let record;
try {
  const st = fs.statSync(args[1]);
  if (!st.isFile() || st.size > kMaxRecord) throw new Error('not a record of a size the game reads');
  record = fs.readFileSync(args[1]);
} catch (e) {
  process.stderr.write(`reefbite-verify: ${args[1]}: ${e.message}\n`);
  process.exit(4);
}

const here = __dirname;
globalThis.Module = {
  arguments: ['--verify', '/record.bin'],
  reefbiteScratchDocs: true,  // no IndexedDB, nothing kept
  locateFile: (name) => path.join(here, name),
  // Read here: Node's fetch takes no file paths.
  wasmBinary: fs.readFileSync(path.join(here, 'reefbite.wasm')),
  print: (line) => process.stdout.write(line + '\n'),
  printErr: (line) => process.stderr.write(line + '\n'),
  preRun: [(M) => M.FS.writeFile('/record.bin', new Uint8Array(record.buffer, record.byteOffset, record.length))],
};
// The program runs as the page runs it, at the top level, where it finds the Module above.
globalThis.require = require;
globalThis.__dirname = here;
globalThis.__filename = path.join(here, 'reefbite.js');
vm.runInThisContext(fs.readFileSync(globalThis.__filename, 'utf8'), { filename: globalThis.__filename });
