#!/usr/bin/env python3
"""A USB multiplexing daemon with pretend phones behind it, for the device tests.

It speaks the daemon's own protocol on a local socket (Listen, ListDevices, Connect,
ReadPairRecord, ReadBUID) and, behind a Connect to port 62078, the phone's lockdown service with
a real TLS session, so that both Wrenfold's clients and the stock command-line tools take it for
a phone. The test drives it with one command a line on standard input and gets "ok" (or
"error <why>") back for each; every request it serves goes to the log file with its tag.

    fake_usbmuxd.py serve --socket PATH --log FILE --certs DIR
    fake_usbmuxd.py pair-record --certs DIR --out FILE [--binary] [--host-cert-as-text]

DIR holds root.pem, host.pem, host.key, device.pem and device.key (PEM), made by the fixture.
Standard library only.
"""

import argparse
import os
import plistlib
import socket
import ssl
import struct
import sys
import threading

LOCKDOWN_PORT = 62078
SYSTEM_BUID = "00000000-1111-2222-3333-444444444444"
HOST_ID = "AAAAAAAA-BBBB-CCCC-DDDD-EEEEEEEEEEEE"


def read_file(path):
    with open(path, "rb") as f:
        return f.read()


def make_pair_record(certs, binary=False, host_cert_as_text=False):
    record = {
        "DeviceCertificate": read_file(os.path.join(certs, "device.pem")),
        "HostCertificate": read_file(os.path.join(certs, "host.pem")),
        "HostPrivateKey": read_file(os.path.join(certs, "host.key")),
        "RootCertificate": read_file(os.path.join(certs, "root.pem")),
        "RootPrivateKey": read_file(os.path.join(certs, "root.key")),
        "HostID": HOST_ID,
        "SystemBUID": SYSTEM_BUID,
        "WiFiMACAddress": "00:00:00:00:00:00",
    }
    if host_cert_as_text:
        record["HostCertificate"] = record["HostCertificate"].decode()
    return plistlib.dumps(record, fmt=plistlib.FMT_BINARY if binary else plistlib.FMT_XML)


class Device:
    def __init__(self, udid, device_id, connection):
        self.udid = udid
        self.device_id = device_id
        self.connection = connection
        self.values = {
            "DeviceName": "Test iPhone",
            "ProductType": "iPhone14,2",
            "ProductVersion": "17.0",
            "DeviceClass": "iPhone",
            "UniqueDeviceID": udid,
        }
        self.domains = {}
        self.pair_record = None
        self.refuse_word = None
        self.no_ssl = False
        self.refuse_connect = False
        self.failing_domains = set()

    def attached_message(self):
        properties = {
            "ConnectionType": self.connection,
            "DeviceID": self.device_id,
            "LocationID": 0,
            "ProductID": 0x12A8,
            "SerialNumber": self.udid,
            "ConnectionSpeed": 480000000,
        }
        if self.connection == "Network":
            # What the daemon gives for a device on the network: its service name and address.
            properties["EscapedFullServiceName"] = f"{self.udid}._apple-mobdev2._tcp.local."
            properties["NetworkAddress"] = bytes([2, 0, 0, 0, 127, 0, 0, 1]) + bytes(144)
        return {"MessageType": "Attached", "DeviceID": self.device_id, "Properties": properties}


