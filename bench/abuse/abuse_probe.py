#!/usr/bin/env python3
"""How much one hostile client on loopback can make a server hold.

Starts a release server (build/src/app/velmoran-server) in a scratch folder on
ports of its own and, one after the other, from loopback addresses of their
own:

  h2-streams   one HTTP/2 connection opening unfinished streams (HEADERS and a
               DATA frame of --h2-body bytes, never END_STREAM);
  h2-hpack     HTTP/2 connections whose header blocks name one 4,000-byte
               header of the HPACK table thousands of times per stream;
  ws-big       WebSocket connections with valid tickets, each sending an
               8 MiB binary message;
  ws-text, ws-empty
               one WebSocket connection streaming one endless text message,
               or one endless message of empty continuation frames;
  tickets      keep-alive sockets guessing ticket hashes for --guess-seconds;
  perf-window, perf-window-3, perf-trickle
               64 HTTP/2 connections an address, each asking for /perf on
               100 streams whose window it never opens (from one address, from
               three, or opening it a byte at a time);
  head-flood, rapid-reset
               200 HEAD /perf kept in flight from one address, or HEADERS and
               RST_STREAM pairs on one connection, while an honest WebSocket
               client measures its ping echo;
  hold-idle    17 addresses holding 64 idle keep-alives each while an honest
               client with a valid ticket opens its WebSocket.

For each it samples the server's RSS every 20 ms and prints the growth over
the RSS before it (peak and after), the server's CPU time meanwhile, and what
the server answered. For the ticket guessing it also prints how many attempts
were admitted and how many bytes the server's log (file and console) grew
meanwhile.

  python3 bench/abuse/abuse_probe.py [--build-dir build] [--only tickets,ws-big]
"""

import argparse
import hashlib
import json
import os
import random
import resource
import shutil
import signal
import socket
import struct
import subprocess
import sys
import threading
import time
import urllib.request

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def log(text):
    print(f"[probe] {text}", flush=True)


def free_port():
    # Below the kernel's ephemeral range: the probe's own thousands of
    # outgoing connections take their local ports from that range.
    for _ in range(200):
        port = random.randint(10000, 30999)
        with socket.socket() as s:
            try:
                s.bind(("0.0.0.0", port))
                s.listen(1)
                return port
            except OSError:
                continue
    raise RuntimeError("no free port")


