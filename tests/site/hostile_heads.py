#!/usr/bin/env python3
"""hostile_heads.py SITE_PROGRAM

Not a test: starts the site on a free loopback port and prints, for each
hand-made hostile request head, how many answers came back on its
connection, their statuses, the bytes of their bodies and the size of the
clip they ask about. tests/site/hostileheads_test.cpp checks the same cases.
Only 127.0.0.1 is contacted.
"""
import re
import socket
import subprocess
import sys

CLIP = b"/audio/3101456.wav"  # the shipped catalogue's first song


def answers_of(data):
    """(status, body length) of each whole answer framed by Content-Length."""
    found = []
    while data.startswith(b"HTTP/1."):
        end = data.find(b"\r\n\r\n")
        if end < 0:
            break
        head = data[:end]
        match = re.search(rb"\r\nContent-Length: *(\d+)", head, re.I)
        length = int(match.group(1)) if match else 0
        found.append((int(head[9:12]), length))
        data = data[end + 4 + length:]
    return found


def exchange(host, port, head, timeout=10):
    sock = socket.create_connection((host, port), timeout=timeout)
    sock.sendall(head)
    sock.shutdown(socket.SHUT_WR)
    data = bytearray()
    try:
        while True:
            chunk = sock.recv(1 << 20)
            if not chunk:
                break
            data += chunk
    except (socket.timeout, ConnectionResetError):
        pass
    sock.close()
    return answers_of(bytes(data))


def cases():
    get = b"GET / HTTP/1.1\r\nHost: x"
    second = b"GET / HTTP/1.1\r\nHost: x\r\n\r\n"
    def pad(total):
        """A head of `total` bytes: fields of 1,000 bytes, then one that fills up."""
        head = b"GET / HTTP/1.1\r\nHost: x\r\n"
        while total - len(head) - 2 > 1000:
            head += b"X-Pad: " + b"a" * 991 + b"\r\n"
        rest = total - len(head) - 2 - len(b"X-End: \r\n")
        return head + b"X-End: " + b"a" * rest + b"\r\n\r\n"
    many = b"bytes=0-" + b"%2C0-" * 99
    return [
        ("body behind a bare LF (Content-Length)",
         get + b"\nContent-Length: %d\r\n\r\n" % len(second) + second),
        ("body behind a bare LF (Transfer-Encoding)",
         get + b"\nTransfer-Encoding: chunked\r\n\r\n" + b"%x\r\n" % len(second) + second +
         b"\r\n0\r\n\r\n"),
        ("POST body behind a bare LF",
         b"POST / HTTP/1.1\r\nHost: x\nContent-Length: %d\r\n\r\n" % len(second) + second),
        ("Range list behind a bare LF",
         b"GET " + CLIP + b" HTTP/1.1\r\nHost: x\nRange: bytes=0-,0-,0-,0-\r\n\r\n"),
        ("Range list spelt with %2C (100 ranges)",
         b"GET " + CLIP + b" HTTP/1.1\r\nHost: x\r\nRange: " + many + b"\r\n\r\n"),
        ("head of 16,384 bytes", pad(16384)),
        ("head of 16,385 bytes", pad(16385)),
        ("whitespace before a colon", get + b"\r\nX-A : 1\r\n\r\n"),
        ("HTTP/1.1 without Host", b"GET / HTTP/1.1\r\n\r\n"),
        ("two Host fields", get + b"\r\nHost: y\r\n\r\n"),
        ("a line without a colon", get + b"\r\nNoColonHere\r\n\r\n"),
        ("obs-fold", get + b"\r\nX-A: 1\r\n  folded\r\n\r\n"),
        ("NUL in a value", get + b"\r\nX-A: a\x00b\r\n\r\n"),
        ("bare CR in a value", get + b"\r\nX-A: a\rb\r\n\r\n"),
        ("control byte in a name", get + b"\r\nX-\x01A: 1\r\n\r\n"),
        ("empty name", get + b"\r\n: 1\r\n\r\n"),
    ]


def main():
    if len(sys.argv) != 2:
        sys.exit(__doc__)
    site = subprocess.Popen([sys.argv[1], "--port", "0"], stdout=subprocess.PIPE)
    try:
        host, port = site.stdout.readline().decode().split()[-1].rsplit(":", 1)
        port = int(port)
        clip = exchange(host, port, b"GET " + CLIP + b" HTTP/1.0\r\n\r\n")[0][1]
        print(f"clip: {clip} bytes")
        print(f"{'case':44} {'answers':>7}  statuses (body bytes)")
        for name, head in cases():
            got = exchange(host, port, head)
            shown = ", ".join(f"{status} ({length})" for status, length in got)
            print(f"{name:44} {len(got):>7}  {shown}")
    finally:
        site.terminate()
        site.wait(10)


if __name__ == "__main__":
    main()
