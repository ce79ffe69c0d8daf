#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# How big a run record grows: levels played headless by the autopilot (its stick moves nearly
# every tick) and by a scripted finger that steers the way a player does (sweeps, holds,
# lifts), each left through the pause popup after SECONDS of play unless it ends first.
# Prints bytes, ticks, bytes a minute and the figure for a 10-minute level, one line a play.
#   tests/bench/record_size.sh [BUILD_DIR] [SECONDS]
set -eu
build=${1:-build}
secs=${2:-120}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
game="$build/game/reefbite"

leave() {
  # Pause, the cursor onto "home", press it: the level's run ends and joins the record.
  printf 'key press back\nwait 800\nkey press right\nwait 100\nkey press center\nwait 3000\nquit\n'
}

# A finger on the stick: three seconds of sweeping arcs a move a tick, a second held still,
# half a second lifted; the arcs wander so no two sweeps are alike.
finger() {
  awk -v secs="$secs" 'BEGIN {
    srand(7); t = 0; ticks = secs * 30;
    while (t < ticks) {
      cx = 300 + rand() * 200; cy = 250 + rand() * 100; r = 20 + rand() * 50; a = rand() * 6.28;
      printf "touch began %.2f %.2f\n", cx, cy;
      for (i = 0; i < 90 && t < ticks; i++) {
        a += 0.05 + rand() * 0.05;
        printf "touch moved %.2f %.2f\nwait 33\n", cx + r * cos(a), cy + r * sin(a);
        t++;
      }
      printf "wait %d\n", 1000; t += 30;
      printf "touch ended %.2f %.2f\n", cx + r * cos(a), cy + r * sin(a);
      printf "wait %d\n", 500; t += 15;
    }
  }'
}

play() {  # name level seed steering(autoplay|finger)
  dir="$work/$1"
  mkdir -p "$dir/docs"
  {
    printf 'until scene scripts.level 30000\nuntil global.isPlaygame true 20000\n'
    if [ "$4" = autoplay ]; then printf 'wait %d\n' $((secs * 1000)); else finger; fi
    leave
  } >"$dir/play.script"
  flag=""
  [ "$4" = autoplay ] && flag=--autoplay
  XDG_CONFIG_HOME="$dir" SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    "$game" --headless --assets "$build/resources" --docs "$dir/docs" --script "$dir/play.script" \
    --level "$2" --seed "$3" $flag >"$dir/log" 2>&1 || true
  rec="$dir/docs/run_record.bin"
  if [ ! -s "$rec" ]; then
    echo "$1: no record (see the log: $(tail -n 1 "$dir/log"))"
    return
  fi
  bytes=$(wc -c <"$rec")
  ticks=$(XDG_CONFIG_HOME="$dir" "$game" --verify "$rec" 2>/dev/null | tail -n 1 | sed -n 's/.*"ticks":\([0-9]*\).*/\1/p')
  awk -v n="$1" -v b="$bytes" -v t="$ticks" 'BEGIN {
    m = t / 1800; printf "%-22s %7d bytes %6d ticks (%5.1f min)  %6.0f bytes/min  %6.1f kB per 10 min\n",
      n, b, t, m, b / m, b / m * 10 / 1000 }'
}

play autopilot-level1 1 5 autoplay
play autopilot-level12 12 3 autoplay
play autopilot-level5 5 8 autoplay
play finger-level1 1 5 finger
play finger-level20 20 4 finger
