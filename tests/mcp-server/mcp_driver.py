#!/usr/bin/env python3
"""Drives the built wrenfold-mcp with what real clients never send, and plays the app on its
socket where the app itself cannot be made to misbehave.

    mcp_driver.py fuzz PROGRAM [--no-memory-limit]
    mcp_driver.py link PROGRAM
    mcp_driver.py launch PROGRAM
    mcp_driver.py gone PROGRAM
    mcp_driver.py linking PROGRAM
    mcp_driver.py catalogue PROGRAM      (the tools/list answer, checked with jsonschema)

Each prints what it checked and exits 0 when everything held, 1 with the failures otherwise.
The program is always run as a copy in a fresh temporary folder with its own run-time folder,
so that it never finds (or starts) an app that is not the test's own.
"""

import json
import os
import random
import shutil
import signal
import socket
import stat
import subprocess
import sys
import tempfile
import threading
import time

DEADLINE = 60.0  # seconds; generous, for a loaded machine
FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what, flush=True)
    return condition


def strict_loads(text, strict=True):
    def refuse(name):
        raise ValueError("not JSON: " + name)
    return json.loads(text, parse_constant=refuse, strict=strict)


class Sandbox:
    """A temporary folder with a private run-time folder and a copy of the program."""

    def __init__(self, program, where="plain/a/b/c"):
        self.root = tempfile.mkdtemp(prefix="wf-mcp-")
        self.run = os.path.join(self.root, "run")
        os.makedirs(self.run, mode=0o700)
        self.program = self.install(program, where)
        self.env = dict(os.environ)
        self.env["XDG_RUNTIME_DIR"] = self.run
        self.env["XDG_CACHE_HOME"] = os.path.join(self.root, "cache")
        self.children = []

    def install(self, program, where):
        folder = os.path.join(self.root, where)
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(folder, "wrenfold-mcp")
        shutil.copy(program, target)
        os.chmod(target, 0o755)
        return target

    def socket_path(self):
        return os.path.join(self.run, "wrenfold", "cowork.sock")

    def start(self, program=None, stdout=subprocess.PIPE):
        process = subprocess.Popen([program or self.program], stdin=subprocess.PIPE, stdout=stdout,
                                   stderr=subprocess.DEVNULL, env=self.env)
        self.children.append(process)
        return process

    def close(self):
        for process in self.children:
            if process.poll() is None:
                process.kill()
                process.wait()
        shutil.rmtree(self.root, ignore_errors=True)


class Server:
    """One running program: lines in, replies out, read on a thread."""

    def __init__(self, sandbox, program=None):
        self.process = sandbox.start(program)
        self.lines = []
        self.cond = threading.Condition()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        for line in self.process.stdout:
            with self.cond:
                self.lines.append(line)
                self.cond.notify_all()
        with self.cond:
            self.lines.append(None)
            self.cond.notify_all()

    def send(self, data):
        self.process.stdin.write(data)
        self.process.stdin.flush()

    def wait_lines(self, count):
        with self.cond:
            self.cond.wait_for(lambda: len(self.lines) >= count or None in self.lines, DEADLINE)
            return [line for line in self.lines if line is not None]

    def call(self, message):
        before = len([line for line in self.lines if line is not None])
        self.send((json.dumps(message) + "\n").encode())
        lines = self.wait_lines(before + 1)
        if len(lines) <= before:
            return None
        return json.loads(lines[before])

    def call_tool(self, ident, name, arguments=None):
        reply = self.call({"jsonrpc": "2.0", "id": ident, "method": "tools/call",
                           "params": {"name": name, "arguments": arguments or {}}})
        return (reply or {}).get("result", {})

    def end(self):
        self.process.stdin.close()
        try:
            return self.process.wait(DEADLINE)
        except subprocess.TimeoutExpired:
            return None


def text_of(result):
    content = result.get("content") or [{}]
    return content[0].get("text")


NOT_ANSWERING = ('Wrenfold is not answering. Open Wrenfold, go to Settings, Dev Tools and turn on '
                 '"Let Claude use Wrenfold", then try again.')
STOPPED = "Wrenfold stopped answering during that; check before trying again."


def check_tool_result_shape(result, where):
    check(isinstance(result, dict), where + ": a tool result is an object")
    content = result.get("content")
    check(isinstance(content, list) and len(content) == 1, where + ": content holds one item")
    if isinstance(content, list):
        for item in content:
            check(isinstance(item, dict) and item.get("type") == "text" and isinstance(item.get("text"), str),
                  where + ": content items are texts")
    check(isinstance(result.get("isError"), bool), where + ": isError is a Boolean")
    if "structuredContent" in result:
        check(isinstance(result["structuredContent"], dict), where + ": structuredContent is an object")


