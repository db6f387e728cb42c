"""A real `tunectl serve` for the web console's tests: started on a free loopback
port with a state file of its own, its first output line read for the address and
token, requests sent with exactly the headers a test chooses, and stopped with
SIGTERM (its exit status and stderr kept)."""
import hashlib
import http.client
import json
import os
import shutil
import signal
import subprocess
import tempfile
import time


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers  # lower-case names
        self.body = body

    def json(self):
        return json.loads(self.body)

    def __repr__(self):
        return f"<{self.status} {self.body[:200]!r}>"


class Server:
    def __init__(self, tunectl, args=(), state=True, folder=None, env=None):
        self.tunectl = tunectl if isinstance(tunectl, list) else [tunectl]
        self.folder = folder or tempfile.mkdtemp(prefix="serve-test-")
        self.state = os.path.join(self.folder, "board.state") if state else None
        self.args = list(args)
        self.env = env
        self.process = None
        self.stderr_text = ""

    def start(self, timeout=60):
        command = list(self.tunectl)
        if self.state:
            command += ["--state", self.state]
        command += self.args + ["serve"]
        self.stderr_file = open(os.path.join(self.folder, "stderr.txt"), "w+")
        self.process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=self.stderr_file, text=True,
                                        env=self.env)
        line = self.process.stdout.readline().strip()
        if not line.startswith("http://"):
            self.stop()
            raise RuntimeError(f"tunectl serve printed {line!r} first; stderr: {self.stderr_text}")
        self.url = line
        address = line[len("http://"):].split("/")[0]
        self.authority = address
        self.host, port = address.rsplit(":", 1)
        self.port = int(port)
        self.token = line.split("token=", 1)[1]
        self.origin = "http://" + address
        return self

    def request(self, method, path, body=None, headers=None, token=True, origin=True, host=None, timeout=120):
        """Sends one request; `token` True sends the bearer token, a text sends that one, False none.
        `origin` likewise for writes. `host` replaces the Host header."""
        connection = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        connection.putrequest(method, path, skip_host=True, skip_accept_encoding=True)
        connection.putheader("Host", host or self.authority)
        if token:
            connection.putheader("Authorization", "Bearer " + (self.token if token is True else token))
        if origin and method != "GET":
            connection.putheader("Origin", self.origin if origin is True else origin)
        if isinstance(body, (dict, list)):
            body = json.dumps(body).encode()
        elif isinstance(body, str):
            body = body.encode()
        for name, value in (headers or {}).items():
            connection.putheader(name, value)
        if body is not None and not any(k.lower() == "content-length" for k in (headers or {})):
            connection.putheader("Content-Length", str(len(body)))
        connection.endheaders()
        if body is not None:
            try:
                connection.send(body)
            except (BrokenPipeError, ConnectionResetError):
                pass  # the server answered before the whole body went out
        response = connection.getresponse()
        answer = Answer(response.status, {k.lower(): v for k, v in response.getheaders()}, response.read())
        connection.close()
        return answer

    def get(self, path, **kw):
        return self.request("GET", path, **kw)

    def post(self, path, body=None, **kw):
        return self.request("POST", path, body=body, **kw)

    def events(self, method, path, body=None, count=None, timeout=300, on_event=None):
        """The server-sent events of a stream as (name, data) pairs, up to `count` or its end;
        `on_event(name, data)` is called as each arrives."""
        connection = http.client.HTTPConnection(self.host, self.port, timeout=timeout)
        headers = {"Host": self.authority, "Authorization": "Bearer " + self.token, "Accept": "text/event-stream"}
        data = None
        if body is not None:
            data = json.dumps(body).encode()
            headers["Origin"] = self.origin
            headers["Content-Type"] = "application/json"
        connection.request(method, path, body=data, headers=headers)
        response = connection.getresponse()
        if response.status != 200:
            raise AssertionError(f"{path} answered {response.status}: {response.read()[:300]!r}")
        out, name, lines = [], None, []
        while count is None or len(out) < count:
            line = response.fp.readline()
            if not line:
                break
            line = line.decode().rstrip("\n")
            if line.startswith("event: "):
                name = line[7:]
            elif line.startswith("data: "):
                lines.append(line[6:])
            elif line == "" and name is not None:
                out.append((name, json.loads("\n".join(lines))))
                if on_event:
                    on_event(*out[-1])
                name, lines = None, []
        connection.close()
        return out

    def counters(self):
        """What the board did since the server started: its counters and board time."""
        stats = self.get("/api/stats").json()
        return stats["total"]["counters"], stats["total"]["boardTimeUs"]

    def state_digest(self):
        if not self.state or not os.path.exists(self.state):
            return None
        with open(self.state, "rb") as f:
            return hashlib.sha256(f.read()).hexdigest()

    def stop(self, sig=signal.SIGTERM, timeout=60):
        if self.process is None:
            return None
        if self.process.poll() is None:
            self.process.send_signal(sig)
        try:
            code = self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.process.kill()
            code = self.process.wait()
        self.stderr_file.seek(0)
        self.stderr_text = self.stderr_file.read()
        self.stderr_file.close()
        self.process.stdout.close()
        self.process = None
        return code

    def remove(self):
        shutil.rmtree(self.folder, ignore_errors=True)


def run_tool(command, *args, check=True):
    result = subprocess.run(list(command if isinstance(command, list) else [command]) + list(args),
                            capture_output=True, text=True, timeout=300)
    if check and result.returncode not in (0, 1):
        raise AssertionError(f"{command} {args}: exit {result.returncode}: {result.stderr}")
    return result


def wait_for(predicate, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.05)
    return predicate()
