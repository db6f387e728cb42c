#!/usr/bin/env python3
"""CPU time and peak memory of the tools on the simulated board, beside a SHA-256 of the same capsule.

    bench/tools_bench.py [--romflash-build DIR] [--tunectl-build DIR] [--runs N]

Makes a capsule that differs from the board's flash in one block and a state file of the board, then
times, each best of N runs (user + system CPU of the finished process, from the kernel's accounting):
`romflash --state FILE check CAPSULE`, `romflash --state FILE update CAPSULE` (the state file put back
before every run, so each update writes that one block), `openssl dgst -sha256 CAPSULE` and
`tunectl --json list`. Prints every figure, the ratios to openssl and the targets beside them.
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile

MIB = 1024 * 1024
TARGETS = {  # figure: (limit, unit)
    "check / openssl": (4.0, "x"),
    "update / openssl": (5.0, "x"),
    "check peak": (128.0, "MiB"),
    "update peak": (128.0, "MiB"),
    "tunectl --json list": (50.0, "ms"),
}


def run_once(argv):
    """(cpu seconds, peak MiB, exit status) of one run, its output thrown away."""
    proc = subprocess.Popen(argv, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    _, status, usage = os.wait4(proc.pid, 0)
    proc.returncode = os.waitstatus_to_exitcode(status)
    return usage.ru_utime + usage.ru_stime, usage.ru_maxrss / 1024.0, proc.returncode


def best_of(argv, runs, prepare=None):
    """Least CPU time and the largest peak over the runs; fails on a run that does not succeed."""
    cpu, peak = [], []
    for _ in range(runs):
        if prepare:
            prepare()
        seconds, mib, code = run_once(argv)
        if code != 0:
            sys.exit(f"tools_bench: {' '.join(argv)} exited with {code}")
        cpu.append(seconds)
        peak.append(mib)
    return min(cpu), max(peak)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--romflash-build", default=os.path.join(root, "build", "linux-x86_64"))
    parser.add_argument("--tunectl-build", default=os.path.join(root, "build", "linux-i686"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()

    romflash = os.path.join(args.romflash_build, "bin", "romflash")
    tunectl = os.path.join(args.tunectl_build, "bin", "tunectl")
    openssl = shutil.which("openssl")
    for tool in (romflash, tunectl, openssl):
        if not tool or not os.access(tool, os.X_OK):
            sys.exit(f"tools_bench: {tool or 'openssl'} is missing (build the presets, run scripts/bootstrap.sh)")

    with tempfile.TemporaryDirectory(prefix="tools-bench-") as tmp:
        pristine = os.path.join(tmp, "pristine.state")
        state = os.path.join(tmp, "board.state")
        capsule = os.path.join(tmp, "one-block.cap")
        subprocess.run([romflash, "--state", pristine, "make-capsule", capsule, "--changed-blocks", "1"],
                       check=True, stdout=subprocess.DEVNULL)
        if not os.path.exists(pristine):
            # make-capsule leaves the board as it was: any command that saves it makes the state file.
            subprocess.run([romflash, "--state", pristine, "precheck", "1"], stdout=subprocess.DEVNULL)

        def put_back():
            shutil.copyfile(pristine, state)

        figures = {}
        figures["openssl"] = best_of([openssl, "dgst", "-sha256", capsule], args.runs)
        figures["check"] = best_of([romflash, "--state", state, "check", capsule], args.runs, put_back)
        figures["update"] = best_of([romflash, "--state", state, "update", capsule], args.runs, put_back)
        figures["tunectl"] = best_of([tunectl, "--json", "list"], args.runs)

    openssl_cpu = figures["openssl"][0]
    print(f"best of {args.runs} runs; CPU = user + system of the finished process")
    for name, label in (("openssl", "openssl dgst -sha256 CAPSULE"), ("check", "romflash --state FILE check"),
                        ("update", "romflash --state FILE update (one block)"), ("tunectl", "tunectl --json list")):
        cpu, peak = figures[name]
        print(f"  {label:44s} cpu {cpu * 1e3:8.1f} ms   peak {peak:7.1f} MiB")
    results = {
        "check / openssl": figures["check"][0] / openssl_cpu,
        "update / openssl": figures["update"][0] / openssl_cpu,
        "check peak": figures["check"][1],
        "update peak": figures["update"][1],
        "tunectl --json list": figures["tunectl"][0] * 1e3,
    }
    print("against the targets")
    for name, value in results.items():
        limit, unit = TARGETS[name]
        verdict = "within" if value <= limit else "OVER"
        print(f"  {name:24s} {value:8.2f} {unit:3s} (target <= {limit:g} {unit}) {verdict}")


if __name__ == "__main__":
    main()