class Daemon:
    def __init__(self, socket_path, log_path, certs):
        self.lock = threading.Lock()
        self.devices = {}
        self.next_id = 1
        self.listeners = []
        self.connections = []
        self.raw_replies = []
        self.log_file = open(log_path, "a", buffering=1)
        self.certs = certs
        self.server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
        if os.path.exists(socket_path):  # an earlier run of the fake on the same socket
            os.unlink(socket_path)
        self.server.bind(socket_path)
        self.server.listen(16)

    def log(self, line):
        with self.lock:
            self.log_file.write(line + "\n")

    # The daemon's side

    @staticmethod
    def frame(message, tag):
        payload = plistlib.dumps(message, fmt=plistlib.FMT_XML)
        return struct.pack("<IIII", 16 + len(payload), 1, 8, tag) + payload

    @staticmethod
    def recv_exact(conn, count):
        data = b""
        while len(data) < count:
            try:
                chunk = conn.recv(count - len(data))
            except OSError:
                return None
            if not chunk:
                return None
            data += chunk
        return data

    def reply(self, conn, message, tag):
        with self.lock:
            raw = self.raw_replies.pop(0) if self.raw_replies else None
        try:
            conn.sendall(raw if raw is not None else self.frame(message, tag))
        except OSError:
            pass

    def send_to_listeners(self, data):
        with self.lock:
            listeners = list(self.listeners)
        for conn in listeners:
            try:
                conn.sendall(data)
            except OSError:
                pass

    def device_by_id(self, device_id):
        with self.lock:
            for device in self.devices.values():
                if device.device_id == device_id:
                    return device
        return None

    def serve(self):
        while True:
            try:
                conn, _ = self.server.accept()
            except OSError:
                return
            with self.lock:
                self.connections.append(conn)
            threading.Thread(target=self.serve_connection, args=(conn,), daemon=True).start()

    def serve_connection(self, conn):
        try:
            self.serve_requests(conn)
        finally:
            with self.lock:
                if conn in self.listeners:
                    self.listeners.remove(conn)
                if conn in self.connections:
                    self.connections.remove(conn)
            try:
                conn.close()
            except OSError:
                pass

    def serve_requests(self, conn):
        while True:
            header = self.recv_exact(conn, 16)
            if header is None:
                return
            length, _version, _kind, tag = struct.unpack("<IIII", header)
            body = self.recv_exact(conn, length - 16) if length > 16 else b""
            if body is None:
                return
            try:
                message = plistlib.loads(body)
            except Exception:
                self.log(f"usbmux {tag} unreadable")
                return
            kind = message.get("MessageType")
            self.log(f"usbmux {tag} {kind}")
            if kind == "Listen":
                self.reply(conn, {"MessageType": "Result", "Number": 0}, tag)
                with self.lock:
                    self.listeners.append(conn)
                    attached = [d.attached_message() for d in self.devices.values()]
                for event in attached:
                    try:
                        conn.sendall(self.frame(event, 0))
                    except OSError:
                        return
            elif kind == "ListDevices":
                with self.lock:
                    listed = [d.attached_message() for d in self.devices.values()]
                self.reply(conn, {"DeviceList": listed}, tag)
            elif kind == "ReadBUID":
                self.reply(conn, {"BUID": SYSTEM_BUID}, tag)
            elif kind == "ReadPairRecord":
                with self.lock:
                    device = self.devices.get(message.get("PairRecordID"))
                    record = device.pair_record if device else None
                if record is None:
                    self.reply(conn, {"MessageType": "Result", "Number": 2}, tag)
                else:
                    self.reply(conn, {"PairRecordData": record}, tag)
            elif kind == "Connect":
                device = self.device_by_id(message.get("DeviceID"))
                port = message.get("PortNumber", 0)
                port = ((port & 0xFF) << 8) | ((port >> 8) & 0xFF)
                if device is None or port != LOCKDOWN_PORT or device.refuse_connect:
                    self.reply(conn, {"MessageType": "Result", "Number": 3}, tag)
                    continue
                self.reply(conn, {"MessageType": "Result", "Number": 0}, tag)
                self.serve_lockdown(conn, device)
                return
            else:
                self.reply(conn, {"MessageType": "Result", "Number": 1}, tag)

    # The phone's lockdown service

    @staticmethod
    def lockdown_frame(message):
        payload = plistlib.dumps(message, fmt=plistlib.FMT_XML)
        return struct.pack(">I", len(payload)) + payload

    def serve_lockdown(self, conn, device):
        stream = conn
        while True:
            header = self.recv_exact(stream, 4)
            if header is None:
                return
            (length,) = struct.unpack(">I", header)
            body = self.recv_exact(stream, length)
            if body is None:
                return
            try:
                request = plistlib.loads(body)
            except Exception:
                self.log("lockdown unreadable")
                return
            kind = request.get("Request")
            domain = request.get("Domain")
            key = request.get("Key")
            secure = stream is not conn
            self.log(f"lockdown {kind} {domain or '-'} {key or '-'}{' tls' if secure else ''}")
            reply = {"Request": kind}
            if kind == "QueryType":
                reply["Type"] = "com.apple.mobile.lockdown"
            elif kind == "GetValue":
                if domain in device.failing_domains:
                    self.log(f"lockdown closed at {domain}")
                    return
                value = self.value_of(device, domain, key)
                if domain:
                    reply["Domain"] = domain
                if key:
                    reply["Key"] = key
                if value is None:
                    reply["Error"] = "MissingValue"
                else:
                    reply["Value"] = value
            elif kind == "StartSession":
                with self.lock:
                    word, no_ssl = device.refuse_word, device.no_ssl
                if word:
                    reply["Error"] = word
                else:
                    reply["SessionID"] = "FAKE-SESSION"
                    reply["EnableSessionSSL"] = not no_ssl
                try:
                    stream.sendall(self.lockdown_frame(reply))
                except OSError:
                    return
                if word or no_ssl:
                    continue
                try:
                    stream = self.tls_context().wrap_socket(conn, server_side=True)
                except (ssl.SSLError, OSError) as error:
                    self.log(f"lockdown tls failed {type(error).__name__}")
                    return
                self.log(f"lockdown tls up {stream.version()}")
                continue
            elif kind == "StopSession":
                reply["Result"] = "Success"
                try:
                    stream.sendall(self.lockdown_frame(reply))
                except OSError:
                    pass
                return
            else:
                reply["Error"] = "UnknownRequest"
            try:
                stream.sendall(self.lockdown_frame(reply))
            except OSError:
                return

    def value_of(self, device, domain, key):
        with self.lock:
            if domain:
                values = device.domains.get(domain)
                if values is None:
                    return None
                return values.get(key) if key else values
            return device.values.get(key) if key else dict(device.values)

    def tls_context(self):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(os.path.join(self.certs, "device.pem"), os.path.join(self.certs, "device.key"))
        # Whatever the client offers: libimobiledevice offers only TLS 1.0 to a device whose OS
        # version it has not asked for. The version is logged.
        context.minimum_version = ssl.TLSVersion.MINIMUM_SUPPORTED
        context.set_ciphers("ALL:@SECLEVEL=0")
        context.verify_mode = ssl.CERT_REQUIRED
        context.load_verify_locations(os.path.join(self.certs, "root.pem"))
        return context

    # Commands from the test

    def command(self, words):
        name = words[0]
        if name == "attach":
            udid = words[1]
            with self.lock:
                device = self.devices.get(udid)
                if device is None:
                    device = Device(udid, self.next_id, words[2] if len(words) > 2 else "USB")
                    self.next_id += 1
                    self.devices[udid] = device
            self.send_to_listeners(self.frame(device.attached_message(), 0))
        elif name == "detach":
            with self.lock:
                device = self.devices.pop(words[1])
            self.send_to_listeners(self.frame({"MessageType": "Detached", "DeviceID": device.device_id}, 0))
        elif name == "paired":
            with self.lock:
                device = self.devices[words[1]]
            self.send_to_listeners(self.frame({"MessageType": "Paired", "DeviceID": device.device_id}, 0))
        elif name == "set":
            udid, target, path = words[1], words[2], words[3]
            value = None if path == "none" else plistlib.loads(read_file(path))
            with self.lock:
                device = self.devices[udid]
                table = device.domains if "." in target else device.values
                if value is None:
                    table.pop(target, None)
                else:
                    table[target] = value
        elif name == "pair-record":
            with self.lock:
                self.devices[words[1]].pair_record = None if words[2] == "none" else read_file(words[2])
        elif name == "refuse-session":
            with self.lock:
                self.devices[words[1]].refuse_word = None if words[2] == "none" else words[2]
        elif name == "no-ssl":
            with self.lock:
                self.devices[words[1]].no_ssl = True
        elif name == "refuse-connect":
            with self.lock:
                self.devices[words[1]].refuse_connect = True
        elif name == "fail-domain":
            with self.lock:
                self.devices[words[1]].failing_domains.add(words[2])
        elif name == "raw-reply":
            with self.lock:
                self.raw_replies.append(bytes.fromhex(words[1]))
        elif name == "raw-event":
            self.send_to_listeners(bytes.fromhex(words[1]))
        elif name == "close":
            with self.lock:
                connections = list(self.connections)
            for conn in connections:
                try:
                    conn.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
        elif name == "quit":
            return False
        else:
            raise ValueError(f"unknown command {name}")
        return True


