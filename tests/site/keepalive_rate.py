#!/usr/bin/env python3
"""keepalive_rate.py SITE_PROGRAM [REQUESTS] [SECONDS]

Not a test: starts the site on a free loopback port and prints how many
requests a second one client gets answered when it sends each request on a
kept-alive connection after the answer to the one before (a new connection
only when the site closes one). Stops after REQUESTS requests (default 2000)
or SECONDS seconds (default 20), whichever comes first.
"""
import socket
import subprocess
import sys
import time


def read_answer(sock, pending):
    """One whole answer (framed by Content-Length) from the socket, and what
    came after it; None when the site closed the connection first."""
    while b"\r\n\r\n" not in pending:
        chunk = sock.recv(65536)
        if not chunk:
            return None, b""
        pending += chunk
    head, _, rest = pending.partition(b"\r\n\r\n")
    length = 0
    for line in head.split(b"\r\n")[1:]:
        name, _, value = line.partition(b":")
        if name.strip().lower() == b"content-length":
            length = int(value)
    while len(rest) < length:
        chunk = sock.recv(65536)
        if not chunk:
            return None, b""
        rest += chunk
    return (head, rest[:length]), rest[length:]


def main():
    program = sys.argv[1]
    limit = int(sys.argv[2]) if len(sys.argv) > 2 else 2000
    seconds = float(sys.argv[3]) if len(sys.argv) > 3 else 20.0
    site = subprocess.Popen([program, "--port", "0"], stdout=subprocess.PIPE)
    try:
        address = site.stdout.readline().decode().split()[-1]
        host, port = address.rsplit(":", 1)
        request = b"GET /sfc.aspx?key=%E7%88%B1&kind=1 HTTP/1.1\r\nHost: " + address.encode() + b"\r\n\r\n"
        sock, pending, connections, answered = None, b"", 0, 0
        start = time.monotonic()
        while answered < limit and time.monotonic() - start < seconds:
            if sock is None:
                sock = socket.create_connection((host, int(port)))
                pending, connections = b"", connections + 1
            sock.sendall(request)
            answer, pending = read_answer(sock, pending)
            if answer is None or b"connection: close" in answer[0].lower():
                sock.close()
                sock = None
            if answer is not None:
                answered += 1
        elapsed = time.monotonic() - start
        print(f"{answered} requests in {elapsed:.2f} s on {connections} connections: "
              f"{answered / elapsed:.0f} requests/s, {1000 * elapsed / answered:.2f} ms each")
    finally:
        site.terminate()
        site.wait()


if __name__ == "__main__":
    main()
