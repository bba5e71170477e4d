#!/usr/bin/env python3
"""abuse_figures.py SITE_PROGRAM

Not a test: starts the site on a free loopback port for each probe and prints
what another local user's abuse costs it: plain requests answered while slow
clients trickle their heads, the site's peak memory (VmHWM) after an
oversized body, oversized headers and multi-range requests, answers to
half-closed clients and to pipelined requests, and a burst of connections.
Every loop is bounded in count and time; only 127.0.0.1 is contacted.
"""
import socket
import subprocess
import sys
import threading
import time


class Site:
    def __init__(self, program):
        self.process = subprocess.Popen([program, "--port", "0"], stdout=subprocess.PIPE)
        address = self.process.stdout.readline().decode().split()[-1]
        self.host, port = address.rsplit(":", 1)
        self.port = int(port)

    def peak_mb(self):
        with open(f"/proc/{self.process.pid}/status") as status:
            for line in status:
                if line.startswith("VmHWM:"):
                    return int(line.split()[1]) / 1024
        return -1

    def connect(self, timeout=10):
        sock = socket.create_connection((self.host, self.port), timeout=timeout)
        return sock

    def close(self):
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def read_all(sock, limit_s=10, keep=True):
    """What the site sends until it closes (or limit_s passes without a byte);
    only its length when keep is false."""
    sock.settimeout(limit_s)
    data, length = bytearray(), 0
    try:
        while True:
            chunk = sock.recv(1 << 20)
            if not chunk:
                break
            length += len(chunk)
            if keep:
                data += chunk
    except (socket.timeout, ConnectionResetError):
        pass
    return bytes(data) if keep else length


def request(path, fields=b""):
    return b"GET " + path + b" HTTP/1.1\r\nHost: 127.0.0.1\r\n" + fields + b"\r\n"


def slow_clients(program, slow=8, probes=10, interval=2.0):
    site = Site(program)
    socks = []
    for _ in range(slow):
        s = site.connect()
        s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ")
        socks.append(s)
    stop = threading.Event()

    def trickle():
        while not stop.is_set():
            for s in socks:
                try:
                    s.send(b"a")
                except OSError:
                    pass
            time.sleep(0.2)

    thread = threading.Thread(target=trickle)
    thread.start()
    answered = 0
    for _ in range(probes):
        try:
            s = site.connect(timeout=interval)
            s.sendall(request(b"/sfc.aspx?key=%E7%88%B1&kind=1", b"Connection: close\r\n"))
            if read_all(s, interval).startswith(b"HTTP/1.1 200"):
                answered += 1
            s.close()
        except OSError:
            pass
    stop.set()
    thread.join()
    for s in socks:
        s.close()
    site.close()
    print(f"slow clients: {slow} trickling, {answered} of {probes} plain searches answered "
          f"(each given {interval:.0f} s)")


def memory(program):
    clip = b"/audio/3101456.wav"
    cases = []

    def body(site):
        s = site.connect()
        total = 256 << 20
        s.sendall(b"POST /sfc.aspx HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: "
                  + str(total).encode() + b"\r\n\r\n")
        chunk, sent = b"x" * (1 << 20), 0
        try:
            while sent < total:
                s.sendall(chunk)
                sent += len(chunk)
        except OSError:
            pass
        answer = read_all(s, 15)
        s.close()
        return f"256 MiB body: {sent >> 20} MiB taken, answer {answer[:12].decode(errors='replace')!r}"

    def headers(site):
        s = site.connect()
        total = 40 << 20
        s.sendall(b"GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        line = b"X-Filler: " + b"a" * 1000 + b"\r\n"
        sent = 0
        try:
            while sent < total:
                s.sendall(line * 64)
                sent += len(line) * 64
        except OSError:
            pass
        answer = read_all(s, 15)
        s.close()
        return f"40 MiB of headers: {sent >> 20} MiB taken, answer {answer[:12].decode(errors='replace')!r}"

    def ranges(site, parallel=4):
        range_field = b"Range: bytes=0-" + b",0-" * 2700 + b"\r\n"
        sizes = [0] * parallel

        def one(i):
            s = site.connect(timeout=60)
            s.sendall(request(clip, range_field + b"Connection: close\r\n"))
            sizes[i] = read_all(s, 60, keep=False)
            s.close()

        threads = [threading.Thread(target=one, args=(i,)) for i in range(parallel)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
        return (f"{parallel} parallel requests of {len(range_field) // 1024} KiB of ranges: "
                f"answers of {max(sizes) / 1e6:.1f} MB each")

    for name, probe in (("body", body), ("headers", headers), ("ranges", ranges)):
        site = Site(program)
        s = site.connect()
        s.sendall(request(clip, b"Connection: close\r\n"))
        read_all(s)
        s.close()
        before = site.peak_mb()
        what = probe(site)
        print(f"memory, {what}; peak RSS {before:.0f} MB before, {site.peak_mb():.0f} MB after")
        site.close()


def half_close(program, tries=200):
    site = Site(program)
    answered = 0
    for _ in range(tries):
        s = site.connect()
        s.sendall(request(b"/sfc.aspx?key=%E7%88%B1&kind=1"))
        s.shutdown(socket.SHUT_WR)
        if read_all(s, 5).startswith(b"HTTP/1.1 200"):
            answered += 1
        s.close()
    site.close()
    print(f"half-closed clients: {answered} of {tries} answered")


def pipelined(program, count=10):
    site = Site(program)
    s = site.connect()
    s.sendall(b"".join(request(b"/", b"Connection: close\r\n" if i == count - 1 else b"")
                       for i in range(count)))
    answers = read_all(s, 10).count(b"HTTP/1.1 200")
    s.close()
    site.close()
    print(f"pipelined: {answers} of {count} requests sent in one write answered")


def burst(program, count=500):
    site = Site(program)
    start = time.monotonic()
    socks, slowest = [], 0.0
    for _ in range(count):
        s = socket.socket()
        s.setblocking(False)
        s.connect_ex((site.host, site.port))
        socks.append(s)
    answered = 0
    for s in socks:
        s.setblocking(True)
        s.settimeout(30)
        try:
            s.sendall(request(b"/", b"Connection: close\r\n"))
            if read_all(s, 30).startswith(b"HTTP/1.1 200"):
                answered += 1
        except OSError:
            pass
        slowest = time.monotonic() - start
        s.close()
    site.close()
    print(f"burst: {answered} of {count} simultaneous connections answered, "
          f"the last {slowest:.2f} s after the burst")


def main():
    program = sys.argv[1]
    slow_clients(program)
    memory(program)
    half_close(program)
    pipelined(program)
    burst(program)


if __name__ == "__main__":
    main()
