#!/usr/bin/python3
"""Memory of a process tree: a process and all its descendants (for the
program, its web engine's zygotes, renderers and helpers).

  footprint.py [--samples N] [--interval SECONDS] PID

Prints one line of key=value figures, each the median of N samples taken
SECONDS apart (default 3 samples, 1 s), with the smallest and largest
beside it:
  procs            processes in the tree
  footprint_kib    distinct physical pages mapped by any process of the
                   tree: pages two processes share count once, pages of a
                   library count if the tree maps them at all (needs root,
                   which alone may read page frame numbers)
  uss_kib          sum over the tree of each process's own pages
                   (Private_Clean + Private_Dirty of smaps_rollup)
  pss_kib          sum over the tree of Pss (shared pages split among all
                   the processes, in the tree or not, that map them)
  footprint_from   "pfn" when counted from page frames; "uss" when they
                   cannot be read, and the footprint is the sum of USS
  kinds            the processes by kind (--type= of the engine's helpers)
  samples          how many samples found the tree
A figure that moved between samples is given as median,min,max.
Exits 1, saying why, when the tree is gone before any sample.
"""

import argparse
import array
import os
import statistics
import sys
import time

PAGE = os.sysconf("SC_PAGE_SIZE")
PFN_MASK = (1 << 55) - 1
PRESENT = 1 << 63


def parents():
    """pid -> parent pid of every process now."""
    result = {}
    for name in os.listdir("/proc"):
        if not name.isdigit():
            continue
        try:
            with open(f"/proc/{name}/stat", encoding="ascii", errors="replace") as stat:
                # The name in parentheses may hold spaces and parentheses.
                fields = stat.read().rsplit(")", 1)[1].split()
        except OSError:
            continue
        result[int(name)] = int(fields[1])
    return result


def tree(root):
    """root and its descendants that are running now; empty when root is gone."""
    ppid = parents()
    if root not in ppid:
        return []
    children = {}
    for pid, parent in ppid.items():
        children.setdefault(parent, []).append(pid)
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return sorted(found)


def kind(pid):
    """The engine helper's --type (a utility with its service), else the
    program's name; None when pid has gone."""
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            # The engine's helpers rewrite their command line as one string.
            args = cmdline.read().replace(b"\0", b" ").decode(errors="replace").split()
    except OSError:
        return None
    options = dict(arg[2:].split("=", 1) for arg in args if arg.startswith("--") and "=" in arg)
    if "type" in options:
        service = options.get("utility-sub-type", "").split(".")[0]
        return options["type"] + (":" + service if service else "")
    return os.path.basename(args[0]) if args else "?"


def rollup(pid):
    """(uss_kib, pss_kib) of one process; None when it has gone."""
    values = {}
    try:
        with open(f"/proc/{pid}/smaps_rollup", encoding="ascii") as smaps:
            for line in smaps:
                parts = line.split()
                if len(parts) == 3 and parts[2] == "kB":
                    values[parts[0].rstrip(":")] = int(parts[1])
    except OSError:
        return None
    return values.get("Private_Clean", 0) + values.get("Private_Dirty", 0), values.get("Pss", 0)


def resident_ranges(pid):
    """(start, end) of the mappings of pid that have pages in memory."""
    ranges, start, end = [], None, None
    with open(f"/proc/{pid}/smaps", encoding="ascii", errors="replace") as smaps:
        for line in smaps:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                low, high = head.split("-")
                start, end = int(low, 16), int(high, 16)
            elif head == "Rss:" and start is not None and int(line.split()[1]) > 0:
                ranges.append((start, end))
    return ranges


def frames(pid, into):
    """Adds the page frame numbers of pid's pages in memory to `into`; returns
    how many present pages had no frame number (it is hidden without root)."""
    hidden = 0
    fd = os.open(f"/proc/{pid}/pagemap", os.O_RDONLY)
    try:
        for start, end in resident_ranges(pid):
            first, count = start // PAGE, (end - start) // PAGE
            try:
                data = os.pread(fd, count * 8, first * 8)
            except OSError:  # [vsyscall] and the like
                continue
            entries = array.array("Q")
            entries.frombytes(data[: len(data) // 8 * 8])
            present = [entry & PFN_MASK for entry in entries if entry & PRESENT]
            into.update(present)
            hidden += present.count(0)
    finally:
        os.close(fd)
    return hidden


def sample(root, pfn_wanted):
    """One sample of the tree, or None when root is gone."""
    pids = tree(root)
    if not pids:
        return None
    uss = pss = 0
    kinds = {}
    pfns = set()
    pfn_ok = pfn_wanted
    counted = 0
    for pid in pids:
        figures = rollup(pid)
        if figures is None:
            continue
        if pfn_ok:
            try:
                if frames(pid, pfns) > 0:
                    pfn_ok = False
            except OSError:
                pfn_ok = False
        counted += 1
        uss += figures[0]
        pss += figures[1]
        name = kind(pid) or "?"
        kinds[name] = kinds.get(name, 0) + 1
    pfns.discard(0)
    return {
        "procs": counted,
        "footprint_kib": len(pfns) * PAGE // 1024 if pfn_ok else uss,
        "uss_kib": uss,
        "pss_kib": pss,
        "footprint_from": "pfn" if pfn_ok else "uss",
        "kinds": "+".join(f"{k}*{n}" if n > 1 else k for k, n in sorted(kinds.items())),
    }


def main():
    parser = argparse.ArgumentParser(description="Memory of a process tree.")
    parser.add_argument("--samples", type=int, default=3)
    parser.add_argument("--interval", type=float, default=1.0)
    parser.add_argument("pid", type=int)
    args = parser.parse_args()

    samples = []
    pfn_wanted = os.geteuid() == 0
    for i in range(max(1, args.samples)):
        if i > 0:
            time.sleep(args.interval)
        taken = sample(args.pid, pfn_wanted)
        if taken is None:
            break
        pfn_wanted = pfn_wanted and taken["footprint_from"] == "pfn"
        samples.append(taken)
    if not samples:
        print(f"footprint.py: process {args.pid} is not running", file=sys.stderr)
        return 1

    fields = []
    for key in ("procs", "footprint_kib", "uss_kib", "pss_kib"):
        values = [s[key] for s in samples]
        median = int(statistics.median_low(values))
        if min(values) == max(values):
            fields.append(f"{key}={median}")
        else:
            fields.append(f"{key}={median},{min(values)},{max(values)}")
    # A sample that could not read frames makes every footprint a USS sum.
    source = "pfn" if all(s["footprint_from"] == "pfn" for s in samples) else "uss"
    if source == "uss":
        for taken in samples:
            taken["footprint_kib"] = taken["uss_kib"]
    kinds = sorted({s["kinds"] for s in samples})
    fields += [f"footprint_from={source}", f"kinds={'|'.join(kinds)}", f"samples={len(samples)}"]
    print(" ".join(fields))
    return 0


if __name__ == "__main__":
    sys.exit(main())
