#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Level check: plays every level K times with different seeds, headless, with the autopilot
steering, and writes a table: level, wins out of K, the median times to the first bite, to
each size and to the win, and deaths per win; and a plot of time to win and deaths per level.

    tools/levelcheck/levelcheck.py --binary BUILD/game/reefbite -k 10 \
        --out tools/levelcheck/levels_table.md --plot docs/levelcheck.png

Each run is the game itself: reefbite --headless --script RUN --level N --seed S --autoplay,
in a documents folder of its own (a first start: no saved game, no key map).
The autopilot logs the run's course ("autopilot: course MS WHAT N": the first bite, each
size, each life lost, the win) on the virtual clock; the times come from those lines.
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


MILESTONES = ("bite", "size2", "size3")  # the course's marks before the win, in order
MILESTONE_LEVELS = (5, 12, 21, 32, 44)   # the chapters' peaks, marked on the plot


def median_or_none(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def summarise(results, levels, k):
    """Per level: wins, median time to win, deaths per win, and the median time to each mark of
    the course over the runs that reached it."""
    rows = []
    for level in levels:
        rs = [r for r in results if r["level"] == level]
        wins = [r for r in rs if r["win"]]
        deaths = sum(r["deaths"] for r in rs)
        row = {"level": level, "wins": len(wins), "runs": k, "deaths": deaths,
               "median": median_or_none(r["time"] for r in wins),
               "per_win": deaths / len(wins) if wins else None}
        for mark in MILESTONES:
            row[mark] = median_or_none((r.get("course") or {}).get(mark) for r in rs)
        rows.append(row)
    return rows


def table(rows, k, seeds, plot=None):
    def sec(v):
        return f"{v:.1f}" if v is not None else "-"

    out = ["# Level check", "",
           f"Every level played {k} times by the autopilot, headless, seeds {seeds[0]} to {seeds[-1]}. "
           "Times are virtual seconds from the start of play: to the first bite (the bar first moves), "
           "to the first growth (size 2, the bar's first mark), to size 3 (its second mark) and to the "
           "win (the bar full; the win's exit, the swim-off and the completion popup follow), each the "
           "median over the runs that got there. Deaths per win counts every life lost in all runs of "
           "the level (a game over counts one) over its wins.", ""]
    if plot:
        out += [f"![time to win and deaths per level]({plot})", ""]
    out += ["| level | wins | first bite | size 2 | size 3 | win | deaths per win |",
            "|---|---|---|---|---|---|---|"]
    for r in rows:
        p = f"{r['per_win']:.2f}" if r["per_win"] is not None else f"- ({r['deaths']} deaths)"
        star = " ★" if r["level"] in MILESTONE_LEVELS else ""
        out.append(f"| {r['level']}{star} | {r['wins']}/{r['runs']} | {sec(r['bite'])} | {sec(r['size2'])} | "
                   f"{sec(r['size3'])} | {sec(r['median'])} | {p} |")
    return "\n".join(out) + "\n"


def draw(rows, k, seeds, path):
    """Two panels over the levels: the median course to the win (size 1, size 2 and size 3 as
    stacked bands, so the bar's marks show) and the deaths per win. Debian's python3-matplotlib."""
    try:
        import matplotlib
        matplotlib.use("Agg")
        import matplotlib.pyplot as plt
    except ImportError:
        sys.exit("levelcheck: the plot needs matplotlib (Debian: apt-get install python3-matplotlib)")
    levels = [r["level"] for r in rows]
    zero = lambda v: v if v is not None else 0.0
    s2 = [zero(r["size2"]) for r in rows]
    s3 = [max(0.0, zero(r["size3"]) - zero(r["size2"])) for r in rows]
    won = [max(0.0, zero(r["median"]) - zero(r["size3"])) for r in rows]
    deaths = [zero(r["per_win"]) for r in rows]
    fig, (top, bottom) = plt.subplots(2, 1, figsize=(9, 5), sharex=True, dpi=100,
                                      gridspec_kw={"height_ratios": [3, 1.3]})
    top.bar(levels, s2, color="#8fc1e3", label="size 1")
    top.bar(levels, s3, bottom=s2, color="#3f88c5", label="size 2")
    top.bar(levels, won, bottom=[a + b for a, b in zip(s2, s3)], color="#163e64", label="size 3")
    top.set_ylabel("median time to win (s)")
    top.legend(loc="upper left", frameon=False, ncol=3, fontsize=8)
    top.set_title(f"Level check: {k} runs a level, seeds {seeds[0]} to {seeds[-1]}", fontsize=10)
    bottom.bar(levels, deaths, color="#c0392b")
    bottom.set_ylabel("deaths per win")
    bottom.set_xlabel("level (★ the chapters' peaks)")
    bottom.set_xticks(levels)
    bottom.set_xticklabels([f"{lv}★" if lv in MILESTONE_LEVELS else str(lv) for lv in levels], fontsize=6)
    for ax in (top, bottom):
        ax.grid(axis="y", color="#dddddd", linewidth=0.6)
        ax.set_axisbelow(True)
        for lv in MILESTONE_LEVELS:
            if lv in levels:
                ax.axvspan(lv - 0.5, lv + 0.5, color="#f3e2a9", zorder=0)
    fig.tight_layout()
    # No timestamp in the file: the same runs draw the same bytes.
    fig.savefig(path, format="png", metadata={"Software": None})
    plt.close(fig)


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
    ap.add_argument("--plot", help="draw time to win and deaths per level into this PNG")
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
    plot_ref = None
    if a.plot:
        draw(rows, a.k, seeds, a.plot)
        if a.out:
            plot_ref = os.path.relpath(a.plot, os.path.dirname(os.path.abspath(a.out)))
    text = table(rows, a.k, seeds, plot_ref)
    if a.out:
        with open(a.out, "w") as f:
            f.write(text)
    else:
        sys.stdout.write(text)
    if a.json:
        with open(a.json, "w") as f:
            json.dump(sorted(results, key=lambda r: (r["level"], r["seed"])), f, indent=1)
    return 0 if all(r["wins"] == r["runs"] for r in rows) else 1


if __name__ == "__main__":
    sys.exit(main())
