#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Level 44 in a real window with SDL's default renderer (under Xvfb, or on SDL's dummy video
# driver with DISPLAY_KIND=dummy): frames a second by the game's own counter and resident
# memory after SECONDS, for each picture set. The autopilot plays.
#   [DISPLAY_KIND=xvfb|dummy] [RENDERER=default|software] [ARTS="1 2"] \
#     tests/bench/window_level44.sh [BUILD_DIR] [SECONDS] [WxH]
# RENDERER=software is the path of a machine without GL: SDL's software renderer, its
# frames handed to X as they are. (Where Mesa is installed, as under Xvfb, SDL would
# otherwise show the software renderer's frames through an OpenGL texture, drawn by Mesa's
# own software rasteriser: that costs more than the game's drawing and is not what a
# machine without GL does.) Needs xvfb-run for xvfb. Prints one line per picture set.
set -eu
build=${1:-build}
secs=${2:-20}
size=${3:-1280x768}
if [ "${RENDERER:-default}" = software ]; then
  export SDL_RENDER_DRIVER=software SDL_FRAMEBUFFER_ACCELERATION=0
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
in_display() {
  if [ "${DISPLAY_KIND:-xvfb}" = dummy ]; then
    SDL_VIDEODRIVER=dummy "$@"
  else
    xvfb-run -a -s "-screen 0 1920x1080x24" "$@"
  fi
}
for art in ${ARTS:-1 2}; do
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
  sleep "$secs"
  rss=$(awk '/VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  hwm=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status" 2>/dev/null || echo 0)
  kill "$pid" 2>/dev/null || true
  wait "$runner" 2>/dev/null || true
  fps=$(grep "frames:" "$log" | tail -n 5 | sed 's/.*frames: //' | tr '\n' ';')
  renderer=$(grep -m1 "drawing:" "$log" | sed 's/.*drawing: //')
  echo "art ${art}x $size: resident $((rss / 1024)) MB (peak $((hwm / 1024)) MB); $renderer; last seconds: $fps"
done
