"""Who gets into the web console: a table of requests that must be refused, each
checked to reach no plug-in call (the board's counters and clock stand still)
and to leave the state file as it was; the cookie exchange of the first load;
the headers every answer carries and the ones none may; and a listen address
other than loopback refused without --allow-remote."""
import argparse
import os
import socket
import subprocess
import sys
import tempfile
import unittest

from serve_client import Server

TUNECTL = ROMFLASH = None
ITEM = "0x10080003"  # "Fast Boot", kept in the state file


class SecurityTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.server = Server(TUNECTL).start()
        # One change first, so the state file exists and holds something to keep.
        assert cls.server.post(f"/api/items/{ITEM}", {"value": 1}).status == 200

    @classmethod
    def tearDownClass(cls):
        assert cls.server.stop() == 0, cls.server.stderr_text
        cls.server.remove()

    def refused(self, status, method, path, **kw):
        before, digest = self.server.counters(), self.server.state_digest()
        answer = self.server.request(method, path, **kw)
        self.assertEqual(answer.status, status, answer)
        self.assertEqual(answer.json()["status"], status)
        self.assertEqual(self.server.counters(), before, "the refused request reached the plug-in")
        self.assertEqual(self.server.state_digest(), digest, "the refused request changed the state file")
        self.assertEqual(self.server.get(f"/api/items/{ITEM}").json()["value"], 1)
        return answer

    def test_refused_requests(self):
        write = {"value": 0}
        wrong = "0" * 32
        cases = [  # why, status, method, path, request options
            ("no token", 401, "GET", "/api/items", {"token": False}),
            ("no token on a write", 401, "POST", f"/api/items/{ITEM}", {"token": False, "body": write}),
            ("wrong token", 401, "GET", "/api/sensors", {"token": wrong}),
            ("token one digit off", 401, "POST", f"/api/items/{ITEM}",
             {"token": self.server.token[:-1] + ("0" if self.server.token[-1] != "0" else "1"), "body": write}),
            ("wrong token in the address", 401, "GET", f"/?token={wrong}", {"token": False}),
            ("wrong cookie", 401, "GET", "/api/items", {"token": False, "headers": {"Cookie": f"tunectl_session={wrong}"}}),
            ("token as another cookie's value", 401, "GET", "/api/items",
             {"token": False, "headers": {"Cookie": f"other={self.server.token}"}}),
            ("token in a query of the API", 401, "GET", f"/api/items?token={self.server.token}", {"token": False}),
            ("foreign Host", 421, "GET", "/api/items", {"host": f"attacker.example:{self.server.port}"}),
            ("foreign Host on a write", 421, "POST", f"/api/items/{ITEM}", {"host": "attacker.example", "body": write}),
            ("localhost is another name", 421, "GET", "/api/items", {"host": f"localhost:{self.server.port}"}),
            ("Host without the port", 421, "GET", "/api/items", {"host": self.server.host}),
            ("foreign Origin on a write", 403, "POST", f"/api/items/{ITEM}", {"origin": "http://attacker.example", "body": write}),
            ("Origin of another port", 403, "POST", f"/api/items/{ITEM}",
             {"origin": f"http://{self.server.host}:{self.server.port + 1}", "body": write}),
            ("no Origin on a write", 403, "POST", f"/api/items/{ITEM}", {"origin": False, "body": write}),
            ("no Origin on a profile", 403, "POST", "/api/profile", {"origin": False, "body": {"items": []}}),
            ("oversized item body", 413, "POST", f"/api/items/{ITEM}", {"body": b" " * ((1 << 20) + 1)}),
            ("oversized profile", 413, "POST", "/api/profile?dry_run=1", {"body": b" " * ((1 << 20) + 1)}),
            ("oversized capsule announced", 413, "POST", "/api/firmware/check",
             {"body": b"\0" * 4096, "headers": {"Content-Length": str((64 << 20) + 1)}}),
            ("unreadable length", 400, "POST", f"/api/items/{ITEM}", {"body": b"{}", "headers": {"Content-Length": "1e9"}}),
        ]
        for why, status, method, path, options in cases:
            with self.subTest(why):
                answer = self.refused(status, method, path, **options)
                self.assertNotIn("set-cookie", answer.headers)

    def test_chunked_body_over_the_bound(self):
        # A body without a length is bounded once read: still no plug-in call.
        before = self.server.counters()
        connection = socket.create_connection((self.server.host, self.server.port))
        body = b'{"value": 0' + b" " * ((1 << 20) + 16) + b"}"
        head = (f"POST /api/items/{ITEM} HTTP/1.1\r\nHost: {self.server.authority}\r\n"
                f"Authorization: Bearer {self.server.token}\r\nOrigin: {self.server.origin}\r\n"
                "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n").encode()
        connection.sendall(head + f"{len(body):x}\r\n".encode() + body + b"\r\n0\r\n\r\n")
        reply = b""
        while chunk := connection.recv(65536):
            reply += chunk
        connection.close()
        self.assertTrue(reply.startswith(b"HTTP/1.1 413"), reply[:100])
        self.assertEqual(self.server.counters(), before)

    def test_first_load_exchanges_the_token_for_a_cookie(self):
        answer = self.server.get(f"/?token={self.server.token}", token=False)
        self.assertEqual(answer.status, 303)
        self.assertEqual(answer.headers["location"], "/")
        cookie = answer.headers["set-cookie"]
        self.assertEqual(cookie, f"tunectl_session={self.server.token}; HttpOnly; SameSite=Strict; Path=/")
        by_cookie = self.server.get("/api/items", token=False,
                                    headers={"Cookie": f"theme=dark; tunectl_session={self.server.token}"})
        self.assertEqual(by_cookie.status, 200)
        self.assertEqual(len(by_cookie.json()["items"]), 128)

    def test_headers_of_every_answer(self):
        answers = [self.server.get("/api/items"), self.server.get("/"), self.server.get("/api/items", token=False),
                   self.server.get(f"/?token={self.server.token}", token=False),
                   self.server.request("OPTIONS", "/api/items", headers={"Access-Control-Request-Method": "POST"},
                                       origin="http://attacker.example")]
        for answer in answers:
            with self.subTest(status=answer.status):
                self.assertTrue(answer.headers["content-security-policy"].startswith("default-src 'none'; script-src 'self'"))
                self.assertEqual(answer.headers["x-content-type-options"], "nosniff")
                self.assertEqual(answer.headers["referrer-policy"], "no-referrer")
                self.assertEqual([h for h in answer.headers if h.startswith("access-control-")], [])


