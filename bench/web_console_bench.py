#!/usr/bin/python3
"""The web console's first load in headless Chromium on loopback: time and bytes transferred.

    bench/web_console_bench.py [--tunectl-build DIR] [--runs N]

Starts `tunectl --state FILE serve --listen 127.0.0.1:0` and opens the address it prints (with its
token) N times, each in a fresh browser profile (an empty cache, no cookie), as a person's first
visit is. Measures from the browser's own accounting:
  - the page's load: navigation start (the token's redirect included) to the load event, from the
    navigation timing entry;
  - the items shown: navigation start to the page's "items-shown" mark (every item drawn from
    GET /api/items);
  - the bytes transferred: every response's encoded length as the network layer received it
    (headers and bodies, the redirect included), from the DevTools network events, up to the items
    shown; the sensor stream, which never ends, counts with what it sent by then.
Prints the median and the worst of the runs against the targets.
"""
import argparse
import json
import os
import re
import select
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.support.ui import WebDriverWait

TARGETS = {  # figure: (limit, unit)
    "page load": (300.0, "ms"),
    "items shown": (300.0, "ms"),
    "transferred": (300.0, "KB"),
}


def start_server(tunectl, state):
    proc = subprocess.Popen([tunectl, "--state", state, "serve", "--listen", "127.0.0.1:0"],
                            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    data = b""
    deadline = time.monotonic() + 15
    while b"\n" not in data:
        if proc.poll() is not None or time.monotonic() > deadline:
            proc.kill()
            sys.exit(f"web_console_bench: tunectl serve printed no address ({data!r})")
        ready, _, _ = select.select([proc.stdout], [], [], 0.5)
        if ready:
            data += os.read(proc.stdout.fileno(), 4096)
    url = data.split(b"\n", 1)[0].decode()
    if not re.match(r"^http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{32}$", url):
        proc.kill()
        sys.exit(f"web_console_bench: not an address: {url!r}")
    return proc, url


def first_load(url, profile_dir):
    options = Options()
    options.binary_location = shutil.which("chromium") or "/usr/bin/chromium"
    for argument in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                     "--no-first-run", "--disable-extensions", "--disable-background-networking",
                     f"--user-data-dir={profile_dir}"):
        options.add_argument(argument)
    options.set_capability("goog:loggingPrefs", {"performance": "ALL"})
    driver = webdriver.Chrome(service=Service(shutil.which("chromedriver") or "/usr/bin/chromedriver"),
                              options=options)
    try:
        driver.get("about:blank")
        driver.get_log("performance")  # what the blank page cost is not the console's
        driver.get(url)
        WebDriverWait(driver, 30, poll_frequency=0.02).until(
            lambda d: d.execute_script("return performance.getEntriesByName('items-shown').length") > 0)
        timing = driver.execute_script("""
            const nav = performance.getEntriesByType('navigation')[0];
            return {load: nav.loadEventEnd - nav.startTime,
                    items: performance.getEntriesByName('items-shown')[0].startTime - nav.startTime,
                    rows: document.querySelectorAll('#families tbody tr').length};""")
        by_path = {}  # path: bytes
        paths = {}    # request id: path
        received = {}  # request id: bytes of a response still open
        for entry in driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            params = message.get("params", {})
            method = message["method"]
            if method == "Network.requestWillBeSent":
                if "redirectResponse" in params:
                    hop = paths.get(params["requestId"], "?") + " (redirect)"
                    by_path[hop] = by_path.get(hop, 0) + params["redirectResponse"].get("encodedDataLength", 0)
                paths[params["requestId"]] = re.sub(r"^https?://[^/]+", "", params["request"]["url"])
            elif method == "Network.dataReceived":
                received[params["requestId"]] = received.get(params["requestId"], 0) + params.get("encodedDataLength", 0)
            elif method == "Network.loadingFinished":
                path = paths.get(params["requestId"], "?")
                by_path[path] = by_path.get(path, 0) + params.get("encodedDataLength", 0)
                received.pop(params["requestId"], None)
        for request_id, size in received.items():  # the sensor stream, still open: what arrived
            path = paths.get(request_id, "?") + " (open)"
            by_path[path] = by_path.get(path, 0) + size
        return timing, by_path
    finally:
        driver.quit()


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    root = os.path.dirname(here)
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--tunectl-build", default=os.path.join(root, "build", "linux-i686"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    tunectl = os.path.join(args.tunectl_build, "bin", "tunectl")
    if not os.access(tunectl, os.X_OK):
        sys.exit(f"web_console_bench: {tunectl} is missing (build the linux-i686 preset)")

    with tempfile.TemporaryDirectory(prefix="web-console-bench-") as tmp:
        loads, items, sizes = [], [], []
        rows = 0
        by_path = {}
        for run in range(args.runs):
            server, url = start_server(tunectl, os.path.join(tmp, "board.state"))
            try:
                timing, by_path = first_load(url, os.path.join(tmp, f"profile{run}"))
            finally:
                server.send_signal(signal.SIGTERM)
                server.wait(timeout=15)
            loads.append(timing["load"])
            items.append(timing["items"])
            sizes.append(sum(by_path.values()) / 1000.0)
            rows = timing["rows"]

    print(f"{args.runs} first loads, each in a fresh browser profile; {rows} items shown")
    print("  bytes by response (the last run; token hidden):")
    for path, size in sorted(by_path.items(), key=lambda kv: -kv[1]):
        print(f"    {re.sub(r'token=[0-9a-f]+', 'token=...', path):44s} {size:8d}")
    for label, values, unit in (("page load (navigation to load event)", loads, "ms"),
                                ("items shown (navigation to every item drawn)", items, "ms"),
                                ("transferred up to the items shown", sizes, "KB")):
        print(f"  {label:46s} median {statistics.median(values):8.1f} {unit}   worst {max(values):8.1f} {unit}")
    results = {"page load": max(loads), "items shown": max(items), "transferred": max(sizes)}
    print("against the targets (the worst run)")
    for name, value in results.items():
        limit, unit = TARGETS[name]
        verdict = "within" if value <= limit else "OVER"
        print(f"  {name:24s} {value:8.1f} {unit:3s} (target <= {limit:g} {unit}) {verdict}")


if __name__ == "__main__":
    main()