def check_reply_shape(reply, request):
    """The shape of one answer, knowing the request it answers (None for a parse error)."""
    where = "reply to " + repr(request)[:80]
    check(isinstance(reply, dict) and reply.get("jsonrpc") == "2.0", where + ": a JSON-RPC 2.0 object")
    if not isinstance(reply, dict):
        return
    check(("result" in reply) != ("error" in reply), where + ": exactly one of result and error")
    if "error" in reply:
        error = reply["error"]
        check(isinstance(error, dict) and isinstance(error.get("code"), int) and isinstance(error.get("message"), str),
              where + ": an error has a code and a message")
        return
    method = request.get("method") if isinstance(request, dict) else None
    result = reply["result"]
    if method == "initialize":
        check(result.get("serverInfo", {}).get("name") == "wrenfold"
              and result.get("serverInfo", {}).get("title") == "Wrenfold"
              and isinstance(result.get("serverInfo", {}).get("version"), str), where + ": serverInfo")
        check(result.get("capabilities") == {"tools": {"listChanged": False}}, where + ": capabilities")
    elif method == "tools/call":
        check_tool_result_shape(result, where)
    elif method == "tools/list":
        check(isinstance(result.get("tools"), list) and len(result["tools"]) == 46, where + ": 46 tools")


# ---------------------------------------------------------------------------------------------
# The reader and the dispatch, against every kind of line

VALID = [
    {"jsonrpc": "2.0", "id": 1, "method": "initialize", "params": {"protocolVersion": "2025-06-18"}},
    {"jsonrpc": "2.0", "id": "s", "method": "ping"},
    {"jsonrpc": "2.0", "id": 2, "method": "tools/list"},
    {"jsonrpc": "2.0", "id": 3, "method": "tools/call", "params": {"name": "list_folder", "arguments": {"path": "/tmp"}}},
    {"jsonrpc": "2.0", "id": 4, "method": "tools/call", "params": {"name": "nope"}},
    {"jsonrpc": "2.0", "method": "notifications/initialized"},
]


def expected_of(line):
    """What the program must answer to one line: None (nothing), "parse", "lenient" (JSON this
    reader refuses but Qt's reader may take: an unknown escape), or the request. Control
    characters inside strings are taken by both."""
    text = line[:-1] if line.endswith(b"\r") else line
    if text == b"":
        return None
    if len(text) > 4 * 1024 * 1024:
        return "parse"
    try:
        message = strict_loads(text.decode("utf-8", errors="replace"), strict=False)
    except (ValueError, RecursionError):
        return "lenient" if b"\\" in text else "parse"
    if not isinstance(message, dict):
        return "parse"
    if message.get("id") is None:
        return None
    if not isinstance(message.get("method"), str) and ("result" in message or "error" in message):
        return None
    return message


def table():
    big = b'{"jsonrpc":"2.0","id":90,"method":"ping","params":{"pad":"' + b"x" * (5 * 1024 * 1024) + b'"}}'
    rows = [
        (b'{"jsonrpc":"2.0","id":1,"method":"ping"', "cut short"),
        (b'{"jsonrpc":"2.0","id":1,"method":"ping"} trailing', "trailing garbage"),
        (b'{"jsonrpc":"2.0","id":1,\x00"method":"ping"}', "a NUL byte"),
        (b'{"jsonrpc":"2.0","id":"\xff\xfe","method":"ping"}', "invalid UTF-8 in a string"),
        (b'{"jsonrpc":"2.0","id":"\\ud800","method":"ping"}', "a lone surrogate"),
        (b'{"jsonrpc":"2.0","id":5,"method":5}', "method 5"),
        (b'{"jsonrpc":"2.0","id":6,"method":"initialize","params":"x"}', "params a string"),
        (b'{"jsonrpc":"2.0","id":{},"method":"ping"}', "id {}"),
        (b'{"jsonrpc":"2.0","id":[],"method":"ping"}', "id []"),
        (b'{"jsonrpc":"2.0","id":true,"method":"ping"}', "id true"),
        (b'{"jsonrpc":"2.0","id":1.5,"method":"ping"}', "id 1.5"),
        (b'{"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":7}}', "name 7"),
        (b'{"jsonrpc":"2.0","id":8,"method":"tools/call","params":{"name":"nope","arguments":[]}}', "arguments []"),
        (b'{"jsonrpc":"2.0","id":9,"method":"resources/list"}', "an unknown method"),
        (b'[]', "an empty batch"),
        (b'[{"jsonrpc":"2.0","id":10,"method":"ping"}]', "a batch of one"),
        (b'[1,2]', "a batch of numbers"),
        (b'"text"', "a string"),
        (b'{"jsonrpc":"2.0","method":"ping"}', "a notification"),
        (b'{"jsonrpc":"2.0","id":null,"method":"tools/call","params":{"name":"trash"}}', "a call with id null"),
        (b'{"jsonrpc":"2.0","id":11,"method":"ping"}\r', "CRLF"),
        (b'', "a blank line"),
        (b'   ', "spaces"),
        (b'{}', "an empty object"),
        (b'{"jsonrpc":"2.0","id":12}', "an id without method"),
        (b'{"jsonrpc":"2.0","id":13,"result":{}}', "an answer sent to us"),
        (big, "a 5 MiB line"),
    ]
    return rows


