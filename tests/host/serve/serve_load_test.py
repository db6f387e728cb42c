"""The web console under load for a minute: 25 clients polling the sensors, 25
streaming them, and one more setting an item and reading it back, all at once.
No request may fail, no write may be lost (each reads back, and the state file
after the stop holds the last), and the state file stays valid. Prints the
requests per second held."""
import argparse
import json
import sys
import threading
import time
import unittest

from serve_client import Server, run_tool

TUNECTL = None
SECONDS = 60
ITEM = "0x09080000"  # "Vexo Overclocking": six options, kept in the BIOS's variables
POLLERS, STREAMS = 25, 25


class LoadTest(unittest.TestCase):
    def test_pollers_streams_and_a_writer(self):
        server = Server(TUNECTL).start()
        end = time.time() + SECONDS
        failures, counts, lock = [], {"poll": 0, "event": 0, "set": 0}, threading.Lock()

        def note(kind, n=1):
            with lock:
                counts[kind] += n

        def poller():
            while time.time() < end:
                try:
                    answer = server.get("/api/sensors", timeout=30)
                    if answer.status != 200 or not answer.json()["readings"]:
                        failures.append(("poll", answer.status))
                    note("poll")
                except Exception as e:  # noqa: BLE001 - every failure is one to report
                    failures.append(("poll", repr(e)))

        def streamer():
            try:
                # A stream ends when the test has seen its minute of events.
                wanted = int(SECONDS * 1000 / 250) - 4
                events = server.events("GET", "/api/sensors/stream?period_ms=250", count=wanted, timeout=60)
                if len(events) != wanted or any(name != "sample" for name, _ in events):
                    failures.append(("stream", len(events)))
                note("event", len(events))
            except Exception as e:  # noqa: BLE001
                failures.append(("stream", repr(e)))

        last = {"value": None}

        def writer():
            value = 0
            while time.time() < end:
                value = (value + 1) % 6
                try:
                    answer = server.post(f"/api/items/{ITEM}", {"value": value}, timeout=30)
                    if answer.status != 200 or answer.json()["item"]["value"] != value:
                        failures.append(("set", answer.status, answer.body[:200]))
                    elif server.get(f"/api/items/{ITEM}").json()["value"] != value:
                        failures.append(("set", "lost", value))
                    last["value"] = value
                    note("set")
                except Exception as e:  # noqa: BLE001
                    failures.append(("set", repr(e)))

        threads = [threading.Thread(target=poller) for _ in range(POLLERS)]
        threads += [threading.Thread(target=streamer) for _ in range(STREAMS)]
        threads.append(threading.Thread(target=writer))
        started = time.time()
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        took = time.time() - started
        code = server.stop()
        self.assertEqual(code, 0, server.stderr_text)
        self.assertEqual(failures[:10], [])
        requests = counts["poll"] + 2 * counts["set"] + STREAMS
        print(f"\nload: {counts['poll']} sensor polls, {counts['event']} streamed samples, {counts['set']} sets "
              f"read back, in {took:.1f} s: {requests / took:.0f} requests/s, {counts['event'] / took:.0f} events/s")
        # The state file is whole and holds the last write.
        after = run_tool(TUNECTL, "--state", server.state, "--json", "get", ITEM)
        self.assertEqual(after.returncode, 0, after.stderr)
        self.assertEqual(json.loads(after.stdout)["value"], last["value"])
        self.assertGreater(counts["set"], 10)
        server.remove()


def main():
    global TUNECTL, SECONDS
    parser = argparse.ArgumentParser()
    parser.add_argument("--tunectl", required=True)
    parser.add_argument("--romflash")
    parser.add_argument("--seconds", type=int, default=60)
    args, rest = parser.parse_known_args()
    TUNECTL, SECONDS = args.tunectl, args.seconds
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
