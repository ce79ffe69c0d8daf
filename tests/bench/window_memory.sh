#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Level 44 in a real window under Xvfb against an empty SDL window of the same size (one
# that only clears and presents): resident memory of both and the difference, the game's
# resident memory every STEP seconds (flat, or growing), and its longest frame from the
# first frame on (the `worst N ms` of --log-fps), for each picture set. The autopilot plays.
#   tests/bench/window_memory.sh [BUILD_DIR] [SECONDS] [WxH] [STEP]
# Needs xvfb-run. Prints one line per picture set.
set -eu
build=${1:-build}
secs=${2:-30}
size=${3:-1280x768}
step=${4:-10}
w=${size%x*}
h=${size#*x}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in_display() { xvfb-run -a -s "-screen 0 1920x1080x24" "$@"; }
kb() { awk '/VmRSS/ {print $2}' "/proc/$1/status" 2>/dev/null || echo 0; }
for art in 1 2; do
  empty=$(in_display "$build/tests/bench/empty_window" "$w" "$h" "$secs" | awk '/resident/ {print $2}')
  log="$work/art$art.log"
  XDG_CONFIG_HOME="$work/config" XDG_DATA_HOME="$work/data" SDL_AUDIODRIVER=dummy \
    in_display "$build/game/reefbite" --assets "$build/resources" --docs "$work/docs$art" --seed 3 --level 44 --autoplay \
    --window "$size" --art "$art" --log-fps --score-server http://127.0.0.1:9/ >"$log" 2>&1 &
  runner=$!
  pid=""
  for _ in $(seq 1 50); do
    for p in $(pgrep -f -- "$work/docs$art" || true); do
      [ "$(cat /proc/$p/comm 2>/dev/null)" = reefbite ] && pid=$p
    done
    [ -n "$pid" ] && break
    sleep 0.2
  done
  [ -n "$pid" ] || { echo "art ${art}x: the game did not start"; cat "$log"; continue; }
  series=""
  elapsed=0
  while [ "$elapsed" -lt "$secs" ]; do
    sleep "$step"
    elapsed=$((elapsed + step))
    series="$series $(($(kb "$pid") / 1024))"
  done
  rss=$(kb "$pid")
  kill "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  worst=$(sed -n 's/.*frames: .*worst \([0-9]*\) ms.*/\1/p' "$log" | sort -n | tail -n 1)
  over50=$(sed -n 's/.*frames: .*worst \([0-9]*\) ms.*/\1/p' "$log" | awk '$1 > 50' | wc -l)
  echo "art ${art}x $size: game $((rss / 1024)) MB, empty window $((empty / 1024)) MB, over it $(((rss - empty) / 1024)) MB;" \
    "every ${step} s:${series} MB; longest frame ${worst:-?} ms, seconds with one over 50 ms: $over50"
done