def mutations(count, seed=2026):
    generator = random.Random(seed)
    sources = [json.dumps(message).encode() for message in VALID]
    alphabet = b'{}[]",:\\0123456789abcdeflnrstu \x00\xff\xc3\r'
    for _ in range(count):
        line = bytearray(generator.choice(sources))
        for _ in range(generator.randint(1, 4)):
            kind = generator.randrange(5)
            position = generator.randrange(len(line) + 1)
            if kind == 0 and line:
                del line[min(position, len(line) - 1)]
            elif kind == 1:
                line.insert(position, generator.choice(alphabet))
            elif kind == 2 and line:
                line[min(position, len(line) - 1)] = generator.choice(alphabet)
            elif kind == 3:
                line = line[:position]
            else:
                line += line[position:position + generator.randint(1, 8)]
        yield bytes(line).replace(b"\n", b" ")


def run_lines(sandbox, lines, memory_limit):
    """Feeds the lines, each followed by a sentinel ping; checks replies line by line."""
    process = sandbox.start()
    out = []

    def feed():
        try:
            for index, line in enumerate(lines):
                process.stdin.write(line + b"\n" + b'{"jsonrpc":"2.0","id":"sentinel-%d","method":"ping"}\n' % index)
            process.stdin.close()
        except BrokenPipeError:
            pass

    writer = threading.Thread(target=feed, daemon=True)
    writer.start()
    for raw in process.stdout:
        out.append(raw)
    writer.join(DEADLINE)
    _, status, usage = os.wait4(process.pid, 0)
    process.returncode = os.waitstatus_to_exitcode(status)
    check(process.returncode == 0, "the program ends with status 0 at the end of input (got %s)" % process.returncode)
    if memory_limit:
        check(usage.ru_maxrss < 64 * 1024, "peak memory %d KiB stays under 64 MiB" % usage.ru_maxrss)
    replies = []
    for raw in out:
        check(raw.endswith(b"\n"), "every output line ends in a line feed")
        try:
            reply = strict_loads(raw.decode("utf-8"))
        except (ValueError, UnicodeDecodeError):
            check(False, "output line is JSON: %r" % raw[:120])
            continue
        check(isinstance(reply, dict) and reply.get("jsonrpc") == "2.0", "an object with jsonrpc 2.0: %r" % raw[:120])
        replies.append(reply)
    position = 0
    for index, line in enumerate(lines):
        answered = []
        while position < len(replies) and replies[position].get("id") != "sentinel-%d" % index:
            answered.append(replies[position])
            position += 1
        if not check(position < len(replies), "the sentinel after line %d came back" % index):
            return
        position += 1
        expected = expected_of(line)
        where = "line %d %r" % (index, line[:80])
        if expected is None:
            check(answered == [], where + ": no answer")
        elif expected == "lenient":
            check(len(answered) <= 1, where + ": at most one answer, got %d" % len(answered))
        elif expected == "parse":
            if check(len(answered) == 1, where + ": one parse error, got %d" % len(answered)):
                check(answered[0].get("id") is None and answered[0].get("error", {}).get("code") == -32700,
                      where + ": a parse error with id null: %r" % answered[0])
        else:
            if check(len(answered) == 1, where + ": exactly one reply, got %d" % len(answered)):
                check(answered[0].get("id") == expected.get("id"), where + ": the reply keeps the id")
                check_reply_shape(answered[0], expected)


