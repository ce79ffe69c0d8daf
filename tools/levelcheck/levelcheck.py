#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Level check: plays every level K times with different seeds, headless, with the autopilot
steering, and writes a table: level, wins out of K, median time to win, deaths per win.

    tools/levelcheck/levelcheck.py --binary BUILD/game/reefbite -k 5 \
        --out tools/levelcheck/levels_table.md

Each run is the game itself: reefbite --headless --script RUN --level N --seed S --autoplay,
in a documents folder of its own (a first start: no saved game, no key map).
A run ends when play stops after it has started (the win's exit or the game over): a win
is a run that ended with the level won; game over or the time limit is a loss. The time to
win runs from the start of play to the start of the win's exit (the swim-off follows).
"""
import argparse
import concurrent.futures
import json
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

SCRIPT = """until global.isPlaygame true 30000
dump {start}
until global.isPlaygame false {limit}
dump {end}
quit
"""


def course_of(log_text, start_ms):
    """The run's course from the autopilot's "course" lines: seconds from the start of play to
    the first bite, to each size and to the win, and when each life was lost."""
    course = {"bite": None, "size2": None, "size3": None, "win": None, "died": []}
    for line in log_text.splitlines()[:200000]:
        parts = line.split()
        if len(parts) != 5 or parts[:2] != ["autopilot:", "course"]:
            continue
        try:
            t = (int(parts[2]) - start_ms) / 1000.0
            n = int(parts[4])
        except ValueError:
            continue
        what = parts[3]
        if what == "bite" and course["bite"] is None:
            course["bite"] = t
        elif what == "size" and n in (2, 3) and course[f"size{n}"] is None:
            course[f"size{n}"] = t
        elif what == "win" and course["win"] is None:
            course["win"] = t
        elif what == "died" and len(course["died"]) < 1000:
            course["died"].append(t)
    return course


def run_once(binary, level, seed, limit_ms, log_dir=None):
    work = tempfile.mkdtemp(prefix=f"levelcheck_{level}_{seed}_")
    try:
        start = os.path.join(work, "start.json")
        end = os.path.join(work, "end.json")
        script = os.path.join(work, "run.txt")
        with open(script, "w") as f:
            f.write(SCRIPT.format(start=start, end=end, limit=limit_ms))
        cmd = [binary, "--headless", "--script", script, "--level", str(level), "--seed", str(seed),
               "--docs", os.path.join(work, "docs"), "--autoplay"]
        env = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
        log_path = os.path.join(work, "log.txt")
        try:
            with open(log_path, "wb") as log:
                subprocess.run(cmd, stdout=log, stderr=subprocess.STDOUT, env=env, timeout=600, check=False)
        except subprocess.TimeoutExpired:
            return {"level": level, "seed": seed, "win": False, "deaths": 0, "time": None, "error": "hung"}
        with open(log_path, "rb") as f:
            log_text = f.read(64 << 20).decode("utf-8", "replace")
        if log_dir:
            shutil.copy(log_path, os.path.join(log_dir, f"level{level}_seed{seed}.txt"))
        try:
            with open(start) as f:
                s = json.load(f)
            with open(end) as f:
                e = json.load(f)
        except (OSError, ValueError):
            return {"level": level, "seed": seed, "win": False, "deaths": 0, "time": None, "error": "no dump"}
        g = e.get("global", {})
        popup = (e.get("hud") or {}).get("popup") or g.get("popupName")
        win = bool(g.get("isWin")) and not g.get("isGameOver") and not g.get("isPlaygame")
        deaths = int(g.get("dieFish") or 0) + (1 if g.get("isGameOver") else 0)
        t = (e.get("time") or 0) - (s.get("time") or 0)
        return {"level": level, "seed": seed, "win": win, "deaths": deaths, "time": t / 1000.0,
                "bar": g.get("muctieu"), "popup": popup, "course": course_of(log_text, s.get("time") or 0),
                "error": None}
    finally:
        shutil.rmtree(work, ignore_errors=True)


def summarise(results, levels, k):
    rows = []
    for level in levels:
        rs = [r for r in results if r["level"] == level]
        wins = [r for r in rs if r["win"]]
        deaths = sum(r["deaths"] for r in rs)
        median = statistics.median(r["time"] for r in wins) if wins else None
        per_win = deaths / len(wins) if wins else None
        rows.append((level, len(wins), k, median, per_win, deaths))
    return rows


def table(rows, k, seeds):
    out = ["# Level check", "",
           f"Every level played {k} times by the autopilot, headless, seeds {seeds[0]} to {seeds[-1]}. "
           "Time to win is virtual time from the start of play to the start of the win's exit (the "
           "swim-off and the completion popup follow); deaths per win counts every life lost in "
           "all runs of the level (a game over counts one) over its wins.", "",
           "| level | wins | median time to win (s) | deaths per win |", "|---|---|---|---|"]
    for level, wins, kk, median, per_win, deaths in rows:
        m = f"{median:.1f}" if median is not None else "-"
        p = f"{per_win:.2f}" if per_win is not None else f"- ({deaths} deaths)"
        out.append(f"| {level} | {wins}/{kk} | {m} | {p} |")
    return "\n".join(out) + "\n"


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True)
    ap.add_argument("-k", type=int, default=5, help="runs per level")
    ap.add_argument("--levels", default="1-44", help="e.g. 1-44 or 3,5,12")
    ap.add_argument("--seed", type=int, default=1, help="first seed")
    ap.add_argument("--limit", type=int, default=900000, help="virtual ms a run may take")
    ap.add_argument("--jobs", type=int, default=os.cpu_count() or 4)
    ap.add_argument("--out", help="write the table here (markdown); default stdout")
    ap.add_argument("--json", help="write every run here")
    ap.add_argument("--logs", help="keep each run's log in this folder")
    a = ap.parse_args()

    levels = []
    for part in a.levels.split(","):
        if "-" in part:
            lo, hi = part.split("-")
            levels += list(range(int(lo), int(hi) + 1))
        elif part:
            levels.append(int(part))
    seeds = list(range(a.seed, a.seed + a.k))

    jobs = [(lv, sd) for lv in levels for sd in seeds]
    results = []
    with concurrent.futures.ThreadPoolExecutor(max_workers=a.jobs) as ex:
        if a.logs:
            os.makedirs(a.logs, exist_ok=True)
        futs = [ex.submit(run_once, a.binary, lv, sd, a.limit, a.logs) for lv, sd in jobs]
        for f in concurrent.futures.as_completed(futs):
            r = f.result()
            results.append(r)
            print(f"level {r['level']:2} seed {r['seed']:3}: {'win ' if r['win'] else 'LOSS'} "
                  f"deaths {r['deaths']} time {r['time']} {r.get('error') or ''}", file=sys.stderr)
    rows = summarise(results, levels, a.k)
    text = table(rows, a.k, seeds)
    if a.out:
        with open(a.out, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    if a.json:
        with open(a.json, "w") as f:
            json.dump(sorted(results, key=lambda r: (r["level"], r["seed"])), f, indent=1)
    return 0 if all(w == kk for _, w, kk, _, _, _ in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
