"""The web console's API against a real `tunectl serve`: every endpoint's main path
and its errors, the records against what `tunectl --json` prints, the state file
after a set against what `tunectl set` leaves, and an update streamed to its end."""
import argparse
import json
import os
import shutil
import signal
import sys
import threading
import unittest

from serve_client import Server, run_tool


def state_sections(path):
    """The state file's sections as (name, bytes), in file order."""
    with open(path, "rb") as f:
        data = f.read()
    count, offset, sections = int.from_bytes(data[8:12], "little"), 12, []
    for _ in range(count):
        length = int.from_bytes(data[offset:offset + 4], "little")
        name = data[offset + 4:offset + 4 + length].decode()
        offset += 4 + length
        size = int.from_bytes(data[offset:offset + 4], "little")
        sections.append((name, data[offset + 4:offset + 4 + size]))
        offset += 4 + size
    return sections

TUNECTL = ROMFLASH = None

FAST_BOOT = "0x10080003"      # an option item kept in the BIOS's variables (the state file)
OVERCLOCKING = "0x09080000"   # six options
BCLK = "0x03010011"           # a range item in kHz, physical in MHz
ITEM_FLAG = "0x00060001"      # read-only, hidden system item
MONITOR_CPU = "0x06030012"


class ApiTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(TUNECTL).start()

    @classmethod
    def tearDownClass(cls):
        code = cls.server.stop()
        cls.server.remove()
        assert code == 0, f"tunectl serve exited {code}: {cls.server.stderr_text}"

    def test_items_are_the_tools_records(self):
        answer = self.server.get("/api/items")
        self.assertEqual(answer.status, 200)
        items = answer.json()["items"]
        listed = json.loads(run_tool(TUNECTL, "--json", "list").stdout)
        self.assertEqual(len(items), 128)
        self.assertEqual([i["id"] for i in items], [i["id"] for i in listed])
        live = {"0x06", "0x0B060082"}  # readings move between two reads
        for mine, tools in zip(items, listed):
            with self.subTest(item=mine["id"]):
                for key, value in tools.items():
                    if key in ("value", "status", "physical") and (mine["id"][:4] in live or mine["id"] in live):
                        continue
                    # An internal voltage's settings are numbers here, the tool's texts beside them.
                    self.assertEqual(mine["settings_physical" if key == "settings" else key], value, key)
                for key in ("unit", "group", "writable", "hidden", "range"):
                    self.assertIn(key, mine)
        bclk = next(i for i in items if i["id"] == BCLK)
        self.assertEqual((bclk["unit"], bclk["group"], bclk["writable"], bclk["range"]),
                         ("MHz", "cpu", True, {"min": 0, "max": 49800}))
        flag = next(i for i in items if i["id"] == ITEM_FLAG)
        self.assertEqual((flag["writable"], flag["hidden"], flag["group"]), (False, True, "system"))

    def test_one_item(self):
        cases = [  # path, status, what the record holds
            (f"/api/items/{BCLK}", 200, {"id": BCLK, "value": 6000, "physical": "100.000 MHz"}),
            (f"/api/items/{BCLK.lower()}", 200, {"id": BCLK}),
            ("/api/items/0x0BADF00D", 404, {"status": 404}),
            ("/api/items/cpu", 404, {"status": 404}),
            ("/api/items/", 404, {"status": 404}),
            (f"/api/items/{BCLK}?group=0", 422, {"status": 422}),
        ]
        for path, status, holds in cases:
            with self.subTest(path=path):
                answer = self.server.get(path)
                self.assertEqual(answer.status, status, answer)
                body = answer.json()
                for key, value in holds.items():
                    self.assertEqual(body[key], value)
                if status != 200:
                    self.assertIsInstance(body["error"], str)

    def test_set_refusals_leave_the_board_alone(self):
        before = self.server.counters()
        digest = self.server.state_digest()
        cases = [  # item, body, status
            (OVERCLOCKING, "{\"value\": 1", 400),
            (OVERCLOCKING, "[1]", 400),
            (OVERCLOCKING, {"value": 1, "colour": "red"}, 400),
            (OVERCLOCKING, {"value": 1, "store": "yes"}, 400),
            (OVERCLOCKING, {"value": [1]}, 400),
            (OVERCLOCKING, {"store": True}, 400),
            (OVERCLOCKING, {"value": 6}, 422),
            (OVERCLOCKING, {"value": -1}, 422),
            (OVERCLOCKING, {"value": 2**40}, 422),
            (OVERCLOCKING, {"value": "Turbo Max"}, 422),
            (OVERCLOCKING, {"value": 1, "store": False, "apply": False}, 422),
            (BCLK, {"value": 49801}, 422),
            (BCLK, {"value": "100.005MHz"}, 422),   # between two steps
            (BCLK, {"value": "1000mV"}, 422),       # not its unit
            (BCLK, {"value": 1, "group": 0}, 422),
            (ITEM_FLAG, {"value": 0}, 422),         # read-only
            ("0x0BADF00D", {"value": 0}, 404),
        ]
        for item, body, status in cases:
            with self.subTest(item=item, body=body):
                answer = self.server.post(f"/api/items/{item}", body)
                self.assertEqual(answer.status, status, answer)
                self.assertEqual(answer.json()["status"], status)
        self.assertEqual(self.server.counters(), before, "a refused request reached the plug-in")
        self.assertEqual(self.server.state_digest(), digest)

    def test_set_by_number_label_and_unit(self):
        options = self.server.get(f"/api/items/{OVERCLOCKING}").json()["options"]
        cases = [  # item, value given, value read back, physical
            (OVERCLOCKING, 2, 2, None),
            (OVERCLOCKING, options[3], 3, None),
            (BCLK, "100.5MHz", 6050, "100.500 MHz"),
            (BCLK, "100 MHz", 6000, "100.000 MHz"),
            (BCLK, 6010, 6010, "100.100 MHz"),
        ]
        for item, given, value, physical in cases:
            with self.subTest(item=item, given=given):
                answer = self.server.post(f"/api/items/{item}", {"value": given})
                self.assertEqual(answer.status, 200, answer)
                body = answer.json()
                self.assertTrue(body["ok"])
                self.assertIsNone(body["warning"])
                self.assertEqual(body["item"]["value"], value)
                self.assertEqual(self.server.get(f"/api/items/{item}").json()["value"], value)
                if physical:
                    self.assertEqual(body["item"]["physical"], physical)
        self.server.post(f"/api/items/{OVERCLOCKING}", {"value": 0})
        self.server.post(f"/api/items/{BCLK}", {"value": 6000})

    def test_core_groups_and_settings(self):
        ratio, voltage = "0x03060013", "0x030D0012"  # "Performance Core Ratio", "Global Core SVID Voltage"
        groups = self.server.get(f"/api/items/{ratio}").json()["groups"]
        self.assertEqual([g["group"] for g in groups], list(range(8)))
        answer = self.server.post(f"/api/items/{ratio}", {"value": "ratio:50", "group": 1})
        self.assertEqual(answer.status, 200, answer)
        after = {g["group"]: g["value"] for g in answer.json()["item"]["groups"]}
        self.assertEqual((after[1], after[0]), (20, groups[0]["value"]), "one group set, the others kept")
        self.assertEqual(self.server.get(f"/api/items/{ratio}?group=1").json()["value"], 20)
        answer = self.server.post(f"/api/items/{ratio}", {"value": 26, "group": "all"})
        self.assertEqual({g["value"] for g in answer.json()["item"]["groups"]}, {26})
        answer = self.server.post(f"/api/items/{voltage}", {"settings": {"offset_mv": -50}})
        self.assertEqual(answer.status, 200, answer)
        self.assertEqual(answer.json()["item"]["settings"]["offset_mv"], -50)
        refusals = [  # path, body or query, status
            (f"/api/items/{ratio}", {"value": 20, "group": 8}, 422),
            (f"/api/items/{ratio}", {"value": 20, "group": "some"}, 400),
            (f"/api/items/{ratio}", {"value": "ratio:86"}, 422),
            (f"/api/items/{voltage}", {"value": 3}, 422),
            (f"/api/items/{voltage}", {"settings": {"offset": -50}}, 400),
            (f"/api/items/{voltage}", {"settings": {"offset_mv": "-50"}}, 400),
            (f"/api/items/{voltage}", {"settings": {"offset_mv": -50}, "value": 1}, 400),
            (f"/api/items/{OVERCLOCKING}", {"settings": {"mode": 1}}, 422),
            (f"/api/items/{ratio}?group=8", None, 422),
            (f"/api/items/{ratio}?group=x", None, 422),
        ]
        before = self.server.counters()
        for path, body, status in refusals:
            with self.subTest(path=path, body=body):
                answer = self.server.post(path, body) if body is not None else self.server.get(path)
                self.assertEqual(answer.status, status, answer)
        self.assertEqual(self.server.counters(), before)
        self.server.post(f"/api/items/{voltage}", {"settings": {"offset_mv": 0}})
        for g in groups:
            self.server.post(f"/api/items/{ratio}", {"value": g["value"], "group": g["group"]})

    def test_sensors_are_the_tools_readings(self):
        answer = self.server.get("/api/sensors")
        self.assertEqual(answer.status, 200)
        doc = answer.json()
        self.assertRegex(doc["time"], r"^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ$")
        tools = json.loads(run_tool(TUNECTL, "--json", "sensors").stdout)
        fixed = ("id", "name", "group", "unit", "min", "max")
        self.assertEqual([tuple(r[k] for k in fixed) for r in doc["readings"]], [tuple(r[k] for k in fixed) for r in tools])
        cpu = next(r for r in doc["readings"] if r["id"] == MONITOR_CPU)
        self.assertEqual((cpu["value"], cpu["status"], cpu["max"], cpu["alarm"]), (42.0, 1, 105.0, False))

    def test_sensor_values_and_alarms_follow_the_board(self):
        # The board's sensors set at the start: a CPU past its limit, a fan stopped, a rail low.
        server = Server(TUNECTL, args=["--sensor", "temperature:0=110", "--sensor", "fan:0=0",
                                       "--sensor", "rail:1=10000"], state=False).start()
        try:
            readings = {r["name"]: r for r in server.get("/api/sensors").json()["readings"]}
            tools = {r["name"]: r for r in json.loads(run_tool(
                TUNECTL, "--sensor", "temperature:0=110", "--sensor", "fan:0=0", "--sensor", "rail:1=10000",
                "--json", "sensors").stdout)}
            self.assertEqual(readings, tools)
            self.assertEqual((readings["CPU"]["value"], readings["CPU"]["alarm"]), (110.0, True))
            self.assertEqual([r["alarm"] for r in readings.values()].count(True),
                             [r["alarm"] for r in tools.values()].count(True))
        finally:
            server.stop()
            server.remove()

    def test_sensor_stream(self):
        events = self.server.events("GET", "/api/sensors/stream?period_ms=250", count=4)
        self.assertEqual([name for name, _ in events], ["sample"] * 4)
        for _, data in events:
            self.assertGreater(len(data["readings"]), 10)
        for period in ("100", "60001", "fast", ""):
            with self.subTest(period=period):
                answer = self.server.get(f"/api/sensors/stream?period_ms={period}")
                self.assertEqual(answer.status, 422, answer)

    def test_profile_is_what_save_writes(self):
        answer = self.server.get("/api/profile")
        self.assertEqual(answer.status, 200)
        saved = json.loads(run_tool(TUNECTL, "save", "-").stdout)
        self.assertEqual(answer.json(), saved)

    def test_profile_refusals(self):
        # Checking a profile reads the items (their current values decide what is held); it sets none.
        profile = self.server.get("/api/profile").json()
        cases = [  # body, status, a refused id
            ("{\"items\": [", 400, None),
            ({"things": []}, 422, ""),
            ({"items": [{"id": "0x0BADF00D", "value": 1}]}, 422, "0x0BADF00D"),
            ({"items": [{"id": OVERCLOCKING, "value": 9}]}, 422, OVERCLOCKING),
            ({"items": [{"id": ITEM_FLAG, "value": 1}]}, 422, ITEM_FLAG),
            ({"items": profile["items"] + [{"id": OVERCLOCKING, "value": 1}]}, 422, OVERCLOCKING),
        ]
        for body, status, refused in cases:
            for dry in ("1", "0"):
                with self.subTest(body=str(body)[:80], dry_run=dry):
                    answer = self.server.post(f"/api/profile?dry_run={dry}", body)
                    self.assertEqual(answer.status, status, answer)
                    if refused is not None:
                        self.assertIn(refused, [r["id"] for r in answer.json()["refused"]])
        self.assertEqual(self.server.post("/api/profile?dry_run=maybe", profile).status, 400)
        self.assertEqual(self.server.get("/api/profile").json(), profile, "a refused profile changed the board")

    def test_state_file_after_a_set_is_what_tunectl_leaves(self):
        # Both from the same state: the server's as it stands, and a copy given to tunectl set.
        folder = self.server.folder
        copy = os.path.join(folder, "copy.state")
        shutil.copyfile(self.server.state, copy)
        answer = self.server.post(f"/api/items/{FAST_BOOT}", {"value": 1})
        self.assertEqual(answer.status, 200, answer)
        run_tool(TUNECTL, "--state", copy, "set", FAST_BOOT, "1")
        # tunectl attached the plug-in once more and ran at its own time: the board's clock, the
        # mailbox's last reply and the SMBus controller's last transfer are its run's; every other
        # section (the flash, the CMOS, the variables and every kept register) is the same.
        last_access = {"board-clock", "oc-mailbox", "smbus-host-controller"}
        served, tool = state_sections(self.server.state), state_sections(copy)
        self.assertEqual([name for name, _ in served], [name for name, _ in tool])
        for (name, a), (_, b) in zip(served, tool):
            if name not in last_access:
                self.assertEqual(a, b, name)
        self.assertEqual(json.loads(run_tool(TUNECTL, "--state", copy, "--json", "get", FAST_BOOT).stdout)["value"], 1)
        self.server.post(f"/api/items/{FAST_BOOT}", {"value": 0})

    def test_stats_and_unknown_paths(self):
        stats = self.server.get("/api/stats").json()
        self.assertEqual(list(stats), ["load", "command", "total"])
        self.assertEqual(stats["load"]["counters"]["smi"], 49)
        for method, path, status in [("GET", "/api/nothing", 404), ("POST", "/api/stats", 404),
                                     ("GET", "/app.js.missing", 404)]:
            with self.subTest(path=path):
                answer = self.server.request(method, path, body=b"" if method == "POST" else None)
                self.assertEqual(answer.status, status, answer)
                self.assertEqual(answer.json()["status"], status)


class FirmwareTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(TUNECTL)
        os.makedirs(cls.server.folder, exist_ok=True)
        # A capsule of the board's image with 64 blocks changed, made by the updater from a fresh board.
        cls.capsule = os.path.join(cls.server.folder, "changed.cap")
        run_tool(ROMFLASH, "make-capsule", cls.capsule, "--changed-blocks", "64")
        cls.server.start()

    @classmethod
    def tearDownClass(cls):
        code = cls.server.stop()
        cls.server.remove()
        assert code == 0, cls.server.stderr_text

    def test_info(self):
        info = self.server.get("/api/firmware/info").json()
        self.assertEqual((info["model"], info["flash_size"], info["interface_version"]), ("VELDOR K900-B NET", 1 << 25, 4))
        tool = json.loads(run_tool(ROMFLASH, "--json", "info").stdout)
        for key in ("model", "mb", "customer", "flash", "flashSize"):
            self.assertEqual(info[key], tool[key], key)
        self.assertEqual(info["bios_version"], tool["flash"]["release"])

    def test_check_refusals(self):
        # Too short for the header the module reads first: refused before it is called. Long enough
        # but no capsule: the module's check answers.
        cases = [(b"", 422, None), (b"\1" * 20, 422, None), (b"\0" * 100, 200, 0x80001000)]
        for body, status, code in cases:
            with self.subTest(size=len(body)):
                answer = self.server.post("/api/firmware/check", body, headers={"Content-Type": "application/octet-stream"})
                self.assertEqual(answer.status, status, answer)
                if code is not None:
                    self.assertEqual((answer.json()["ok"], answer.json()["code"]), (False, code))
        for body, status in [({"capsule_id": "feedfeedfeedfeed"}, 404), ({"capsule": "x"}, 400), ("[]", 400)]:
            with self.subTest(body=body):
                self.assertEqual(self.server.post("/api/firmware/update", body).status, status)

    def test_update_streamed_to_its_end(self):
        with open(self.capsule, "rb") as f:
            capsule = f.read()
        check = self.server.post("/api/firmware/check", capsule, headers={"Content-Type": "application/octet-stream"})
        self.assertEqual(check.status, 200, check)
        checked = check.json()
        self.assertTrue(checked["ok"], checked)
        self.assertEqual(checked["code"], 0)
        self.assertFalse(checked["already_current"])
        self.assertGreater(sum(checked["blocks_differ"].values()), 0)
        # A write sent as the first progress event arrives meets the update still running: 409.
        refused = {}

        def write_while_updating(name, _data):
            if name == "progress" and not refused:
                refused["item"] = self.server.post(f"/api/items/{OVERCLOCKING}", {"value": 1})
                refused["profile"] = self.server.post("/api/profile?dry_run=1", {"items": []})
                refused["check"] = self.server.post("/api/firmware/check", capsule[:4096])

        kept = self.server.state + ".backup"
        self.assertFalse(os.path.exists(kept))
        events = self.server.events("POST", "/api/firmware/update", body={"capsule_id": checked["capsule_id"]},
                                    on_event=write_while_updating)
        names = [n for n, _ in events]
        self.assertEqual(names[-1], "result")
        self.assertTrue(all(n == "progress" for n in names[:-1]))
        percents = [d["percent"] for n, d in events if n == "progress"]
        self.assertGreater(len(percents), 2)
        self.assertEqual(percents, sorted(percents))
        self.assertEqual(percents[-1], 100)
        result = events[-1][1]
        self.assertEqual((result["code"], result["ok"]), (0, True), result)
        # The board's records are kept beside the state before the flash run, as romflash update keeps them.
        with open(kept, "rb") as f:
            self.assertEqual(f.read(8), b"VELDKEP1")
        self.assertIsInstance(result["notes"], list)
        self.assertNotIn("backup_error", result)
        self.assertEqual({k: a.status for k, a in refused.items()}, {"item": 409, "profile": 409, "check": 409})
        self.assertEqual(self.server.get(f"/api/items/{OVERCLOCKING}").json()["value"], 0)
        again = self.server.post("/api/firmware/check", capsule, headers={"Content-Type": "application/octet-stream"})
        # The flash now holds what the capsule brings (the board's own records and BSA_ data kept).
        self.assertTrue(again.json()["already_current"], again)
        self.assertEqual(sum(again.json()["blocks_differ"].values()), 0)