def fuzz(program, memory_limit=True):
    sandbox = Sandbox(program)
    try:
        rows = table()
        run_lines(sandbox, [line for line, _ in rows], memory_limit)
        big = next(line for line, name in rows if name == "a 5 MiB line")
        # The 5 MiB line's own answer says why.
        server = Server(sandbox)
        server.send(big + b"\n")
        lines = server.wait_lines(1)
        if check(len(lines) == 1, "the long line is answered"):
            reply = json.loads(lines[0])
            check(reply == {"jsonrpc": "2.0", "id": None,
                            "error": {"code": -32700, "message": "Parse error", "data": "The line is longer than 4 MiB."}},
                  "the long line's answer: %r" % reply)
        check(server.end() == 0, "ends with 0")
        # A last line without a line feed counts.
        server = Server(sandbox)
        server.send(b'{"jsonrpc":"2.0","id":"last","method":"ping"}')
        server.process.stdin.close()
        lines = server.wait_lines(1)
        check(len(lines) == 1 and json.loads(lines[0]).get("id") == "last", "the last line without a line feed is answered")
        run_lines(sandbox, list(mutations(10000)), memory_limit)
        print("fuzz: %d table rows and 10000 mutations" % len(rows))
    finally:
        sandbox.close()


# ---------------------------------------------------------------------------------------------
# The app's side played by this script

class FakeApp:
    """Listens on the sandbox's socket; each connection runs `behaviour(connection, app)`."""

    def __init__(self, path, behaviour):
        os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
        if os.path.exists(path):
            os.unlink(path)
        self.listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        self.listener.bind(path)
        self.listener.listen(8)
        self.behaviour = behaviour
        self.requests = []
        self.connections = 0
        self.cond = threading.Condition()
        self.events = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            with self.cond:
                self.connections += 1
            threading.Thread(target=self._serve, args=(connection,), daemon=True).start()

    def _serve(self, connection):
        reader = connection.makefile("rb")
        try:
            self.behaviour(connection, reader, self)
        except OSError:
            pass
        finally:
            reader.close()
            connection.close()

    def read_request(self, reader):
        line = reader.readline()
        if not line:
            return None
        request = json.loads(line)
        with self.cond:
            self.requests.append(request)
            self.cond.notify_all()
        return request

    def note(self, event):
        with self.cond:
            self.events.append(event)
            self.cond.notify_all()

    def wait(self, predicate):
        with self.cond:
            return self.cond.wait_for(lambda: predicate(self), DEADLINE)

    def close(self):
        self.listener.close()


def reply_line(request, result):
    return (json.dumps({"id": request["id"], "ok": True, "result": result}) + "\n").encode()