def rss_kib(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def cpu_seconds(pid):
    """The process's user and system time so far."""
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class RssSampler:
    """The server's RSS every 20 ms while a scenario runs."""

    def __init__(self, pid):
        self.pid = pid
        self.peak = 0
        self.stop = threading.Event()
        self.thread = threading.Thread(target=self.run, daemon=True)

    def run(self):
        while not self.stop.is_set():
            self.peak = max(self.peak, rss_kib(self.pid))
            time.sleep(0.02)

    def __enter__(self):
        time.sleep(0.5)
        self.before = rss_kib(self.pid)
        self.cpu_before = cpu_seconds(self.pid)
        self.peak = self.before
        self.thread.start()
        return self

    def __exit__(self, *exc):
        self.cpu = cpu_seconds(self.pid) - self.cpu_before
        time.sleep(1.0)  # what the server keeps once the client is done
        self.stop.set()
        self.thread.join()
        self.after = rss_kib(self.pid)

    def report(self):
        return {"rss_before_mib": round(self.before / 1024, 1),
                "peak_growth_mib": round((self.peak - self.before) / 1024, 1),
                "after_growth_mib": round((self.after - self.before) / 1024, 1),
                "server_cpu_s": round(self.cpu, 2)}


def connect(port, source, timeout=10.0):
    s = socket.socket()
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    s.bind((source, 0))
    s.settimeout(timeout)
    s.connect(("127.0.0.1", port))
    return s


# ---------------------------------------------------------------- HTTP/2

PREFACE = b"PRI * HTTP/2.0\r\n\r\nSM\r\n\r\n"


def h2_frame(kind, flags, stream, payload):
    return struct.pack(">I", len(payload))[1:] + bytes([kind, flags]) + struct.pack(">I", stream & 0x7fffffff) + payload


def hpack_int(value, prefix, first):
    limit = (1 << prefix) - 1
    if value < limit:
        return bytes([first | value])
    out = bytearray([first | limit])
    value -= limit
    while value >= 128:
        out.append(0x80 | (value & 0x7f))
        value >>= 7
    out.append(value)
    return bytes(out)


def hpack_str(data):
    return hpack_int(len(data), 7, 0) + data


# GET / with :authority, nothing put into the HPACK table.
HPACK_GET = b"\x82\x86\x84" + hpack_int(1, 4, 0) + hpack_str(b"localhost")


def hpack_request(path, method=b"GET"):
    """A request for `path` (:method GET from the static table, another as a literal)."""
    head = b"\x82" if method == b"GET" else hpack_int(2, 4, 0) + hpack_str(method)
    return head + b"\x86" + hpack_int(4, 4, 0) + hpack_str(path) + hpack_int(1, 4, 0) + hpack_str(b"localhost")


# SETTINGS_INITIAL_WINDOW_SIZE 0: no answer byte moves until the client opens a stream's window.
SETTINGS_WINDOW_ZERO = h2_frame(4, 0, 0, struct.pack(">HI", 4, 0))


def rst_stream(stream, code=8):
    return h2_frame(3, 0, stream, struct.pack(">I", code))


def window_update(stream, increment):
    return h2_frame(8, 0, stream, struct.pack(">I", increment))


class H2Reader(threading.Thread):
    """Drains what the server sends and counts answers (HEADERS), RST_STREAM codes and GOAWAY."""

    def __init__(self, sock, on_settled=None):
        super().__init__(daemon=True)
        self.sock = sock
        self.answers = 0
        self.resets = {}
        self.goaway = None
        self.closed = False
        self.data_bytes = 0
        self.on_settled = on_settled  # called with a stream id whose answer ended or that was reset

    def run(self):
        buf = b""
        try:
            while True:
                data = self.sock.recv(65536)
                if not data:
                    break
                buf += data
                while len(buf) >= 9:
                    size = int.from_bytes(buf[:3], "big")
                    if len(buf) < 9 + size:
                        break
                    kind, flags, payload = buf[3], buf[4], buf[9:9 + size]
                    stream = int.from_bytes(buf[5:9], "big") & 0x7fffffff
                    if kind == 1:
                        self.answers += 1
                    elif kind == 0:
                        self.data_bytes += size
                    elif kind == 3:
                        code = int.from_bytes(payload[:4], "big")
                        self.resets[code] = self.resets.get(code, 0) + 1
                    elif kind == 7:
                        self.goaway = int.from_bytes(payload[4:8], "big")
                    if self.on_settled and (kind == 3 or (kind in (0, 1) and flags & 0x1)):
                        self.on_settled(stream)
                    buf = buf[9 + size:]
        except OSError:
            pass
        self.closed = True


def send_all(sock, data):
    try:
        sock.sendall(data)
        return True
    except OSError:
        return False


def h2_streams(server, args):
    sock = connect(server.ping_port, "127.0.0.20", timeout=30)
    reader = H2Reader(sock)
    reader.start()
    send_all(sock, PREFACE + h2_frame(4, 0, 0, b""))
    body = b"b" * args.h2_body
    sent = 0
    batch = 500
    for first in range(0, args.h2_streams, batch):
        chunk = bytearray()
        for n in range(first, min(first + batch, args.h2_streams)):
            stream = 2 * n + 1
            chunk += h2_frame(1, 0x4, stream, HPACK_GET)  # END_HEADERS, no END_STREAM
            if body:
                chunk += h2_frame(0, 0, stream, body)
        if not send_all(sock, bytes(chunk)):
            break
        sent = min(first + batch, args.h2_streams)
    time.sleep(1)
    sock.close()
    reader.join(5)
    names = {7: "REFUSED_STREAM", 8: "CANCEL", 5: "STREAM_CLOSED", 1: "PROTOCOL_ERROR"}
    return {"streams_sent": sent, "resets": {names.get(k, str(k)): v for k, v in reader.resets.items()},
            "goaway": reader.goaway}


def h2_hpack(server, args):
    big = b"\x40" + hpack_str(b"x-big") + hpack_str(b"b" * 4000)  # into the table: index 62
    refs = 12000  # with the header itself, a block fits in one 16 KiB frame
    socks = []
    for c in range(args.hpack_connections):
        sock = connect(server.ping_port, "127.0.0.21", timeout=30)
        reader = H2Reader(sock)
        reader.start()
        out = bytearray(PREFACE + h2_frame(4, 0, 0, b""))
        for n in range(args.hpack_streams):
            block = HPACK_GET + (big if n == 0 else b"") + b"\xbe" * (refs - (1 if n == 0 else 0))
            out += h2_frame(1, 0x4, 2 * n + 1, block)  # END_HEADERS, no END_STREAM
        send_all(sock, bytes(out))
        socks.append((sock, reader))
    time.sleep(1)
    answers = 0
    resets = {}
    for sock, reader in socks:
        sock.close()
        reader.join(5)
        answers += reader.answers
        if reader.goaway is not None:
            resets["GOAWAY"] = resets.get("GOAWAY", 0) + 1
        for code, n in reader.resets.items():
            resets[code] = resets.get(code, 0) + n
    decoded = args.hpack_connections * args.hpack_streams * refs * 4005
    return {"connections": args.hpack_connections, "streams_each": args.hpack_streams,
            "wire_bytes_each": args.hpack_streams * (refs + 30), "decoded_mib_asked": round(decoded / 2**20),
            "answers": answers, "resets": resets}


def h2_spread(server, args, connections=None, streams=None, body_bytes=10000, source="127.0.0.22"):
    """Many HTTP/2 connections from one address, each holding what one connection may."""
    connections = connections or args.spread_connections
    streams = streams or args.spread_streams
    big = b"\x40" + hpack_str(b"x-big") + hpack_str(b"b" * 4000)
    body = b"b" * body_bytes
    opened = []
    refused_at_accept = 0
    answers = 0
    for c in range(connections):
        try:
            sock = connect(server.ping_port, source, timeout=30)
        except OSError:
            refused_at_accept += 1
            continue
        reader = H2Reader(sock)
        reader.start()
        out = bytearray(PREFACE + h2_frame(4, 0, 0, b""))
        for n in range(streams):
            # 15 references: 60 KB decoded, under the limit of a request's headers.
            block = HPACK_GET + (big + b"\xbe" * 14 if n == 0 else b"\xbe" * 15)
            out += h2_frame(1, 0x4, 2 * n + 1, block) + h2_frame(0, 0, 2 * n + 1, body)
        if not send_all(sock, bytes(out)):
            refused_at_accept += 1
        opened.append((sock, reader))
    time.sleep(2)
    closed_by_server = 0
    resets = {}
    names = {7: "REFUSED_STREAM", 8: "CANCEL", 1: "PROTOCOL_ERROR"}
    for sock, reader in opened:
        closed_by_server += reader.closed
        answers += reader.answers
        sock.close()
        reader.join(5)
        for code, n in reader.resets.items():
            resets[names.get(code, str(code))] = resets.get(names.get(code, str(code)), 0) + n
    return {"connections_tried": connections, "closed_by_server": closed_by_server,
            "send_failed": refused_at_accept, "streams_each": streams, "answers": answers, "resets": resets}


def h2_answered_open(server, args):
    """Streams answered at once (403: a body over the limit) that the client never ends."""
    return h2_spread(server, args, connections=64, streams=100, body_bytes=10241, source="127.0.0.23")


# ---------------------------------------------------------------- WebSocket

def settings_secret():
    with open(os.path.join(ROOT, "settings", "server.json")) as f:
        return json.load(f)["network"]["shared_secret"]


def make_ticket(secret, salt):
    now = int(time.time())
    a_b = f"{now + salt}-{salt}"
    return a_b + "-" + hashlib.md5((a_b + "/" + secret).encode()).hexdigest()[:4]


class HttpConn:
    """One keep-alive connection: upgrade requests out, answers read whole."""

    def __init__(self, sock):
        self.sock = sock
        self.buf = b""

    def upgrade(self, ticket):
        """The answer's status (101 leaves the socket a WebSocket), or None when the server closed."""
        self.sock.sendall((f"GET /ws/{ticket} HTTP/1.1\r\nHost: localhost\r\nConnection: Upgrade\r\n"
                           "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n").encode())
        while b"\r\n\r\n" not in self.buf:
            data = self.sock.recv(4096)
            if not data:
                return None
            self.buf += data
        head, self.buf = self.buf.split(b"\r\n\r\n", 1)
        status = int(head.split(b" ", 2)[1])
        length = 0
        for line in head.split(b"\r\n")[1:]:
            name, _, value = line.partition(b":")
            if name.strip().lower() == b"content-length":
                length = int(value.strip())
        if status != 101:
            while len(self.buf) < length:
                data = self.sock.recv(4096)
                if not data:
                    return None
                self.buf += data
            self.buf = self.buf[length:]
        return status


def ws_frame_header(length):
    mask = b"\x11\x22\x33\x44"
    if length < 126:
        return bytes([0x82, 0x80 | length]) + mask
    if length < 65536:
        return bytes([0x82, 0x80 | 126]) + struct.pack(">H", length) + mask
    return bytes([0x82, 0x80 | 127]) + struct.pack(">Q", length) + mask


def ws_big(server, args):
    secret = settings_secret()
    size = 8 << 20
    payload = bytes(size)  # masked zeros: the mask itself, any bytes do
    outcome = {"admitted": 0, "closed_by_server": 0, "bytes_sent": []}
    lock = threading.Lock()

    def one(i):
        source = f"127.0.0.{30 + i // 5}"  # five connections an address at most
        try:
            sock = connect(server.ping_port, source, timeout=15)
            status = HttpConn(sock).upgrade(make_ticket(secret, 7000 + i))
        except OSError:
            return
        if status != 101:
            return
        with lock:
            outcome["admitted"] += 1
        sent = 0
        data = ws_frame_header(size) + payload
        try:
            while sent < len(data):
                sent += sock.send(data[sent:sent + 65536])
        except OSError:
            pass
        # What the server sends until it closes (the kick, then the end).
        closed = False
        try:
            while sock.recv(65536):
                pass
            closed = True
        except OSError:
            closed = True
        with lock:
            outcome["bytes_sent"].append(sent)
            outcome["closed_by_server"] += closed
        sock.close()

    threads = [threading.Thread(target=one, args=(i,)) for i in range(args.ws_messages)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    sent = outcome.pop("bytes_sent")
    outcome["messages"] = args.ws_messages
    outcome["most_bytes_sent_mib"] = round(max(sent) / 2**20, 2) if sent else 0
    return outcome


def tickets(server, args):
    secret = settings_secret()
    source = "127.0.0.40"
    logs = [server.log_path, server.console_path]
    sizes0 = [os.path.getsize(p) if os.path.exists(p) else 0 for p in logs]
    counts = {}
    lock = threading.Lock()
    deadline = time.monotonic() + args.guess_seconds
    next_hash = [0]
    now = int(time.time())

    def guesser():
        sock = None
        while time.monotonic() < deadline:
            try:
                if sock is None:
                    sock = connect(server.ping_port, source, timeout=5)
                    conn = HttpConn(sock)
                with lock:
                    h = next_hash[0]
                    next_hash[0] += 1
                status = conn.upgrade(f"{now + 1000}-1000-{h % 65536:04x}")
                if status is None:
                    raise OSError("closed")
                with lock:
                    counts[status] = counts.get(status, 0) + 1
                if status == 101:
                    sock.close()
                    sock = None
            except OSError:
                if sock:
                    sock.close()
                sock = None
        if sock:
            sock.close()

    threads = [threading.Thread(target=guesser) for _ in range(args.guess_sockets)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    time.sleep(0.5)
    grown = [(os.path.getsize(p) if os.path.exists(p) else 0) - s0 for p, s0 in zip(logs, sizes0)]
    attempts = sum(counts.values())
    # Every hash is tried in turn (the right one among them): a 101 is a guessed ticket.
    return {"seconds": args.guess_seconds, "attempts": attempts, "per_second": round(attempts / args.guess_seconds),
            "answers": counts, "admitted": counts.get(101, 0),
            "log_file_bytes": grown[0], "console_bytes": grown[1]}


# ---------------------------------------------------------------- status pages, resets, idle places

RESET_NAMES = {7: "REFUSED_STREAM", 8: "CANCEL", 1: "PROTOCOL_ERROR", 2: "INTERNAL_ERROR", 11: "ENHANCE_YOUR_CALM"}


def tally(readers, closed_by_server):
    out = {"answers": 0, "resets": {}, "goaway": {}, "closed_by_server": closed_by_server, "answer_bytes_received": 0}
    for reader in readers:
        out["answers"] += reader.answers
        out["answer_bytes_received"] += reader.data_bytes
        for code, n in reader.resets.items():
            name = RESET_NAMES.get(code, str(code))
            out["resets"][name] = out["resets"].get(name, 0) + n
        if reader.goaway is not None:
            name = RESET_NAMES.get(reader.goaway, str(reader.goaway))
            out["goaway"][name] = out["goaway"].get(name, 0) + 1
    return out


def perf_window(server, args, sources=("127.0.0.24",), trickle=False):
    """HTTP/2 connections asking for /perf on 100 streams each, on a window never opened (or a byte at a time)."""
    block = hpack_request(b"/perf")
    opened = []
    for source in sources:
        for _ in range(args.perf_connections):
            try:
                sock = connect(server.ping_port, source, timeout=60)
            except OSError:
                continue
            reader = H2Reader(sock)
            reader.start()
            out = bytearray(PREFACE + SETTINGS_WINDOW_ZERO)
            for n in range(args.perf_streams):
                out += h2_frame(1, 0x5, 2 * n + 1, block)  # END_HEADERS | END_STREAM
            send_all(sock, bytes(out))
            opened.append((sock, reader))
    deadline = time.monotonic() + args.perf_seconds
    while time.monotonic() < deadline:
        time.sleep(2)
        if trickle:
            # One byte of window per stream every 2 s: the answers move, a byte at a time.
            for sock, reader in opened:
                if not reader.closed:
                    send_all(sock, b"".join(window_update(2 * n + 1, 1) for n in range(args.perf_streams)))
    closed = sum(reader.closed for _, reader in opened)
    for sock, _ in opened:
        sock.close()
    for _, reader in opened:
        reader.join(5)
    outcome = {"addresses": len(sources), "connections": len(opened), "streams_each": args.perf_streams,
               "seconds": args.perf_seconds, "trickled": trickle}
    outcome.update(tally([r for _, r in opened], closed))
    return outcome


def perf_window_3(server, args):
    return perf_window(server, args, sources=("127.0.0.25", "127.0.0.26", "127.0.0.27"))


def perf_trickle(server, args):
    return perf_window(server, args, sources=("127.0.0.28",), trickle=True)


def ws_frame(opcode, payload, fin=True):
    mask = b"\x11\x22\x33\x44"
    n = len(payload)
    first = bytes([(0x80 if fin else 0) | opcode])
    if n < 126:
        head = first + bytes([0x80 | n])
    elif n < 65536:
        head = first + bytes([0x80 | 126]) + struct.pack(">H", n)
    else:
        head = first + bytes([0x80 | 127]) + struct.pack(">Q", n)
    return head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(payload))


class EchoClient(threading.Thread):
    """An honest game client: its WebSocket (valid ticket) sends a Ping every 100 ms and times the echo."""

    def __init__(self, server, source, salt):
        super().__init__(daemon=True)
        self.sock = connect(server.ping_port, source, timeout=10)
        self.conn = HttpConn(self.sock)
        status = self.conn.upgrade(make_ticket(settings_secret(), salt))
        if status != 101:
            raise RuntimeError(f"the honest client was not admitted: {status}")
        self.samples = []  # (time, echo ms or None when none came within 5 s)
        self.stop = threading.Event()

    def read_frame(self):
        def need(n):
            while len(self.conn.buf) < n:
                data = self.sock.recv(65536)
                if not data:
                    raise OSError("closed")
                self.conn.buf += data
        need(2)
        opcode, n = self.conn.buf[0] & 0x0f, self.conn.buf[1] & 0x7f
        at = 2
        if n == 126:
            need(4)
            n, at = struct.unpack(">H", self.conn.buf[2:4])[0], 4
        elif n == 127:
            need(10)
            n, at = struct.unpack(">Q", self.conn.buf[2:10])[0], 10
        need(at + n)
        payload = self.conn.buf[at:at + n]
        self.conn.buf = self.conn.buf[at + n:]
        return opcode, payload

    def run(self):
        self.sock.settimeout(5)
        counter = 0
        while not self.stop.is_set():
            counter += 1
            mark = struct.pack(">Q", counter)
            start = time.monotonic()
            try:
                self.sock.sendall(ws_frame(0x9, mark))
                while True:
                    opcode, payload = self.read_frame()
                    if opcode == 0xA and payload == mark:
                        break
                self.samples.append((start, (time.monotonic() - start) * 1000))
            except socket.timeout:
                self.samples.append((start, None))
            except OSError:
                self.samples.append((start, None))
                return
            time.sleep(0.1)

    def summary(self, since, until):
        got = [ms for t, ms in self.samples if since <= t < until]
        answered = sorted(ms for ms in got if ms is not None)
        if not answered:
            return {"pings": len(got), "unanswered": len(got)}
        return {"pings": len(got), "unanswered": len(got) - len(answered), "median_ms": round(answered[len(answered) // 2], 2),
                "max_ms": round(answered[-1], 2)}


def with_echo(server, salt, attack):
    """Runs `attack()` while an honest client measures its ping echo: before (1 s) and during."""
    echo = EchoClient(server, "127.0.0.80", salt)
    echo.start()
    time.sleep(1.0)
    start = time.monotonic()
    outcome = attack()
    end = time.monotonic()
    echo.stop.set()
    echo.join(10)
    outcome["echo_before"] = echo.summary(0, start)
    outcome["echo_during"] = echo.summary(start, end)
    echo.sock.close()
    return outcome


def head_flood(server, args):
    """Connections keeping --flood-inflight HEAD /perf each in flight, a new one for each answered."""
    block = hpack_request(b"/perf", b"HEAD")

    def attack():
        deadline = time.monotonic() + args.flood_seconds
        readers = []
        for _ in range(args.flood_connections):
            sock = connect(server.ping_port, "127.0.0.29", timeout=30)
            lock = threading.Lock()
            next_id = [1]

            def open_one(_stream=None, sock=sock, lock=lock, next_id=next_id):
                if time.monotonic() >= deadline:
                    return
                with lock:
                    stream = next_id[0]
                    next_id[0] += 2
                send_all(sock, h2_frame(1, 0x5, stream, block))

            reader = H2Reader(sock, on_settled=open_one)
            reader.start()
            send_all(sock, PREFACE + h2_frame(4, 0, 0, b"") + h2_frame(4, 1, 0, b""))
            for _ in range(args.flood_inflight):
                open_one()
            readers.append((sock, reader))
        time.sleep(max(0.0, deadline - time.monotonic()))
        closed = sum(reader.closed for _, reader in readers)
        for sock, reader in readers:
            sock.close()
            reader.join(5)
        out = {"connections": args.flood_connections, "in_flight_each": args.flood_inflight,
               "seconds": args.flood_seconds}
        out.update(tally([r for _, r in readers], closed))
        return out

    return with_echo(server, 8100, attack)


def rapid_reset(server, args):
    """HEADERS (GET /perf) and RST_STREAM pairs on one connection, as fast as it takes them."""
    block = hpack_request(b"/perf")

    def attack():
        sock = connect(server.ping_port, "127.0.0.31", timeout=30)
        reader = H2Reader(sock)
        reader.start()
        send_all(sock, PREFACE + h2_frame(4, 0, 0, b"") + h2_frame(4, 1, 0, b""))
        sent = 0
        batch = 500
        while sent < args.reset_pairs and not reader.closed:
            chunk = b"".join(h2_frame(1, 0x5, 2 * (sent + k) + 1, block) + rst_stream(2 * (sent + k) + 1)
                             for k in range(batch))
            if not send_all(sock, chunk):
                break
            sent += batch
        time.sleep(1)
        closed = int(reader.closed)
        sock.close()
        reader.join(5)
        out = {"pairs_sent": sent}
        out.update(tally([reader], closed))
        return out

    return with_echo(server, 8200, attack)


def ws_stream(server, args, empty):
    """One admitted connection streaming one message without end: text in 4 KiB frames, or empty frames."""
    sock = connect(server.ping_port, "127.0.0.32" if empty else "127.0.0.33", timeout=15)
    conn = HttpConn(sock)
    status = conn.upgrade(make_ticket(settings_secret(), 8300 + empty))
    if status != 101:
        return {"admitted": False, "status": status}
    first = ws_frame(0x2, b"", fin=False) if empty else ws_frame(0x1, b"t" * 4096, fin=False)
    piece = ws_frame(0x0, b"", fin=False) if empty else ws_frame(0x0, b"t" * 4096, fin=False)
    batch = piece * (1000 if empty else 16)
    sent = 0
    start = time.monotonic()
    sock.setblocking(False)
    data = first
    closed_after = None
    # Send until the server closes or --ws-stream-seconds pass; the server reads up to its limit
    # and no further, so what is sent beyond it stays in the socket buffers.
    while time.monotonic() - start < args.ws_stream_seconds:
        try:
            n = sock.send(data)
            sent += n
            data = data[n:] or batch
        except BlockingIOError:
            time.sleep(0.01)
        except OSError:
            closed_after = time.monotonic() - start
            break
        try:
            if sock.recv(65536) == b"":
                closed_after = time.monotonic() - start
                break
        except BlockingIOError:
            pass
        except OSError:
            closed_after = time.monotonic() - start
            break
    sock.close()
    return {"admitted": True, "kind": "empty continuation frames" if empty else "text in 4 KiB frames",
            "bytes_the_socket_took": sent, "closed_by_server_after_s": None if closed_after is None else round(closed_after, 2)}


def ws_text(server, args):
    return ws_stream(server, args, empty=False)


def ws_empty(server, args):
    return ws_stream(server, args, empty=True)


def hold_idle(server, args):
    """17 addresses x 64 keep-alives, each sending GET / every few seconds and idling otherwise, re-opened
    when closed; every 3 s an honest client with a valid ticket from an address of its own opens its WebSocket."""
    deadline = time.monotonic() + args.hold_seconds
    lock = threading.Lock()
    stats = {"opened": 0, "refused_or_closed": 0, "requests": 0}
    holding = {}  # address -> sockets it holds now

    def holder(source):
        socks = []
        while time.monotonic() < deadline:
            holding[source] = len(socks)
            while len(socks) < 64 and time.monotonic() < deadline:
                try:
                    s_ = connect(server.ping_port, source, timeout=5)
                    socks.append([s_, 0.0])
                    with lock:
                        stats["opened"] += 1
                except OSError:
                    with lock:
                        stats["refused_or_closed"] += 1
                    break
            now = time.monotonic()
            for entry in list(socks):
                s_, last = entry
                if now - last < args.hold_request_every:
                    continue
                try:
                    s_.sendall(b"GET / HTTP/1.1\r\nHost: localhost\r\n\r\n")
                    if not s_.recv(4096):
                        raise OSError("closed")
                    entry[1] = now
                    with lock:
                        stats["requests"] += 1
                except OSError:
                    s_.close()
                    socks.remove(entry)
                    with lock:
                        stats["refused_or_closed"] += 1
            time.sleep(0.2)
        for s_, _ in socks:
            s_.close()

    threads = [threading.Thread(target=holder, args=(f"127.0.0.{100 + i}",), daemon=True) for i in range(17)]
    for t in threads:
        t.start()
    time.sleep(min(8.0, args.hold_seconds / 2))  # the places fill
    honest = []
    k = 0
    while time.monotonic() < deadline - 1:
        k += 1
        start = time.monotonic()
        outcome = None
        while time.monotonic() - start < 5 and outcome != 101:
            try:
                sock = connect(server.ping_port, f"127.0.0.{150 + k}", timeout=5)
                outcome = HttpConn(sock).upgrade(make_ticket(settings_secret(), 8400 + k))
                sock.close()
            except OSError:
                outcome = "reset"
                time.sleep(0.05)
        honest.append({"status": outcome, "seconds": round(time.monotonic() - start, 3),
                       "attacker_sockets": sum(holding.values())})
        time.sleep(3)
    for t in threads:
        t.join()
    stats["honest_upgrades"] = honest
    stats["slowest_honest_s"] = max((h["seconds"] for h in honest), default=None)
    return stats


# ---------------------------------------------------------------- the server

class Server:
    def __init__(self, build_dir, perf_pad_kib=900, status_limit=True):
        self.dir = os.path.join(build_dir, "abuse-probe")
        shutil.rmtree(self.dir, ignore_errors=True)
        os.makedirs(os.path.join(self.dir, "maps"))
        os.symlink(os.path.join(ROOT, "settings"), os.path.join(self.dir, "settings"))
        for name in ("standard", "groups"):
            os.symlink(os.path.join(ROOT, "maps", name), os.path.join(self.dir, "maps", name))
        # The status pages, "/perf" padded to the size it reaches on a server up for a while
        # (its charts fill over 240 frames: 374 KB after 20 minutes, 949 KB after 24 on a busy one).
        os.makedirs(os.path.join(self.dir, "html"))
        os.symlink(os.path.join(ROOT, "html", "status.html.template"),
                   os.path.join(self.dir, "html", "status.html.template"))
        with open(os.path.join(ROOT, "html", "perf_status.html.template"), encoding="utf-8") as f:
            perf = f.read()
        with open(os.path.join(self.dir, "html", "perf_status.html.template"), "w", encoding="utf-8") as f:
            f.write(perf + "<!-- " + "x" * (perf_pad_kib * 1024) + " -->\n")
        self.log_path = os.path.join(self.dir, "server.log")
        self.console_path = os.path.join(self.dir, "console.log")
        # As bundled: console and file, info level.
        with open(os.path.join(self.dir, "logging.yaml"), "w") as f:
            f.write("outputs:\n  - kind: console\n  - kind: file\n    path: server.log\nlevel: info\n"
                    "targets:\n  velmoran: info\n")
        self.port = free_port()
        self.ping_port = free_port()
        binary = os.path.join(build_dir, "src", "app", "velmoran-server")
        if not os.access(binary, os.X_OK):
            raise SystemExit(f"no server binary at {binary}: build first (make build)")
        env = dict(os.environ)
        env["VELMORAN__SERVER__BACKEND_URL"] = "http://127.0.0.1:1"  # nothing answers: ban lookups fail fast
        if not status_limit:
            env["VELMORAN__SERVER__STATUS_PAGE_RATE_BURST"] = "0"  # the status pages' own limit off
        cmd = [binary, "--port", str(self.port), "--ping_port", str(self.ping_port), "--log_config", "logging.yaml"]
        out = open(self.console_path, "ab")
        self.proc = subprocess.Popen(cmd, cwd=self.dir, stdout=out, stderr=subprocess.STDOUT, env=env,
                                     start_new_session=True)
        out.close()
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if self.proc.poll() is not None:
                raise SystemExit(f"the server exited with {self.proc.returncode}; see {self.dir}")
            try:
                with urllib.request.urlopen(f"http://127.0.0.1:{self.ping_port}/", timeout=0.5) as r:
                    if r.status == 200:
                        return
            except OSError:
                time.sleep(0.1)
        raise SystemExit("the server did not answer within 60 s")

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()


SCENARIOS = {"h2-streams": h2_streams, "h2-hpack": h2_hpack, "h2-spread": h2_spread,
             "h2-answered-open": h2_answered_open, "ws-big": ws_big, "ws-text": ws_text, "ws-empty": ws_empty,
             "tickets": tickets, "perf-window": perf_window, "perf-window-3": perf_window_3,
             "perf-trickle": perf_trickle, "head-flood": head_flood, "rapid-reset": rapid_reset,
             "hold-idle": hold_idle}


def main():
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build-dir", default=os.path.join(ROOT, "build"))
    p.add_argument("--only", default=",".join(SCENARIOS), help="comma-separated scenarios, in this order")
    p.add_argument("--h2-streams", type=int, default=100000)
    p.add_argument("--h2-body", type=int, default=10000, help="DATA bytes sent on each unfinished stream")
    p.add_argument("--hpack-connections", type=int, default=4)
    p.add_argument("--hpack-streams", type=int, default=20)
    p.add_argument("--spread-connections", type=int, default=1000)
    p.add_argument("--spread-streams", type=int, default=16)
    p.add_argument("--ws-messages", type=int, default=10)
    p.add_argument("--guess-seconds", type=float, default=20)
    p.add_argument("--guess-sockets", type=int, default=16)
    p.add_argument("--perf-connections", type=int, default=64, help="HTTP/2 connections an address asking for /perf")
    p.add_argument("--perf-streams", type=int, default=100)
    p.add_argument("--perf-seconds", type=float, default=20)
    p.add_argument("--perf-pad-kib", type=int, default=900, help="bytes added to /perf, as its charts fill")
    p.add_argument("--no-status-limit", action="store_true",
                   help="run the server without the status pages' own rate limit (the held-byte budgets alone)")
    p.add_argument("--flood-connections", type=int, default=4)
    p.add_argument("--flood-inflight", type=int, default=50)
    p.add_argument("--flood-seconds", type=float, default=15)
    p.add_argument("--reset-pairs", type=int, default=50000)
    p.add_argument("--ws-stream-seconds", type=float, default=10)
    p.add_argument("--hold-seconds", type=float, default=40)
    p.add_argument("--hold-request-every", type=float, default=5.0, help="seconds between a held socket's requests")
    p.add_argument("--json", help="also write the results as JSON to this file")
    args = p.parse_args()
    chosen = [name.strip() for name in args.only.split(",") if name.strip()]
    for name in chosen:
        if name not in SCENARIOS:
            p.error(f"unknown scenario {name}; known: {', '.join(SCENARIOS)}")

    # Thousands of sockets: the probe and the server it starts need descriptors.
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    resource.setrlimit(resource.RLIMIT_NOFILE, (hard, hard))
    server = Server(os.path.abspath(args.build_dir), args.perf_pad_kib, not args.no_status_limit)
    results = {}
    try:
        for name in chosen:
            log(f"{name} ...")
            with RssSampler(server.proc.pid) as rss:
                outcome = SCENARIOS[name](server, args)
            outcome.update(rss.report())
            results[name] = outcome
            log(f"{name}: {json.dumps(outcome)}")
    finally:
        server.stop()
    if args.json:
        with open(args.json, "w") as f:
            json.dump(results, f, indent=1)
    return 0


if __name__ == "__main__":
    sys.exit(main())
