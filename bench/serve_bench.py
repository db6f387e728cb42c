#!/usr/bin/env python3
"""The web console's costs on loopback (a real `tunectl serve`, its own process measured
by the kernel's accounting in /proc):

    bench/serve_bench.py [--tunectl-build DIR] [--samples N] [--stream-seconds S] [--before-tunectl FILE]

- a sensors sample through the API (GET /api/sensors, N of them, the server's user + system CPU
  per request) against the whole `tunectl sensors` process (target at most 1.2x: the server keeps
  the plug-in loaded), and beside it the command part of its --stats (the sample alone);
- 50 clients streaming the sensors at 1 s for S seconds: the server's CPU as a share of one core,
  whole and beside the board's own work (the samples taken, at the cost of the tool's sample),
  target at most 5 %;
- the server's peak memory against `tunectl sensors`' peak, target at most 64 MiB above;
- the size of tunectl (and stripped), and of the one given with --before-tunectl.
"""
import argparse
import http.client
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tests", "host", "serve"))
from serve_client import Server  # noqa: E402

TICK = os.sysconf("SC_CLK_TCK")


def process_cpu_s(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / TICK


def peak_rss_mib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024.0
    return 0.0


def tool_sample(tunectl, runs):
    """(least CPU µs of the whole `tunectl sensors` process, of its command's own sample, and the
    largest peak MiB of the process)."""
    whole, cpu, peak = [], [], []
    for _ in range(runs):
        proc = subprocess.Popen([tunectl, "--stats", "--json", "sensors"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        out = proc.stdout.read()
        _, _, usage = os.wait4(proc.pid, 0)
        cpu.append(json.loads(out)["stats"]["command"]["cpuTimeUs"])
        whole.append((usage.ru_utime + usage.ru_stime) * 1e6)
        peak.append(usage.ru_maxrss / 1024.0)
    return min(whole), min(cpu), max(peak)


def api_sample(server, samples):
    """Server CPU µs per GET /api/sensors over one kept-alive connection."""
    connection = http.client.HTTPConnection(server.host, server.port)
    headers = {"Host": server.authority, "Authorization": "Bearer " + server.token}

    def once():
        connection.request("GET", "/api/sensors", headers=headers)
        response = connection.getresponse()
        response.read()
        assert response.status == 200

    for _ in range(50):
        once()
    before = process_cpu_s(server.process.pid)
    for _ in range(samples):
        once()
    after = process_cpu_s(server.process.pid)
    connection.close()
    return (after - before) / samples * 1e6


def streams(server, clients, seconds):
    """(server CPU share of one core, samples taken) while `clients` stream at 1 s for `seconds`."""
    stop = time.time() + seconds + 3
    got = []

    def client():
        connection = http.client.HTTPConnection(server.host, server.port, timeout=30)
        connection.request("GET", "/api/sensors/stream?period_ms=1000",
                           headers={"Host": server.authority, "Authorization": "Bearer " + server.token})
        response = connection.getresponse()
        n = 0
        while time.time() < stop:
            line = response.fp.readline()
            if not line:
                break
            n += line.startswith(b"event: ")
        got.append(n)
        connection.close()

    threads = [threading.Thread(target=client) for _ in range(clients)]
    for t in threads:
        t.start()
    time.sleep(2)  # every client connected
    before_cpu, before_stats = process_cpu_s(server.process.pid), server.get("/api/stats").json()
    time.sleep(seconds)
    after_cpu, after_stats = process_cpu_s(server.process.pid), server.get("/api/stats").json()
    for t in threads:
        t.join()
    smi = after_stats["total"]["counters"].get("smi", 0) - before_stats["total"]["counters"].get("smi", 0)
    return (after_cpu - before_cpu) / seconds, min(got), smi


def sizes(path):
    stripped = tempfile.mktemp()
    subprocess.run(["strip", "-o", stripped, path], check=True)
    size = (os.path.getsize(path), os.path.getsize(stripped))
    os.remove(stripped)
    return size


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tunectl-build", default="build/linux-i686")
    parser.add_argument("--samples", type=int, default=2000)
    parser.add_argument("--stream-seconds", type=int, default=30)
    parser.add_argument("--runs", type=int, default=10)
    parser.add_argument("--before-tunectl", help="a tunectl built without the console, for its size")
    args = parser.parse_args()
    tunectl = os.path.join(args.tunectl_build, "bin", "tunectl")

    tool_whole_us, tool_us, tool_peak = tool_sample(tunectl, args.runs)
    server = Server(tunectl, state=False).start()
    try:
        api_us = api_sample(server, args.samples)
        share, events, _ = streams(server, 50, args.stream_seconds)
        server_peak = peak_rss_mib(server.process.pid)
    finally:
        server.stop()
        server.remove()
    samples_taken = args.stream_seconds  # the streams of one period share the tick's sample
    beside = share - samples_taken * tool_us / 1e6 / args.stream_seconds
    rows = [
        ("tunectl sensors, the whole process", f"{tool_whole_us:.0f} µs", "(its load of the plug-in included)"),
        ("tunectl sensors, its sample alone", f"{tool_us:.0f} µs", "(the command part of --stats)"),
        ("sensors sample, GET /api/sensors", f"{api_us:.0f} µs",
         f"{api_us / tool_whole_us:.2f}x the process (target <= 1.20x), {api_us / tool_us:.2f}x its sample"),
        ("50 streams at 1 s, server CPU", f"{share * 100:.2f} % of a core", f"{events} events a client at least"),
        ("  beside the board's own sampling", f"{beside * 100:.2f} % of a core", "(target <= 5 %)"),
        ("peak memory, tunectl sensors", f"{tool_peak:.1f} MiB", ""),
        ("peak memory, tunectl serve", f"{server_peak:.1f} MiB",
         f"+{server_peak - tool_peak:.1f} MiB (target <= +64 MiB)"),
    ]
    size, stripped = sizes(tunectl)
    rows.append(("tunectl size", f"{size / 1024:.0f} KiB", f"stripped {stripped / 1024:.0f} KiB"))
    if args.before_tunectl:
        b, bs = sizes(args.before_tunectl)
        rows.append(("tunectl size before the console", f"{b / 1024:.0f} KiB", f"stripped {bs / 1024:.0f} KiB"))
    width = max(len(r[0]) for r in rows)
    for name, value, note in rows:
        print(f"{name:<{width}}  {value:>18}  {note}")


if __name__ == "__main__":
    main()