class LifecycleTest(unittest.TestCase):
    def test_lock_held_while_serving_and_state_saved_at_a_stop(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            with self.subTest(signal=sig.name):
                server = Server(TUNECTL).start()
                self.assertRegex(server.url, r"^http://127\.0\.0\.1:\d+/\?token=[0-9a-f]{32}$")
                self.assertEqual(server.post(f"/api/items/{FAST_BOOT}", {"value": 1}).status, 200)
                other = run_tool(TUNECTL, "--state", server.state, "--lock-wait", "0", "get", FAST_BOOT, check=False)
                self.assertEqual(other.returncode, 2, "another tunectl got the state file while the server held it")
                self.assertEqual(server.stop(sig), 0, server.stderr_text)
                self.assertIn(f"stopped by {sig.name}", server.stderr_text)
                after = json.loads(run_tool(TUNECTL, "--state", server.state, "--json", "get", FAST_BOOT).stdout)
                self.assertEqual(after["value"], 1)
                server.remove()

    def test_two_servers_get_two_tokens(self):
        a, b = Server(TUNECTL, state=False).start(), Server(TUNECTL, state=False).start()
        try:
            self.assertNotEqual(a.token, b.token)
            self.assertNotEqual(a.port, b.port)
            self.assertEqual(a.get("/api/sensors", token=b.token).status, 401)
        finally:
            a.stop()
            b.stop()
            a.remove()
            b.remove()


def main():
    global TUNECTL, ROMFLASH
    parser = argparse.ArgumentParser()
    parser.add_argument("--tunectl", required=True)
    parser.add_argument("--romflash", required=True)
    args, rest = parser.parse_known_args()
    TUNECTL, ROMFLASH = args.tunectl, args.romflash
    unittest.main(argv=[sys.argv[0]] + rest, verbosity=2)


if __name__ == "__main__":
    main()
