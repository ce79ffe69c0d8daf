#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Host TCP memory while one address keeps slow readers open against the server.

Every ROUND_S seconds it opens PER_ROUND connections from one loopback address, each with a
tiny receive window, pipelines REQUESTS list reads on each and never reads a byte or closes.
It prints the host's TCP memory (/proc/net/sockstat, all sockets of the machine, so other
work on it shows too) at the start, its highest and its last value, and what the server's
/metrics says it cut.

  tests/bench/slow_readers.py [--server build/server/reefbite-server] [--seconds 60]
"""
import argparse
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request


def tcp_mem_mb():
    with open("/proc/net/sockstat") as f:
        for line in f:
            if line.startswith("TCP:"):
                parts = line.split()
                return int(parts[parts.index("mem") + 1]) * os.sysconf("SC_PAGE_SIZE") / 2**20
    return 0.0


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("--server", default=os.path.join(here, "../../build/server/reefbite-server"))
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--round", type=float, default=2.6)
    parser.add_argument("--per-round", type=int, default=64)
    parser.add_argument("--requests", type=int, default=400)
    parser.add_argument("--from-address", default="127.0.0.77")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="slow-readers-")
    config = os.path.join(work, "server.json")
    with open(config, "w") as f:
        f.write('{"upload_per_minute": 0}')
    server = subprocess.Popen([args.server, "--db", os.path.join(work, "scores.db"), "--port", "0", "--quiet",
                               "--config", config],
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    port = int(server.stdout.readline().split()[-1])
    base = f"http://127.0.0.1:{port}"
    for i in range(50):
        urllib.request.urlopen(f"{base}/api/brinovo/sendscore.php?username=Fish+{i}&score={1000 + i}"
                               f"&devicename=Some+Phone+Model+{i}&resolution=800x480").read()
    urllib.request.urlopen(f"{base}/api/brinovo/getscore.php").read()

    request = b"GET /api/brinovo/getscore.php HTTP/1.1\r\nHost: x\r\n\r\n" * args.requests
    held = []
    start_mb = tcp_mem_mb()
    top_mb = start_mb
    began = time.monotonic()
    rounds = 0
    while time.monotonic() - began < args.seconds:
        for _ in range(args.per_round):
            s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 1024)
            s.bind((args.from_address, 0))
            s.setblocking(False)
            try:
                s.connect(("127.0.0.1", port))
            except BlockingIOError:
                pass
            held.append([s, request])
        rounds += 1
        next_round = began + rounds * args.round
        while time.monotonic() < next_round:
            for entry in held:
                if entry[1]:
                    try:
                        entry[1] = entry[1][entry[0].send(entry[1]):]
                    except (BlockingIOError, InterruptedError):
                        pass
                    except OSError:
                        entry[1] = b""
            top_mb = max(top_mb, tcp_mem_mb())
            time.sleep(0.05)
    end_mb = tcp_mem_mb()
    metrics = urllib.request.urlopen(f"{base}/metrics").read().decode()
    for s, _ in held:
        s.close()
    server.terminate()
    server.wait(timeout=30)
    print(f"{rounds} rounds of {args.per_round} connections x {args.requests} pipelined reads, "
          f"never read, in {args.seconds:.0f} s")
    print(f"host TCP memory: start {start_mb:.1f} MB, highest {top_mb:.1f} MB (+{top_mb - start_mb:.1f}), "
          f"end {end_mb:.1f} MB (+{end_mb - start_mb:.1f})")
    for line in metrics.splitlines():
        if line.startswith("reefbite_refused_total") or line.startswith("reefbite_open_connections"):
            print("  " + line)
    return 0


if __name__ == "__main__":
    sys.exit(main())
