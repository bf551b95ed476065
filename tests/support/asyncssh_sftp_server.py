#!/usr/bin/python3
"""A loopback SSH server with SFTP for the SFTP sign-in tests (python3-asyncssh).

Signs in "ann" (and the empty user) with the password "s3cret-pw", by the password method or,
in keyboard-interactive mode, by playing a script of rounds. Serves SFTP rooted in a folder.
Every answer it receives and every stat and realpath request is appended to the record file,
one JSON object a line. Prints "READY" once it listens.

With --odd-files, some paths of the served folder behave as odd servers do:
  /odd       lists crafted entries: unsafe names, a long one, one holding NUL, one without
             permissions, one whose long name is too short to name an owner
  /many      lists --many-entries entries
  /nostat    a folder that refuses stat but lists
  /capped    reads answer at most 10,000 bytes
  /short     the file ends after 10,000 bytes for reads, while stat tells its whole size
  /stall     reads are never answered
  MKDIR      refused unless it asks for mode 0700 (each request's mode is recorded)
  SETSTAT    always refused
"""

import argparse
import asyncio
import json
import sys
import warnings

warnings.filterwarnings("ignore")
import asyncssh  # noqa: E402

PASSWORD = "s3cret-pw"
USERS = ("ann", "")

args = None


def record(event, **fields):
    fields["event"] = event
    with open(args.record, "a", encoding="utf-8") as out:
        out.write(json.dumps(fields) + "\n")


class Server(asyncssh.SSHServer):
    def begin_auth(self, username):
        self.rounds = list(args.rounds)
        self.answers_ok = True
        return True

    def password_auth_supported(self):
        return args.mode == "password"

    def validate_password(self, username, password):
        record("password", user=username, answered=password == PASSWORD)
        ok = username in USERS and password == PASSWORD
        if ok:
            record("signed-in", user=username)
        return ok

    def kbdint_auth_supported(self):
        return args.mode == "kbdint"

    def next_challenge(self, username):
        if not self.rounds:
            if self.answers_ok and username in USERS:
                record("signed-in", user=username)
                return True
            return False
        prompts = [(text, echo) for text, echo in self.rounds.pop(0)]
        return ("", "", "", prompts)

    def get_kbdint_challenge(self, username, lang, submethods):
        self.asked = []
        return self.next_challenge(username)

    def validate_kbdint_response(self, username, responses):
        record("answers", answers=list(responses))
        for response in responses:
            if response != PASSWORD:
                self.answers_ok = False
        return self.next_challenge(username)


def odd_entries():
    def name(text, longname, **attrs):
        return asyncssh.SFTPName(text, longname, asyncssh.SFTPAttrs(**attrs))
    plain = dict(permissions=0o100644, size=3, uid=0, gid=0, mtime=1500000000, atime=1500000000)
    entries = [name(n, b"-rw-r--r-- 1 u g 3 Jan 1 00:00 x", **plain)
               for n in (b".", b"..", b"", b"a/b", b"/etc/passwd", b"kept", b"x" * 10000, b"cut\x00/../../etc")]
    entries.append(name(b"noperm", b"drwxr-xr-x 1 u g 3 Jan 1 00:00 noperm", size=3))
    entries.append(name(b"short", b"short", permissions=0o100644, uid=501, gid=20))
    return entries


class Sftp(asyncssh.SFTPServer):
    def __init__(self, chan):
        super().__init__(chan, chroot=args.root.encode())

    def listdir(self, path):
        if args.odd_files and path.rstrip(b"/") == b"/odd":
            return odd_entries()
        if args.odd_files and path.rstrip(b"/") == b"/many":
            return [asyncssh.SFTPName(b"n%d" % i, b"-rw-r--r-- 1 u g 0 Jan 1 00:00 n", asyncssh.SFTPAttrs(permissions=0o100644))
                    for i in range(args.many_entries)]
        return super().listdir(path)

    def lstat(self, path):
        if args.odd_files and path.rstrip(b"/") == b"/nostat":
            raise asyncssh.SFTPPermissionDenied("no stat here")
        return super().lstat(path)

    def mkdir(self, path, attrs):
        if args.odd_files:
            record("mkdir", path=path.decode(errors="replace"), mode=attrs.permissions)
            if attrs.permissions != 0o700:
                raise asyncssh.SFTPFailure("only private folders")
        return super().mkdir(path, attrs)

    def setstat(self, path, attrs):
        if args.odd_files:
            raise asyncssh.SFTPPermissionDenied("read-only server")
        return super().setstat(path, attrs)

    def open(self, path, pflags, attrs):
        file_obj = super().open(path, pflags, attrs)
        if args.odd_files:
            self.odd_reads = getattr(self, "odd_reads", {})
            self.odd_reads[id(file_obj)] = path.rstrip(b"/")
        return file_obj

    async def read(self, file_obj, offset, size):
        kind = getattr(self, "odd_reads", {}).get(id(file_obj))
        if kind == b"/stall":
            await asyncio.Event().wait()
        if kind == b"/capped":
            size = min(size, 10000)
        if kind == b"/short":
            if offset >= 10000:
                return b""
            size = min(size, 10000 - offset)
        return super().read(file_obj, offset, size)

    def stat(self, path):
        record("stat", path=path.decode(errors="replace"))
        if args.odd_files and path.rstrip(b"/") == b"/nostat":
            raise asyncssh.SFTPPermissionDenied("no stat here")
        return super().stat(path)

    async def realpath(self, path):
        record("realpath", path=path.decode(errors="replace"), phase="start")
        if args.realpath_delay > 0:
            await asyncio.sleep(args.realpath_delay)
        result = super().realpath(path)
        record("realpath", path=path.decode(errors="replace"), phase="end")
        return result


async def main():
    hosts = ["127.0.0.1"] + (["::1"] if args.ipv6 else [])
    await asyncssh.create_server(Server, hosts, args.port, server_host_keys=[args.host_key], sftp_factory=Sftp,
                                 allow_scp=False)
    print("READY", flush=True)
    await asyncio.Event().wait()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--host-key", required=True)
    parser.add_argument("--record", required=True)
    parser.add_argument("--mode", choices=["password", "kbdint"], default="password")
    parser.add_argument("--rounds", type=json.loads, default=[], help="keyboard-interactive rounds: [[[prompt, echo], ...], ...]")
    parser.add_argument("--realpath-delay", type=float, default=0.0)
    parser.add_argument("--ipv6", action="store_true")
    parser.add_argument("--odd-files", action="store_true")
    parser.add_argument("--many-entries", type=int, default=0)
    args = parser.parse_args()
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
