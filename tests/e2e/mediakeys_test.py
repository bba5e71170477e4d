#!/usr/bin/python3
"""The program as the desktop's media keys and now-playing panel see it
(MPRIS), through playerctl, with the song heard on the null sink: after a
line is played the program is the one player listed, with the song's title;
pause silences the sink and play brings the song back; next plays the next
line; stop closes the player window; the name goes when the program ends.
Without a session bus the program still starts and plays.

Run on a virtual display with a session bus and a null sink (headless.sh):
  mediakeys_test.py --program PROGRAM --site SITE
"""

import argparse
import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import screenreader_test as sr  # noqa: E402
from e2eprocesses import DEADLINE_S, fail, start_site, wait_for  # noqa: E402
from screenreader_test import Atspi  # noqa: E402

SERVICE = "org.mpris.MediaPlayer2.qingyou"
NEXT_TITLE = "月亮不睡我不睡"  # the line after the one played
QUIET = 200  # of 32767: the null sink's floor is 0
LONG_KEYWORD = "一座城"
LONG_TITLE = "爱上一座城"  # 5.65 s


def playerctl(*args):
    result = subprocess.run(["playerctl", "--player=qingyou", *args], capture_output=True,
                            text=True, check=False)
    return result.stdout.strip()


def bus_names():
    out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                          "/org/freedesktop/DBus", "org.freedesktop.DBus.ListNames"],
                         capture_output=True, text=True, check=True).stdout
    return [line.split('"')[1] for line in out.splitlines() if '"' in line]


