"""The web console's smoke test, for tunectl wherever it runs (tunectl.exe under
Wine too): the printed address and token, the items, one set read back, the
sensors and their stream, the profile, the counters, and the first refusals."""
import argparse
import json
import shlex
import signal
import subprocess
import sys
import unittest

from serve_client import Server

TUNECTL = None
FAST_BOOT = "0x10080003"


class SmokeTest(unittest.TestCase):
    def test_api_answers(self):
        server = Server(TUNECTL).start(timeout=120)
        try:
            self.assertRegex(server.url, r"^http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{32}$")
            items = server.get("/api/items").json()["items"]
            self.assertEqual(len(items), 128)
            set_answer = server.post(f"/api/items/{FAST_BOOT}", {"value": 1})
            self.assertEqual(set_answer.status, 200, set_answer)
            self.assertEqual(server.get(f"/api/items/{FAST_BOOT}").json()["value"], 1)
            # The readings the tool itself gives where it runs (under Wine too, whatever that answers).
            readings = server.get("/api/sensors").json()["readings"]
            tools = json.loads(subprocess.run(TUNECTL + ["--json", "sensors"], capture_output=True, text=True,
                                              timeout=120).stdout)
            self.assertEqual([(r["id"], r["status"], r["value"]) for r in readings],
                             [(r["id"], r["status"], r["value"]) for r in tools])
            events = server.events("GET", "/api/sensors/stream?period_ms=250", count=2)
            self.assertEqual([n for n, _ in events], ["sample", "sample"])
            profile = server.get("/api/profile").json()
            self.assertIn({"id": FAST_BOOT, "name": "Fast Boot", "value": 1}, [
                {k: e[k] for k in ("id", "name", "value")} for e in profile["items"]])
            self.assertEqual(server.post("/api/profile?dry_run=1", profile).json()["changes"], [])
            self.assertEqual(server.get("/api/stats").json()["load"]["counters"]["smi"], 49)
            self.assertEqual(server.get("/api/items", token=False).status, 401)
            self.assertEqual(server.get("/api/items", host="attacker.example").status, 421)
            self.assertEqual(server.post(f"/api/items/{FAST_BOOT}", {"value": 0}, origin="http://x").status, 403)
            self.assertEqual(server.post(f"/api/items/{FAST_BOOT}", {"value": 2}).status, 422)
            self.assertEqual(server.get("/api/firmware/info").json()["model"], "VELDOR K900-B NET")
        finally:
            server.stop(signal.SIGINT, timeout=30)
            server.remove()


def main():
    global TUNECTL
    parser = argparse.ArgumentParser()
    parser.add_argument("--tunectl", required=True, help="the command that runs tunectl (\"wine tunectl.exe\")")
    parser.add_argument("--romflash")
    args, rest = parser.parse_known_args()
    TUNECTL = shlex.split(args.tunectl)
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