class ListenTest(unittest.TestCase):
    def test_listen_addresses(self):
        cases = [  # --listen, extra options, exit status, what stderr says
            ("0.0.0.0:0", [], 2, "--allow-remote"),
            ("192.168.1.20:8080", [], 2, "--allow-remote"),
            ("localhost:0", [], 2, "not an IPv4 address"),
            ("127.0.0.1", [], 2, "not an IPv4 address"),
            ("127.0.0.1:65536", [], 2, "not an IPv4 address"),
            ("127.0.0.256:80", [], 2, "not an IPv4 address"),
        ]
        for listen, extra, code, says in cases:
            with self.subTest(listen=listen):
                folder = tempfile.mkdtemp(prefix="serve-listen-")
                state = os.path.join(folder, "board.state")
                result = subprocess.run([TUNECTL, "--state", state, "serve", "--listen", listen] + extra,
                                        capture_output=True, text=True, timeout=60)
                self.assertEqual(result.returncode, code, result.stderr)
                self.assertEqual(result.stdout, "")
                self.assertIn(says, result.stderr)
                # Refused before the plug-in or the board: no state file was made.
                self.assertFalse(os.path.exists(state))

    def test_loopback_address_of_its_own(self):
        # Any address of 127.0.0.0/8 is loopback; a stop right after the start ends it at once.
        process = subprocess.Popen([TUNECTL, "serve", "--listen", "127.0.0.2:0"], stdout=subprocess.PIPE,
                                   stderr=subprocess.PIPE, text=True)
        line = process.stdout.readline().strip()
        process.terminate()
        try:
            _, stderr = process.communicate(timeout=60)
        except subprocess.TimeoutExpired:
            process.kill()
            process.communicate()
            self.fail("tunectl serve did not stop at SIGTERM")
        self.assertRegex(line, r"^http://127\.0\.0\.2:\d+/\?token=[0-9a-f]{32}$")
        self.assertEqual(process.returncode, 0, stderr)
        self.assertIn("stopped by SIGTERM", stderr)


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