def link(program):
    """The link's table: framing, reconnection, and what is never sent twice."""

    def split(connection, reader, app):
        while (request := app.read_request(reader)) is not None:
            line = reply_line(request, {"tool": request["tool"], "split": True})
            connection.sendall(line[:7])
            time.sleep(0.05)  # lets the two halves arrive apart; the test holds either way
            connection.sendall(line[7:])

    def two_in_one(connection, reader, app):
        first = app.read_request(reader)
        connection.sendall(reply_line(first, {"n": 1}) + reply_line({"id": "early"}, {"n": 2}))
        app.read_request(reader)  # answered already by the second line
        third = app.read_request(reader)
        connection.sendall(reply_line(third, {"n": 3}))
        app.read_request(reader)

    def close_after_reply(connection, reader, app):
        request = app.read_request(reader)
        connection.sendall(reply_line(request, {"connection": app.connections}))
        connection.shutdown(socket.SHUT_RDWR)
        connection.close()
        app.note("closed")

    def close_without_reply(connection, reader, app):
        if app.connections == 1:
            app.read_request(reader)
            return
        request = app.read_request(reader)
        connection.sendall(reply_line(request, {"again": True}))
        app.read_request(reader)

    def bad_line(payload):
        def behaviour(connection, reader, app):
            if app.connections == 1:
                app.read_request(reader)
                connection.sendall(payload)
                app.read_request(reader)
                return
            request = app.read_request(reader)
            connection.sendall(reply_line(request, {"fine": True}))
            app.read_request(reader)
        return behaviour

    cases = [
        ("a reply split over two reads", split),
        ("two replies in one read", two_in_one),
        ("the app closes after one reply", close_after_reply),
        ("the app reads a request and closes", close_without_reply),
        ("an empty reply line", bad_line(b"\n")),
        ("a reply that is not an object", bad_line(b"[1,2]\n")),
    ]
    for name, behaviour in cases:
        sandbox = Sandbox(program)
        app = FakeApp(sandbox.socket_path(), behaviour)
        server = Server(sandbox)
        try:
            if name == "a reply split over two reads":
                first = server.call_tool(1, "list_shelf")
                second = server.call_tool(2, "list_favorites")
                check(first.get("structuredContent") == {"tool": "list_shelf", "split": True}, name + ": first %r" % first)
                check(second.get("structuredContent") == {"tool": "list_favorites", "split": True}, name + ": second %r" % second)
            elif name == "two replies in one read":
                first = server.call_tool(1, "list_shelf")
                second = server.call_tool(2, "list_shelf")
                third = server.call_tool(3, "list_shelf")
                check([first.get("structuredContent"), second.get("structuredContent"), third.get("structuredContent")]
                      == [{"n": 1}, {"n": 2}, {"n": 3}], name + ": the second reply waited for the next call")
            elif name == "the app closes after one reply":
                first = server.call_tool(1, "list_shelf")
                check(first.get("structuredContent") == {"connection": 1}, name + ": first %r" % first)
                check(app.wait(lambda a: "closed" in a.events), name + ": the app closed")
                second = server.call_tool(2, "move", {"paths": ["/tmp/x"], "destination": "/tmp/y"})
                check(second.get("isError") is False and second.get("structuredContent") == {"connection": 2},
                      name + ": the call went on a new connection: %r" % second)
                moves = [r for r in app.requests if r["tool"] == "move"]
                check(len(moves) == 1, name + ": the move was sent once, not %d times" % len(moves))
                check(len({r["id"] for r in app.requests}) == len(app.requests), name + ": every attempt has its own id")
            elif name == "the app reads a request and closes":
                first = server.call_tool(1, "trash", {"paths": ["/tmp/x"]})
                check(first.get("isError") is True and text_of(first) == STOPPED, name + ": %r" % first)
                check(len([r for r in app.requests if r["tool"] == "trash"]) == 1, name + ": the trash went once")
                again = server.call_tool(2, "list_shelf")
                check(again.get("structuredContent") == {"again": True}, name + ": the next call reconnects: %r" % again)
                check(len([r for r in app.requests if r["tool"] == "trash"]) == 1, name + ": and the trash is not sent again")
            else:
                first = server.call_tool(1, "copy", {"paths": ["/tmp/x"], "destination": "/tmp/y"})
                check(first.get("isError") is True and text_of(first) == STOPPED, name + ": %r" % first)
                check(len([r for r in app.requests if r["tool"] == "copy"]) == 1, name + ": the copy went once")
                again = server.call_tool(2, "list_shelf")
                check(again.get("structuredContent") == {"fine": True}, name + ": the next call reconnects: %r" % again)
            for request in app.requests:
                ident = request.get("id", "")
                check(len(ident) == 36 and ident == ident.upper() and ident.count("-") == 4,
                      name + ": an upper-case UUID id: %r" % ident)
                check(isinstance(request.get("arguments"), dict) and isinstance(request.get("tool"), str),
                      name + ": a request with its tool and arguments")
            check(server.end() == 0, name + ": ends with 0")
        finally:
            app.close()
            sandbox.close()
        print("link:", name)


# ---------------------------------------------------------------------------------------------
# Starting the app

FAKE_APP = r'''#!/usr/bin/env python3
# Records how it was started, then serves the connector socket as the app would.
import json, os, socket, sys
fds = {}
for name in os.listdir("/proc/self/fd"):
    try:
        fds[name] = os.readlink("/proc/self/fd/" + name)
    except OSError:
        pass
status = dict(line.split(":\t", 1) for line in open("/proc/self/status").read().splitlines() if ":\t" in line)
record = {"argv": sys.argv[1:], "pid": os.getpid(), "sid": os.getsid(0), "fds": fds,
          "stdio": [os.readlink("/proc/self/fd/%d" % n) for n in range(3)],
          "blocked": int(status["SigBlk"], 16), "ignored": int(status["SigIgn"], 16)}
folder = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
with open(os.path.join(folder, "starts.jsonl"), "a") as out:
    out.write(json.dumps(record) + "\n")
if os.path.exists(os.path.join(folder, "fail-to-start")):
    sys.exit(0)
path = os.path.join(os.environ["XDG_RUNTIME_DIR"], "wrenfold", "cowork.sock")
os.makedirs(os.path.dirname(path), mode=0o700, exist_ok=True)
listener = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
listener.bind(path)
listener.listen(4)
listener.settimeout(120)
try:
    while True:
        connection, _ = listener.accept()
        reader = connection.makefile("rb")
        for line in reader:
            request = json.loads(line)
            connection.sendall((json.dumps({"id": request["id"], "ok": True, "result": {"started": True}}) + "\n").encode())
        connection.close()
except socket.timeout:
    pass
'''


def install_tree(program, sandbox, failing=False):
    """T/libexec/wrenfold/wrenfold-mcp and a fake T/bin/wrenfold in the sandbox."""
    tree = os.path.join(sandbox.root, "T")
    mcp = sandbox.install(program, "T/libexec/wrenfold")
    os.makedirs(os.path.join(tree, "bin"))
    fake = os.path.join(tree, "bin", "wrenfold")
    with open(fake, "w") as out:
        out.write(FAKE_APP)
    os.chmod(fake, 0o755)
    if failing:
        open(os.path.join(tree, "fail-to-start"), "w").close()
    return tree, mcp


