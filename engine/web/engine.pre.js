// SPDX-License-Identifier: GPL-3.0-or-later
// The page side of the engine's browser back end: the documents folder on IndexedDB, the
// audio unlock, the back gesture, the state for tests. Runs before the program starts.
(function () {
  var M = Module;
  // Under Node (the replay of a run record) there is no page: only the folders and the state.
  var page = typeof document !== 'undefined';
  var docsRoot = M.reefbiteDocsRoot || '/docs';
  var persistent = !M.reefbiteScratchDocs;

  // Documents: an in-memory folder mirrored to IndexedDB. It is loaded before main() runs,
  // and written back after each save (coalesced: one copy in flight, one queued at most) and
  // whenever the page is hidden or closed.
  var syncing = false, again = false;
  M.reefbitePersist = function () {
    if (!persistent) return;
    if (syncing) { again = true; return; }
    syncing = true;
    FS.syncfs(false, function (err) {
      syncing = false;
      if (err) console.warn('reefbite: saving to IndexedDB failed: ' + err);
      M.reefbiteSaved = (M.reefbiteSaved || 0) + 1;
      if (again) { again = false; M.reefbitePersist(); }
    });
  };
  M.preRun = M.preRun || [];
  M.preRun.push(function () {
    FS.mkdir(docsRoot);
    if (!persistent) return;
    FS.mount(IDBFS, {}, docsRoot);
    addRunDependency('reefbite-docs');
    FS.syncfs(true, function (err) {
      if (err) console.warn('reefbite: reading IndexedDB failed: ' + err);
      removeRunDependency('reefbite-docs');
    });
  });
  if (page) {
    document.addEventListener('visibilitychange', function () {
      if (document.visibilityState === 'hidden') M.reefbitePersist();
    });
    window.addEventListener('pagehide', function () { M.reefbitePersist(); });
  }

  // Audio: browsers hold a page's sound back until the player touches or presses something.
  // Until then the page says so; the first tap or key starts it.
  function audioContext() { return M.SDL2 && M.SDL2.audioContext; }
  function showHint() {
    var hint = document.getElementById('tap-to-start');
    var ctx = audioContext();
    if (hint) hint.hidden = !(ctx && ctx.state === 'suspended');
  }
  function unlock() {
    var ctx = audioContext();
    if (ctx && ctx.state === 'suspended') ctx.resume().then(showHint, showHint);
  }
  if (page) {
    ['pointerdown', 'touchstart', 'keydown', 'mousedown'].forEach(function (t) {
      window.addEventListener(t, unlock, { capture: true, passive: true });
    });
  }
  M.reefbiteWatchAudio = function () {
    var ctx = audioContext();
    if (ctx && !ctx.reefbiteWatched) {
      ctx.reefbiteWatched = true;
      ctx.addEventListener('statechange', showHint);
    }
    showHint();
  };
  // SDL makes its audio context when the game opens the sound, some time after start-up.
  if (page) setInterval(M.reefbiteWatchAudio, 500);

  // The browser's back (gesture or button) is the game's back key: a history entry of our
  // own is kept in place, and each pop of it becomes one back press.
  var leaving = false;
  M.reefbiteArmBack = function () {
    if (!history.state || !history.state.reefbite) history.pushState({ reefbite: 1 }, '');
    window.addEventListener('popstate', function () {
      if (leaving) return;
      history.pushState({ reefbite: 1 }, '');
      if (M._reefbite_back) M._reefbite_back();
    });
  };
  // The game has ended (quit): back to where the player came from, past the game's page and
  // its own entry; with nowhere to go back to, the page says goodbye and offers another game.
  M.reefbiteLeave = function () {
    M.reefbitePersist();
    leaving = true;
    var thanks = document.getElementById('thanks');
    var stay = function () { if (thanks) thanks.hidden = false; };
    // The entries before the game's own page and its entry (none: opened in a new tab).
    var entriesBefore = history.length - (history.state && history.state.reefbite ? 2 : 1);
    if (entriesBefore > 0) {
      history.go(-2);
      setTimeout(stay, 2000);  // still here: that entry was this page after all
    } else {
      stay();
    }
  };

  // For tests and tools: the driver's dump, and the frame loop's counters.
  M.reefbiteDump = function () { return JSON.parse(UTF8ToString(M._reefbite_dump())); };
  M.reefbiteStats = function () {
    return { ticks: M._reefbite_stat(0), dropped: M._reefbite_stat(1), frames: M._reefbite_stat(2),
             clockMs: M._reefbite_stat(3) };
  };
})();
