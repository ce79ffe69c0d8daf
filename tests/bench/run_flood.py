#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Honest runs beside a flood of forged ones: how long until each honest run is listed.

The real server with the real game as its verifier, on SQLite. FORGERS loopback addresses
(127.0.0.0/8) send FLOOD forged runs in all, as fast as the server answers: half claim more
than their play gives (each replays a whole level before it is refused), half replay the
level again and again up to the largest record taken (each runs to its time budget). Meanwhile
HONEST players upload a level-1 run each, one every few seconds, from addresses of their own,
and the script times each from its 202 to its row in the all-time list.

  tests/bench/run_flood.py [--build build] [--flood 10000] [--forgers 100] [--honest 5]
                           [--upload-per-minute 6] [--workers 2]
"""
import argparse
import http.client
import json
import os
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))


def play_level1(game, assets, work, seed):
    """The record and score of level 1 won by the autopilot with this seed."""
    d = os.path.join(work, f"play{seed}")
    os.makedirs(os.path.join(d, "docs"), exist_ok=True)
    with open(os.path.join(d, "play.script"), "w") as f:
        f.write("until scene scripts.level 30000\nuntil global.isPlaygame true 20000\n"
                "until hud.popup complete 400000\ndump final.json\nquit\n")
    env = dict(os.environ, XDG_CONFIG_HOME=d, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    subprocess.run([game, "--headless", "--assets", assets, "--docs", os.path.join(d, "docs"), "--script",
                    os.path.join(d, "play.script"), "--level", "1", "--autoplay", "--seed", str(seed)],
                   cwd=d, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, check=True, timeout=300)
    with open(os.path.join(d, "final.json")) as f:
        score = json.load(f)["global"]["totalscore"]
    with open(os.path.join(d, "docs", "run_record.bin"), "rb") as f:
        return f.read(), score


def varint(n):
    out = bytearray()
    while n >= 0x80:
        out.append((n & 0x7F) | 0x80)
        n >>= 7
    out.append(n)
    return bytes(out)


def read_varint(b, i):
    n = shift = 0
    while True:
        c = b[i]
        i += 1
        n |= (c & 0x7F) << shift
        shift += 7
        if not c & 0x80:
            return n, i


def split_record(rec):
    """(header up to the run count, the one run's bytes, where its version text starts)."""
    n, i = read_varint(rec, 9)
    assert n == 1
    run = rec[i:]
    # level, seed(8), lives, totalscore, speed, dx(8), dy(8), flags, version
    j = 0
    _, j = read_varint(run, j)
    j += 8
    for _ in range(3):
        _, j = read_varint(run, j)
    j += 17
    return rec[:9], run, j


def forged_records(rec, count, max_bytes):
    """`count` distinct forgeries: each run's version text names its number."""
    head, run, at = split_record(rec)
    length, after = read_varint(run, at)
    rest = run[after + length:]
    ticks = int.from_bytes(rec[5:9], "little")
    out = []
    copies = max(1, min(2000, (max_bytes - 64) // (len(run) + 8)))
    for k in range(count):
        version = f"f{k}".encode()
        one = run[:at] + varint(len(version)) + version + rest
        if k % 2 == 0:
            body = head[:5] + ticks.to_bytes(4, "little") + varint(1) + one
        else:
            n = copies
            body = head[:5] + (ticks * n).to_bytes(4, "little") + varint(n) + one * n
        out.append(body)
    return out


class Poster:
    def __init__(self, port, source):
        self.port, self.source, self.conn = port, source, None

    def post(self, path, body):
        for _ in range(2):
            try:
                if self.conn is None:
                    self.conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30,
                                                           source_address=(self.source, 0))
                self.conn.request("POST", path, body, {"Content-Type": "application/octet-stream"})
                r = self.conn.getresponse()
                r.read()
                if r.getheader("Connection", "").lower() == "close":
                    self.conn.close()
                    self.conn = None
                return r.status
            except (OSError, http.client.HTTPException):
                if self.conn:
                    self.conn.close()
                self.conn = None
        return -1


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser()
    p.add_argument("--build", default=os.path.join(here, "../../build"))
    p.add_argument("--flood", type=int, default=10000)
    p.add_argument("--forgers", type=int, default=100)
    p.add_argument("--honest", type=int, default=5)
    p.add_argument("--upload-per-minute", type=float, default=6)
    p.add_argument("--workers", type=int, default=2)
    p.add_argument("--config", default="{}", help="more server settings, as JSON")
    args = p.parse_args()
    args.build = os.path.abspath(args.build)
    game = os.path.join(args.build, "game", "reefbite")
    server_exe = os.path.join(args.build, "server", "reefbite-server")
    work = tempfile.mkdtemp(prefix="run-flood-")
    os.chmod(work, 0o755)  # as root the replays run as nobody, who must reach their folders

    honest = [play_level1(game, os.path.join(args.build, "resources"), work, seed) for seed in range(1, args.honest + 1)]
    base_record, base_score = honest[0]
    forged = forged_records(base_record, args.flood, 1 << 20)

    config = {"verifier": game, "upload_per_minute": args.upload_per_minute, "verify_workers": args.workers}
    config.update(json.loads(args.config))
    with open(os.path.join(work, "server.json"), "w") as f:
        json.dump(config, f)
    server = subprocess.Popen([server_exe, "--db", os.path.join(work, "scores.db"), "--port", "0",
                               "--config", os.path.join(work, "server.json")],
                              stdout=subprocess.PIPE, stderr=open(os.path.join(work, "server.log"), "w"), text=True)
    port = int(server.stdout.readline().split()[-1])
    base = f"http://127.0.0.1:{port}"

    statuses = {}
    lock = threading.Lock()
    flood_done = [0.0]

    def forger(n):
        poster = Poster(port, f"127.0.0.{2 + n}")
        for k in range(n, len(forged), args.forgers):
            s = poster.post(f"/api/runs?username=Forger{n}&score=1000000&devicename=x&resolution=800x480", forged[k])
            with lock:
                statuses[s] = statuses.get(s, 0) + 1

    began = time.monotonic()
    threads = [threading.Thread(target=forger, args=(n,)) for n in range(args.forgers)]
    for t in threads:
        t.start()

    def flood_watch():
        for t in threads:
            t.join()
        flood_done[0] = time.monotonic() - began

    watcher = threading.Thread(target=flood_watch)
    watcher.start()

    results = []
    queued_top = [0]
    stop_watch = threading.Event()

    def list_watch():
        # Every 0.2 s: the all-time list, and when each honest run first shows in it.
        while not stop_watch.is_set():
            try:
                body = urllib.request.urlopen(f"{base}/api/brinovo/getscore.php", timeout=10).read().decode()
                metrics = urllib.request.urlopen(f"{base}/metrics", timeout=10).read().decode()
            except OSError:
                time.sleep(0.2)
                continue
            for line in metrics.splitlines():
                if line.startswith("reefbite_runs_queued "):
                    queued_top[0] = max(queued_top[0], int(float(line.split()[1])))
            now = time.monotonic()
            with lock:
                for r in results:
                    if r["listed"] is None and f"{r['name']}#" in body:
                        r["listed"] = now - r["sent"]
            time.sleep(0.2)

    lister = threading.Thread(target=list_watch)
    lister.start()
    for i, (rec, score) in enumerate(honest):
        time.sleep(3 if i == 0 else 8)
        name = f"Honest{i}"
        sent = time.monotonic()
        status = Poster(port, f"127.0.1.{1 + i}").post(
            f"/api/runs?username={name}&score={score}&devicename=x&resolution=800x480", rec)
        with lock:
            results.append({"name": name, "status": status, "sent": sent, "listed": None})

    deadline = time.monotonic() + 180
    while time.monotonic() < deadline:
        with lock:
            if not any(r["listed"] is None and r["status"] == 202 for r in results):
                break
        time.sleep(0.2)
    stop_watch.set()
    lister.join()
    watcher.join()
    metrics = urllib.request.urlopen(f"{base}/metrics", timeout=10).read().decode()
    server.terminate()
    server.wait(timeout=60)

    print(f"flood: {args.flood} forged runs from {args.forgers} addresses in {flood_done[0]:.1f} s, "
          f"answers {dict(sorted(statuses.items()))}; upload_per_minute {args.upload_per_minute}, "
          f"{args.workers} workers; queue at most {queued_top[0]} seen")
    for r in results:
        listed = f"listed {r['listed']:.1f} s after its upload" if r["listed"] is not None else "NOT listed"
        print(f"  {r['name']}: answered {r['status']}, {listed}")
    for line in metrics.splitlines():
        if line.startswith("reefbite_runs_"):
            print("  " + line)
    worst = max((r["listed"] if r["listed"] is not None else float("inf")) for r in results)
    print(f"worst honest run: {worst:.1f} s (goal: within 60 s)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