def starts(tree):
    path = os.path.join(tree, "starts.jsonl")
    if not os.path.exists(path):
        return []
    with open(path) as lines:
        return [json.loads(line) for line in lines]


def stop_started(tree):
    for record in starts(tree):
        try:
            os.kill(record["pid"], 9)
        except ProcessLookupError:
            pass


def launch(program):
    # The start itself: arguments, descriptors and session.
    sandbox = Sandbox(program)
    tree, mcp = install_tree(program, sandbox)
    try:
        server = Server(sandbox, mcp)
        result = server.call_tool(1, "list_shelf")
        check(result.get("structuredContent") == {"started": True}, "the started app answered: %r" % result)
        records = starts(tree)
        if check(len(records) == 1, "the app was started once, not %d times" % len(records)):
            record = records[0]
            check(record["argv"] == ["--background"], "it is given --background: %r" % record["argv"])
            check(record["stdio"] == ["/dev/null"] * 3, "0 to 2 are /dev/null: %r" % record["stdio"])
            check(record["sid"] == record["pid"], "it leads a new session")
            check(record["blocked"] == 0, "it starts with no signal blocked")
            # wrenfold-mcp ignores SIGPIPE and SIGCHLD; the app must not (python itself
            # ignores SIGPIPE and SIGXFSZ, so those bits say nothing here).
            for number, name in ((signal.SIGCHLD, "SIGCHLD"), (signal.SIGHUP, "SIGHUP"), (signal.SIGTERM, "SIGTERM"),
                                 (signal.SIGINT, "SIGINT")):
                check(not record["ignored"] & (1 << (number - 1)), "it does not inherit an ignored %s" % name)
            others = {fd: target for fd, target in record["fds"].items()
                      if fd not in ("0", "1", "2") and not target.startswith("/proc/")}
            check(others == {}, "it holds no other descriptor: %r" % others)
        again = server.call_tool(2, "list_shelf")
        check(again.get("structuredContent") == {"started": True}, "the connection is kept")
        check(len(starts(tree)) == 1, "one start")
        check(server.end() == 0, "ends with 0")
    finally:
        stop_started(tree)
        sandbox.close()
    print("launch: the start")

    # Through a link from elsewhere.
    sandbox = Sandbox(program)
    tree, mcp = install_tree(program, sandbox)
    try:
        linked = os.path.join(sandbox.root, "elsewhere", "bin", "wrenfold-mcp")
        os.makedirs(os.path.dirname(linked))
        os.symlink(mcp, linked)
        server = Server(sandbox, linked)
        result = server.call_tool(1, "list_shelf")
        check(result.get("structuredContent") == {"started": True}, "started through a link, it finds the app: %r" % result)
        check(len(starts(tree)) == 1, "through a link: one start")
        server.end()
    finally:
        stop_started(tree)
        sandbox.close()
    print("launch: through a link")

    # A start that never answers is not tried again.
    sandbox = Sandbox(program)
    tree, mcp = install_tree(program, sandbox, failing=True)
    try:
        server = Server(sandbox, mcp)
        first = server.call_tool(1, "list_shelf")
        check(first.get("isError") is True and text_of(first) == NOT_ANSWERING, "a failed start: %r" % first)
        second = server.call_tool(2, "list_shelf")
        check(second.get("isError") is True and text_of(second) == NOT_ANSWERING, "the next call: %r" % second)
        check(len(starts(tree)) == 1, "a second call after a failed start does not start it again (%d)" % len(starts(tree)))
        server.end()
    finally:
        sandbox.close()
    print("launch: a failed start")

    # A copy in a plain folder starts nothing.
    sandbox = Sandbox(program)
    tree = os.path.join(sandbox.root, "T")
    try:
        server = Server(sandbox)
        result = server.call_tool(1, "list_shelf")
        check(result.get("isError") is True and text_of(result) == NOT_ANSWERING, "a plain copy: %r" % result)
        check(starts(tree) == [], "a plain copy starts nothing")
        server.end()
    finally:
        sandbox.close()
    print("launch: a plain copy")

    # A run-time folder whose socket path cannot fit an address never connects, even to a
    # listener that a link there reaches.
    sandbox = Sandbox(program)
    try:
        long_run = os.path.join(sandbox.root, "r")
        long_run += "x" * (110 - len(long_run))
        os.makedirs(os.path.join(long_run, "wrenfold"), mode=0o700)
        os.chmod(long_run, 0o700)
        short = os.path.join(sandbox.root, "s.sock")
        app = FakeApp(short, lambda connection, reader, app: connection.sendall(reply_line(app.read_request(reader), {})))
        os.symlink(short, os.path.join(long_run, "wrenfold", "cowork.sock"))
        sandbox.env["XDG_RUNTIME_DIR"] = long_run
        check(len(long_run) == 110, "the run-time folder is 110 bytes")
        server = Server(sandbox)
        result = server.call_tool(1, "list_shelf")
        check(result.get("isError") is True and text_of(result) == NOT_ANSWERING, "a long socket path: %r" % result)
        check(app.connections == 0, "nothing connected")
        server.end()
        app.close()
    finally:
        sandbox.close()
    print("launch: a long socket path")


