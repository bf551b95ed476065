#!/usr/bin/python3
"""A loopback SSH server with SFTP for the SFTP sign-in tests (python3-asyncssh).

Signs in "ann" (and the empty user) with the password "s3cret-pw", by the password method or,
in keyboard-interactive mode, by playing a script of rounds. Serves SFTP rooted in a folder.
Every answer it receives and every stat and realpath request is appended to the record file,
one JSON object a line. Prints "READY" once it listens.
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


class Sftp(asyncssh.SFTPServer):
    def __init__(self, chan):
        super().__init__(chan, chroot=args.root.encode())

    def stat(self, path):
        record("stat", path=path.decode(errors="replace"))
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
    args = parser.parse_args()
    try:
        asyncio.run(main())
    except KeyboardInterrupt:
        sys.exit(0)