def recent_peak(recording, seconds=0.2):
    """The loudest sample of the last `seconds` recorded."""
    with open(recording.file.name, "rb") as raw:
        raw.seek(0, os.SEEK_END)
        size = raw.tell()
        want = int(8000 * seconds) * 2
        raw.seek(max(0, size - want) // 2 * 2)
        data = raw.read()
    if len(data) < want:
        return None
    samples = memoryview(data[: len(data) // 2 * 2]).cast("h")
    return max((abs(s) for s in samples), default=0)


def quiet(recording):
    peak = recent_peak(recording)
    return peak is not None and peak < QUIET


def loud(recording):
    peak = recent_peak(recording)
    return peak is not None and peak >= sr.LOUD


def timed(what, predicate):
    start = time.monotonic()
    wait_for(what, predicate)
    return time.monotonic() - start


def with_bus(program_path, site_path):
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                   check=True, stdout=subprocess.DEVNULL)
    site, origin = start_site(site_path)
    program = subprocess.Popen([program_path, origin])
    recording = None
    try:
        wait_for("the program's name on the bus", lambda: SERVICE in bus_names())
        if playerctl("status") != "Stopped":
            fail(f"before any song the status is '{playerctl('status')}'")

        # A line played through the accessibility bus, as in the screen-reader test.
        desktop = Atspi.get_desktop(0)
        app = wait_for("the program on the accessibility bus", lambda: next(
            (a for a in sr.children(desktop) if a.get_process_id() == program.pid), None))
        main = wait_for("the main window", lambda: next(
            (f for f in sr.children(app) if any(
                c.get_name() == "搜索结果" for c, _ in sr.walk(f))), None))
        box = sr.find(main, "keyword box", lambda a: "搜索：" in sr.labelled_by(a))
        Atspi.EditableText.set_text_contents(box, sr.KEYWORD)
        button = sr.find(main, "search button", lambda a: a.get_name() == "搜索"
                         and a.get_role_name() == "push button")
        sr.press(button)
        results = sr.find(main, "result list", lambda a: a.get_name() == "搜索结果")
        wait_for("the search's lines", lambda: results.get_child_count() > sr.LINE + 1)
        recording = sr.Recording()
        sr.press(results.get_child_at_index(sr.LINE))
        wait_for("the song", lambda: recording.peak() >= sr.LOUD)

        wait_for("the title on the bus", lambda: playerctl("metadata", "xesam:title") == sr.TITLE)
        wait_for("the status Playing", lambda: playerctl("status") == "Playing")
        subprocess.run(["playerctl", "--player=qingyou", "pause"], check=True)
        silenced = timed("silence after pause", lambda: quiet(recording))
        wait_for("the status Paused", lambda: playerctl("status") == "Paused")
        subprocess.run(["playerctl", "--player=qingyou", "play"], check=True)
        resumed = timed("the song again after play", lambda: loud(recording))
        wait_for("the status Playing", lambda: playerctl("status") == "Playing")
        print(f"mediakeys: pause silenced the sink in {silenced * 1000:.0f} ms, "
              f"play brought it back in {resumed * 1000:.0f} ms")

        subprocess.run(["playerctl", "--player=qingyou", "next"], check=True)
        wait_for("the next line's title", lambda: playerctl("metadata", "xesam:title") == NEXT_TITLE)
        line = results.get_child_at_index(sr.LINE + 1)
        wait_for("the next line current", lambda: sr.has(line, Atspi.StateType.SELECTED))
        wait_for("the next song", lambda: loud(recording))

        # The engine would offer a page's media to the desktop as a player of
        # its own once it is long enough to control (5 s or more): with a song
        # of 5.65 s heard through to its loop, that entry would be there.
        Atspi.EditableText.set_text_contents(box, LONG_KEYWORD)
        sr.press(button)
        # The list's lines change under the reader while it refills: a line
        # counted may already be gone when it is asked for.
        def first_line():
            line = results.get_child_at_index(0) if results.get_child_count() > 0 else None
            return line if line is not None and line.get_name().endswith(LONG_TITLE) else None

        sr.press(wait_for("the long song's line", first_line))
        wait_for("the long song's title", lambda: playerctl("metadata", "xesam:title") == LONG_TITLE)
        heard_from = recording.size()
        wait_for("the long song heard through", lambda: loud(recording)
                 and recording.size() - heard_from >= 8000 * 2 * 6)
        players = subprocess.run(["playerctl", "-l"], capture_output=True, text=True,
                                 check=False).stdout.split()
        if players != ["qingyou"]:
            fail(f"players on the bus: {players}")

        subprocess.run(["playerctl", "--player=qingyou", "stop"], check=True)
        wait_for("the player window closed", lambda: not any(
            f.get_description() for f in sr.children(app)))
        wait_for("the status Stopped", lambda: playerctl("status") == "Stopped")
    finally:
        if recording is not None:
            recording.stop()
        program.terminate()
        program.wait()
        wait_for("the name gone", lambda: SERVICE not in bus_names())
        site.terminate()
        site.wait()


def without_bus(program_path, site_path):
    """Played with the pointer and keys, no session bus to be had."""
    site, origin = start_site(site_path)
    environment = dict(os.environ, DBUS_SESSION_BUS_ADDRESS="unix:path=/nonexistent/bus")
    program = subprocess.Popen([program_path, origin], env=environment)
    recording = sr.Recording()
    try:
        def main_window():
            out = subprocess.run(["xdotool", "search", "--all", "--onlyvisible", "--pid",
                                  str(program.pid), "--name", "窗口"], capture_output=True,
                                 text=True, check=False).stdout.split()
            return out[0] if out else None

        window = wait_for("the main window", main_window)

        def click(cx, cy, repeat=1):
            subprocess.run(["xdotool", "mousemove", "--window", window, "--sync", str(cx), str(cy),
                            "click", "--repeat", str(repeat), "--delay", "80", "1"], check=True)

        click(50, 31)  # the keyword box
        # Typed on the keyboard: a keyword xdotool can type on any layout.
        subprocess.run(["xdotool", "type", "--delay", "50", "Moonlight"], check=True)
        click(144, 22)  # the search button
        # The first line sits at the top of the list; wait for it to be drawn
        # by asking the site's answer to have come: the song plays only then.
        deadline = time.monotonic() + DEADLINE_S
        while recording.peak() < sr.LOUD:
            if time.monotonic() > deadline:
                fail("no song without a session bus")
            click(40, 50, repeat=2)  # the first line
            time.sleep(1)
        if program.poll() is not None:
            fail(f"the program ended with {program.returncode}")
        print("mediakeys: played without a session bus")
    finally:
        recording.stop()
        program.terminate()
        program.wait()
        site.terminate()
        site.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--site", required=True)
    args = parser.parse_args()
    with_bus(args.program, args.site)
    without_bus(args.program, args.site)
    print("mediakeys: PASS")


if __name__ == "__main__":
    main()