def gone(program):
    """The assistant goes away while a tool is slow: the program ends with status 1."""
    sandbox = Sandbox(program)

    def slow(connection, reader, app):
        app.read_request(reader)
        app.wait(lambda a: "done" in a.events)

    app = FakeApp(sandbox.socket_path(), slow)
    try:
        process = sandbox.start()
        process.stdin.write(b'{"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"list_shelf"}}\n')
        process.stdin.flush()
        check(app.wait(lambda a: len(a.requests) == 1), "the call reached the app")
        closed = time.monotonic()
        process.stdout.close()
        try:
            status = process.wait(DEADLINE)
        except subprocess.TimeoutExpired:
            status = None
        elapsed = time.monotonic() - closed
        check(status == 1, "the program ends with status 1 (got %r)" % status)
        print("gone: ended %.3f s after its output closed" % elapsed)
        app.note("done")
    finally:
        app.close()
        sandbox.close()


def linking(program):
    output = subprocess.run(["readelf", "-d", program], capture_output=True, text=True, check=True).stdout
    needed = [line.split("[")[1].split("]")[0] for line in output.splitlines() if "(NEEDED)" in line]
    check(any(name.startswith("libQt6Core") for name in needed), "links QtCore: %r" % needed)
    for name in ("libQt6Gui", "libQt6Widgets", "libQt6DBus", "libQt6Network", "libssl", "libsqlite3", "libarchive"):
        check(not any(entry.startswith(name) for entry in needed), "does not link %s: %r" % (name, needed))
    print("linking:", " ".join(needed))


# ---------------------------------------------------------------------------------------------
# The catalogue under a real JSON Schema checker

VALID_ARGUMENTS = {
    "get_current_view": {},
    "list_folder": {"path": "~/Documents", "include_hidden": True, "limit": 2000},
    "get_info": {"paths": ["/tmp/a.txt"]},
    "list_workspaces": {},
    "list_shelf": {},
    "list_favorites": {},
    "open_folder": {"path": "/tmp", "where": "new_tab"},
    "reveal": {"path": "/tmp/a.txt"},
    "select": {"paths": ["/tmp/a.txt", "/tmp/b.txt"]},
    "set_view": {"mode": "columns", "sort_by": "dateAdded", "ascending": False},
    "open_workspace": {"name": "Project"},
    "create_workspace": {"name": "Project", "tabs": ["/tmp", "sftp://me@host:22/srv"], "panes": ["/var"],
                         "favorites": ["/tmp"], "servers": ["Host"], "color": "teal", "view_mode": "list", "open": False},
    "update_workspace": {"workspace": "Project", "rename": "P2", "add_tabs": ["/tmp"], "remove_tabs": ["/var"],
                         "panes": [], "favorites": [], "add_favorites": ["/tmp"], "servers": [], "add_servers": ["Host"],
                         "color": "none", "view_mode": "gallery"},
    "move": {"paths": ["/tmp/a"], "destination": "/tmp/b"},
    "copy": {"paths": ["/tmp/a"], "destination": "/tmp/b"},
    "rename": {"path": "/tmp/a.txt", "new_name": "b.txt"},
    "create_folder": {"name": "New", "parent": "/tmp", "items": ["/tmp/a"]},
    "duplicate": {"paths": ["/tmp/a"]},
    "set_tags": {"paths": ["/tmp/a"], "add": ["Red"], "remove": [], "set": ["Blue"]},
    "compress": {"paths": ["/tmp/a"], "format": "tar.xz"},
    "extract": {"path": "/tmp/a.zip"},
    "add_to_shelf": {"paths": ["/tmp/a"]},
    "clear_shelf": {},
    "add_favorite": {"path": "/tmp"},
    "undo": {},
    "create_file": {"folder": "/tmp", "name": "notes.md", "text": "# Notes\n"},
    "list_shared_links": {},
    "get_shared_link": {"id": "abc"},
    "create_shared_link": {"paths": ["/tmp/a"], "expires": "7d"},
    "list_clouds": {},
    "download_from_cloud": {"paths": ["/tmp/a"]},
    "remove_cloud_download": {"paths": ["/tmp/a"]},
    "list_rules": {"folder": "/tmp"},
    "preview_rules": {"folder": "/tmp"},
    "run_rules": {},
    "create_rule": {"folder": "/tmp", "conditions": [{"type": "older_than_days", "value": 30, "date": "modified"},
                                                      {"type": "kind", "value": "images"}],
                    "action": {"type": "move_to_subfolder", "name": "Archive"}, "include_subfolders": True},
    "set_rule_enabled": {"id": "r1", "enabled": False},
    "list_servers": {},
    "connect_server": {"server": "Host"},
    "list_server_folder": {"url": "sftp://me@host:22/srv", "limit": 1},
    "upload": {"paths": ["/tmp/a"], "destination": "sftp://me@host:22/srv"},
    "download": {"urls": ["sftp://me@host:22/srv/a"], "destination": "/tmp"},
    "create_server_folder": {"parent": "sftp://me@host:22/srv", "name": "new"},
    "rename_on_server": {"url": "sftp://me@host:22/srv/a", "new_name": "b"},
    "delete_on_server": {"urls": ["sftp://me@host:22/srv/a"]},
    "trash": {"paths": ["/tmp/a"]},
}

