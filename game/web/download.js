// SPDX-License-Identifier: GPL-3.0-or-later
// One file of the build, whole and checked. Shared by the page and the service worker (the
// build writes it into both). A transfer that is cut or stalls goes on from the bytes it has
// (a byte range); failures with nothing gained wait longer each time and give up after a
// few; the bytes are handed over only when they are the ones the build wrote down (size and
// SHA-256), so a file of another build is never used.
//
// reefbiteDownload(url, want, opts, part) -> Promise<ArrayBuffer>
//   want   { size, sha256 }       as the build's manifest has them
//   opts   onProgress(got, size), onSlow(why), tries (failures in a row, 6), stallMs (15000),
//          slowMs (4000: no byte for that long is reported as slow), waits (the pauses after
//          each failure, ms: 1000, 2000, 4000, 8000, 15000)
//   part   { chunks, got }        kept by the caller to go on after a give-up; it also counts
//                                 requests and bytes received in all (for tests and tools)
// Rejects with an Error named 'ReefbiteMismatch' (another build's file) or 'ReefbiteUnreachable'.
var reefbiteDownload = (function () {
  var WAITS = [1000, 2000, 4000, 8000, 15000];

  function fail(name, message) {
    var e = new Error(message);
    e.name = name;
    return e;
  }

  function hex(buffer) {
    var b = new Uint8Array(buffer), s = '';
    for (var i = 0; i < b.length; ++i) s += (b[i] < 16 ? '0' : '') + b[i].toString(16);
    return s;
  }

  function check(bytes, want) {
    if (bytes.byteLength !== want.size) {
      return Promise.reject(fail('ReefbiteMismatch', bytes.byteLength + ' bytes, not ' + want.size));
    }
    // Outside a secure context there is no digest: the size is all that can be checked.
    var subtle = self.crypto && self.crypto.subtle;
    if (!subtle || !want.sha256) return Promise.resolve(bytes);
    return subtle.digest('SHA-256', bytes).then(function (d) {
      if (hex(d) !== want.sha256) throw fail('ReefbiteMismatch', 'its SHA-256 is not the build\'s');
      return bytes;
    });
  }

  return function download(url, want, opts, part) {
    opts = opts || {};
    part = part || {};
    if (!part.chunks) { part.chunks = []; part.got = 0; part.requests = 0; part.received = 0; }
    var tries = opts.tries || 6, stallMs = opts.stallMs || 15000, slowMs = opts.slowMs || 4000;
    var waits = opts.waits && opts.waits.length ? opts.waits : WAITS;
    var failures = 0;

    function restart() { part.chunks = []; part.got = 0; }

    function attempt() {
      var ctl = typeof AbortController === 'function' ? new AbortController() : null;
      var stall = null, slow = null;
      function arm() {
        clearTimeout(stall);
        clearTimeout(slow);
        stall = setTimeout(function () { if (ctl) ctl.abort(); }, stallMs);
        slow = setTimeout(function () { if (opts.onSlow) opts.onSlow('stalled'); }, slowMs);
      }
      arm();
      var init = { signal: ctl ? ctl.signal : undefined };
      part.requests += 1;
      if (part.got > 0) init.headers = { Range: 'bytes=' + part.got + '-' };
      return fetch(url, init).then(function (res) {
        if (res.status === 206) {
          var m = /^bytes (\d+)-/.exec(res.headers.get('Content-Range') || '');
          if (!m || Number(m[1]) !== part.got) { restart(); throw new Error('a range that was not asked for'); }
        } else if (res.status === 200) {
          restart();  // the whole file after all
        } else {
          if (res.status === 416) restart();
          throw new Error('HTTP ' + res.status);
        }
        var reader = res.body.getReader();
        function pump() {
          return reader.read().then(function (r) {
            if (r.done) return;
            part.chunks.push(r.value);
            part.got += r.value.length;
            part.received += r.value.length;
            failures = 0;  // bytes came: the next failure starts the pauses again
            arm();
            if (opts.onProgress) opts.onProgress(part.got, want.size);
            if (part.got > want.size) throw fail('ReefbiteMismatch', 'longer than the build\'s');
            return pump();
          });
        }
        return pump();
      }).then(function () {
        clearTimeout(stall);
        clearTimeout(slow);
      }, function (e) {
        clearTimeout(stall);
        clearTimeout(slow);
        throw e;
      });
    }

    function joined() {
      var out = new Uint8Array(part.got), at = 0;
      for (var i = 0; i < part.chunks.length; ++i) { out.set(part.chunks[i], at); at += part.chunks[i].length; }
      return out.buffer;
    }

    function loop() {
      return attempt().then(function () {
        var bytes = joined();
        return check(bytes, want).catch(function (e) { restart(); throw e; });
      }, function (e) {
        if (e.name === 'ReefbiteMismatch') { restart(); throw e; }
        failures += 1;
        if (failures >= tries) throw fail('ReefbiteUnreachable', url + ': ' + (e && e.message));
        var wait = waits[Math.min(failures - 1, waits.length - 1)];
        if (opts.onSlow) opts.onSlow('retry');
        return new Promise(function (resolve) { setTimeout(resolve, wait); }).then(loop);
      });
    }
    return loop();
  };
})();
