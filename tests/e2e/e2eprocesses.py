"""What the Python end-to-end tests share: failing, waiting by the clock,
the bundled song site on a free port, and the web engine's renderers."""
import os
import subprocess
import sys
import time

DEADLINE_S = 60


def fail(message):
    print(f"FAIL: {message}", file=sys.stderr)
    sys.exit(1)


def wait_for(what, predicate, timeout=DEADLINE_S, said=None):
    """`predicate`'s first true value; fails after `timeout` s, adding what
    `said()` gives, when given, to the message."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            heard = f"; Orca said {said()}" if said else ""
            fail(f"timed out after {timeout} s waiting for {what}{heard}")
        time.sleep(0.1)


def start_site(site):
    """The song site on 127.0.0.1 and a free port: its process and origin."""
    process = subprocess.Popen([site, "--host", "127.0.0.1", "--port", "0"],
                               stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
    for line in process.stdout:
        if "listening on" in line:
            address = line.split("listening on", 1)[1].strip().rstrip("/")
            return process, address if "://" in address else "http://" + address
    fail("the song site did not start")
    return None, None


def renderers(pid):
    """How many of the web engine's renderer processes descend from `pid`."""
    parents, commands = {}, {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="latin-1") as stat:
                parents[int(entry)] = int(stat.read().rsplit(")", 1)[1].split()[1])
            with open(f"/proc/{entry}/cmdline", "rb") as cmdline:
                commands[int(entry)] = cmdline.read()
        except OSError:
            continue

    def descends(process):
        while process > 1:
            process = parents.get(process, 0)
            if process == pid:
                return True
        return False

    return sum(1 for p, c in commands.items() if b"--type=renderer" in c and descends(p))