INVALID_ARGUMENTS = [
    ("trash", {"paths": 5}, "paths 5"),
    ("trash", {"paths": []}, "no paths at all"),
    ("get_current_view", {"folder": "/tmp"}, "an unknown argument"),
    ("move", {"paths": ["/tmp/a"]}, "a missing required argument"),
    ("compress", {"paths": ["/tmp/a"], "format": "rar"}, "format rar"),
    ("list_folder", {"limit": 0}, "limit 0"),
    ("create_workspace", {"name": "P", "tabs": ["/a"], "panes": ["1", "2", "3", "4", "5", "6"]}, "six panes"),
    ("create_rule", {"folder": "/tmp", "conditions": [{"value": 1}], "action": {"type": "trash"}}, "a condition without type"),
    ("set_rule_enabled", {"id": "r1", "enabled": "yes"}, "enabled as text"),
]


def catalogue(program):
    try:
        import jsonschema
    except ImportError:
        check(False, "python3's jsonschema is installed (scripts/packages.txt: python3-jsonschema)")
        return
    sandbox = Sandbox(program)
    try:
        server = Server(sandbox)
        reply = server.call({"jsonrpc": "2.0", "id": 1, "method": "tools/list"})
        server.end()
    finally:
        sandbox.close()
    tools = (reply or {}).get("result", {}).get("tools", [])
    check(len(tools) == 46, "tools/list gives 46 tools")
    check(sorted(VALID_ARGUMENTS) == sorted(tool.get("name") for tool in tools), "an example for every tool")
    schemas = {}
    for tool in tools:
        name = tool.get("name")
        schema = tool.get("inputSchema")
        try:
            jsonschema.Draft202012Validator.check_schema(schema)
        except jsonschema.exceptions.SchemaError as error:
            check(False, "%s: a valid schema: %s" % (name, error.message))
            continue
        schemas[name] = jsonschema.Draft202012Validator(schema)
        if name in VALID_ARGUMENTS:
            errors = [error.message for error in schemas[name].iter_errors(VALID_ARGUMENTS[name])]
            check(errors == [], "%s: its example validates: %r" % (name, errors))
    for name, arguments, what in INVALID_ARGUMENTS:
        if name in schemas:
            check(not schemas[name].is_valid(arguments), "%s: %s is refused" % (name, what))
    print("catalogue: %d schemas checked with jsonschema %s" % (len(schemas), getattr(jsonschema, "__version__", "")))


def main():
    if len(sys.argv) < 3:
        print(__doc__)
        return 2
    command, program = sys.argv[1], os.path.abspath(sys.argv[2])
    if command == "fuzz":
        fuzz(program, memory_limit="--no-memory-limit" not in sys.argv)
    elif command == "link":
        link(program)
    elif command == "launch":
        launch(program)
    elif command == "gone":
        gone(program)
    elif command == "linking":
        linking(program)
    elif command == "catalogue":
        catalogue(program)
    else:
        print(__doc__)
        return 2
    if FAILURES:
        print("%d failures" % len(FAILURES))
        return 1
    print("all held")
    return 0


if __name__ == "__main__":
    sys.exit(main())
