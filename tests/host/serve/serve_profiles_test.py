"""A profile round trip through the web console on every board profile: the profile
read is what `tunectl save` writes on that board, a dry run of it changes nothing,
a profile with one value moved shows exactly that change (with its physical values)
before it is applied, applied it reads back, and the original put back restores it."""
import argparse
import json
import subprocess
import sys
import unittest

from serve_client import Server, run_tool

TUNECTL = None


def boards():
    out = subprocess.run([TUNECTL, "boards"], capture_output=True, text=True, check=True).stdout
    return [line.split()[0] for line in out.splitlines() if line.strip()]


def one_moved(profile, items):
    """The profile with the first item that has a neighbour value inside its range moved to it."""
    by_id = {i["id"]: i for i in items}
    for n, entry in enumerate(profile["items"]):
        item = by_id[entry["id"]]
        r = item["range"]
        # One value word: a core ratio's groups and an internal voltage's settings stand in their own keys.
        if not r or r["max"] <= r["min"] or item["id"].startswith("0x0E") or "groups" in entry or "settings" in entry:
            continue
        to = entry["value"] + 1 if entry["value"] < r["max"] else entry["value"] - 1
        moved = json.loads(json.dumps(profile))
        moved["items"][n]["value"] = to
        return moved, entry, to
    return None, None, None


class ProfileRoundTrip(unittest.TestCase):
    def test_every_board(self):
        for board in boards():
            with self.subTest(board=board):
                server = Server(TUNECTL, args=["--board", board]).start()
                try:
                    self.round_trip(board, server)
                finally:
                    self.assertEqual(server.stop(), 0, server.stderr_text)
                    server.remove()

    def round_trip(self, board, server):
        profile = server.get("/api/profile").json()
        self.assertEqual(profile, json.loads(run_tool(TUNECTL, "--board", board, "save", "-").stdout))
        same = server.post("/api/profile?dry_run=1", profile)
        self.assertEqual(same.status, 200, same)
        self.assertEqual(same.json()["changes"], [])
        items = server.get("/api/items").json()["items"]
        moved, entry, to = one_moved(profile, items)
        self.assertIsNotNone(moved, "no item of the profile can be moved")
        dry = server.post("/api/profile?dry_run=1", moved).json()
        self.assertEqual(dry["dry_run"], True)
        self.assertEqual([(c["id"], c["from"], c["to"]) for c in dry["changes"]], [(entry["id"], entry["value"], to)])
        self.assertEqual(dry["changes"][0]["from_physical"], entry.get("physical"))
        self.assertEqual(server.get("/api/profile").json(), profile, "a dry run changed the board")
        # Applied, it does what `tunectl apply` does with the same profile on a fresh board of the kind
        # (on a board whose mailbox refuses, the set answers and the value is not held: both say so).
        path = server.folder + "/moved.json"
        with open(path, "w") as f:
            json.dump(moved, f)
        tool = json.loads(run_tool(TUNECTL, "--board", board, "--json", "apply", path).stdout)
        applied = server.post("/api/profile", moved)
        body = applied.json()
        self.assertEqual([(r["id"], r["status"], r["now"]) for r in body["results"]],
                         [(c["id"], c["status"], c["now"]) for c in tool["changes"]])
        self.assertEqual(body["not_held"], tool["notHeld"])
        self.assertEqual(body["failed"], tool["failed"])
        self.assertEqual(applied.status, 200 if not tool["notHeld"] and not tool["failed"] else 500, applied)
        if tool["notHeld"]:
            return
        self.assertEqual([(r["id"], r["ok"], r["now"]) for r in body["results"]], [(entry["id"], True, to)])
        now = server.get("/api/profile").json()
        self.assertEqual([e["value"] for e in now["items"] if e["id"] == entry["id"]], [to])
        self.assertEqual(server.post("/api/profile", profile).status, 200)
        self.assertEqual(server.get("/api/profile").json(), profile)


def main():
    global TUNECTL
    parser = argparse.ArgumentParser()
    parser.add_argument("--tunectl", required=True)
    parser.add_argument("--romflash")
    args, rest = parser.parse_known_args()
    TUNECTL = args.tunectl
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