def serve(arguments):
    daemon = Daemon(arguments.socket, arguments.log, arguments.certs)
    threading.Thread(target=daemon.serve, daemon=True).start()
    print("ready", flush=True)
    for line in sys.stdin:
        words = line.split()
        if not words:
            continue
        try:
            going_on = daemon.command(words)
        except Exception as error:  # the test reads why
            print(f"error {type(error).__name__} {error}", flush=True)
            continue
        print("ok", flush=True)
        if not going_on:
            break
    daemon.server.close()
    os._exit(0)


def main():
    parser = argparse.ArgumentParser()
    commands = parser.add_subparsers(dest="command", required=True)
    serve_parser = commands.add_parser("serve")
    serve_parser.add_argument("--socket", required=True)
    serve_parser.add_argument("--log", required=True)
    serve_parser.add_argument("--certs", required=True)
    record_parser = commands.add_parser("pair-record")
    record_parser.add_argument("--certs", required=True)
    record_parser.add_argument("--out", required=True)
    record_parser.add_argument("--binary", action="store_true")
    record_parser.add_argument("--host-cert-as-text", action="store_true")
    arguments = parser.parse_args()
    if arguments.command == "serve":
        serve(arguments)
    else:
        data = make_pair_record(arguments.certs, arguments.binary, arguments.host_cert_as_text)
        with open(arguments.out, "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
