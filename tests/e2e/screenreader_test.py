#!/usr/bin/python3
"""The program driven as a screen reader drives it, through the accessibility
bus (AT-SPI) from another process: it finds the keyword box by its label,
types a keyword and presses 搜索, finds the list by its name, presses a line's
play action and hears the song on the null sink. Every frame reported as
showing must be a window mapped on the X display, only one object may report
the focus, and the player page's text must be readable. The program keeps
nothing in its home directory.

Run on a virtual display with a session bus and a null sink (headless.sh):
  screenreader_test.py --program PROGRAM --site SITE [--dump]
--dump prints each window's tree (role, name, actions) once the song plays.
"""

import argparse
import os
import subprocess
import tempfile
import warnings

from e2eprocesses import fail, renderers, start_site, wait_for

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

# get_action_name is the non-localized name ("Press"), what a client matches.
warnings.filterwarnings("ignore", category=DeprecationWarning)

KEYWORD = "月亮"
LINE = 1  # the second line: 月亮上的秋千
TITLE = "月亮上的秋千"
LOUD = 500  # of 32767: the bundled songs play far louder than this


def children(acc):
    for i in range(acc.get_child_count()):
        child = acc.get_child_at_index(i)
        if child is not None:
            yield child


def walk(acc, depth=0):
    yield acc, depth
    for child in children(acc):
        yield from walk(child, depth + 1)


def has(acc, state):
    return acc.get_state_set().contains(state)


def actions(acc):
    try:
        count = Atspi.Action.get_n_actions(acc)
    except Exception:  # no action interface
        return []
    return [Atspi.Action.get_action_name(acc, i) for i in range(count)]


def press(acc, action="Press"):
    names = actions(acc)
    if action not in names:
        fail(f"{acc.get_role_name()} '{acc.get_name()}' has no {action} action: {names}")
    Atspi.Action.do_action(acc, names.index(action))


def find(root, what, predicate):
    for acc, _ in walk(root):
        if predicate(acc):
            return acc
    fail(f"no {what} under {root.get_role_name()} '{root.get_name()}'")
    return None


def labelled_by(acc):
    names = []
    for relation in acc.get_relation_set() or []:
        if relation.get_relation_type() == Atspi.RelationType.LABELLED_BY:
            names += [relation.get_target(i).get_name() for i in range(relation.get_n_targets())]
    return names


def text_of(acc):
    try:
        return Atspi.Text.get_text(acc, 0, -1) or ""
    except Exception:  # no text interface
        return acc.get_name() or ""


def dump(root):
    for acc, depth in walk(root):
        extra = ", ".join(actions(acc))
        print(f"  {'  ' * depth}{acc.get_role_name()} '{acc.get_name()}'"
              + (f" [{extra}]" if extra else ""))


def viewable_windows(pid):
    """Geometry (x, y, width, height) of each mapped X window of `pid`."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)],
                           capture_output=True, text=True, check=False).stdout.split()
    geometries = []
    for window in found:
        out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", window],
                             capture_output=True, text=True, check=False).stdout
        values = dict(line.split("=", 1) for line in out.split() if "=" in line)
        if {"X", "Y", "WIDTH", "HEIGHT"} <= values.keys():
            geometries.append(tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT")))
    return geometries


class Recording:
    """The null sink's monitor, recorded raw; its loudest sample so far."""

    def __init__(self):
        self.file = tempfile.NamedTemporaryFile(prefix="screenreader-", suffix=".raw")
        self.process = subprocess.Popen(
            ["parec", "--device=qingyou_null.monitor", "--format=s16le", "--rate=8000",
             "--channels=1", "--raw"], stdout=self.file)

    def peak(self):
        with open(self.file.name, "rb") as raw:
            data = raw.read()
        samples = memoryview(data[: len(data) // 2 * 2]).cast("h")
        return max((abs(s) for s in samples), default=0)

    def size(self):
        return os.path.getsize(self.file.name)

    def stop(self):
        self.process.terminate()
        self.process.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--site", required=True)
    parser.add_argument("--dump", action="store_true")
    args = parser.parse_args()

    # What a screen reader's session does at login: the accessibility bus up
    # and switched on, so that applications export their trees.
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                   check=True, stdout=subprocess.DEVNULL)

    site, origin = start_site(args.site)
    # A home of its own, to see that the program keeps nothing there.
    home = tempfile.TemporaryDirectory(prefix="screenreader-home-")
    program = subprocess.Popen([args.program, origin], env=dict(
        {k: v for k, v in os.environ.items() if not k.startswith("XDG_") or k == "XDG_RUNTIME_DIR"},
        HOME=home.name))
    recording = None
    try:
        desktop = Atspi.get_desktop(0)
        app = wait_for("the program on the accessibility bus", lambda: next(
            (a for a in children(desktop) if a.get_process_id() == program.pid), None))
        main_frame = wait_for("the main window", lambda: next(
            (f for f in children(app) if any(
                c.get_role_name() == "list" and c.get_name() == "搜索结果"
                for c, _ in walk(f))), None))

        box = find(main_frame, "keyword box", lambda a: "搜索：" in labelled_by(a))
        if box.get_name() != "搜索：":
            fail(f"the keyword box is named '{box.get_name()}'")
        Atspi.EditableText.set_text_contents(box, KEYWORD)
        button = find(main_frame, "search button",
                      lambda a: a.get_role_name() == "push button" and a.get_name() == "搜索")
        press(button)

        results = find(main_frame, "result list", lambda a: a.get_name() == "搜索结果")
        wait_for("the search's lines", lambda: results.get_child_count() > LINE)
        line = results.get_child_at_index(LINE)
        if not line.get_name().endswith(TITLE):
            fail(f"line {LINE + 1} reads '{line.get_name()}'")
        link = find(main_frame, "mode link", lambda a: a.get_role_name() == "link")
        if actions(link) != ["Press"]:
            fail(f"the mode link offers {actions(link)}")

        recording = Recording()
        press(line)
        wait_for("the song on the null sink", lambda: recording.peak() >= LOUD)
        print(f"screenreader: heard the song (peak {recording.peak()})")
        if not has(line, Atspi.StateType.SELECTED):
            fail("the played line is not the selected one")

        player = wait_for("the player window", lambda: next(
            (f for f in children(app)
             if f.get_description() == TITLE and has(f, Atspi.StateType.SHOWING)), None))
        find(player, "strip named after the song", lambda a: a.get_name() == TITLE)
        # The page's own text, as the engine exports it.
        document = wait_for("the player page's document", lambda: next(
            (a for a, _ in walk(player) if a.get_role_name() == "document web"), None))
        wait_for("the player page's text", lambda: any(
            TITLE in text_of(a) for a, _ in walk(document) if a is not document))

        # The spare player window is made a while after a player opens, with
        # a renderer of its own: once a second renderer runs, it exists, shown
        # off the screen, and must not be reported.
        wait_for("the spare player window's renderer", lambda: renderers(program.pid) >= 2)
        frames = [f for f in children(app) if has(f, Atspi.StateType.SHOWING)]
        windows = viewable_windows(program.pid)
        sizes = sorted((w, h) for _, _, w, h in windows)
        for frame in frames:
            extents = frame.get_extents(Atspi.CoordType.SCREEN)
            if (extents.width, extents.height) not in sizes:
                fail(f"frame '{frame.get_name()}' ({extents.width}x{extents.height}) is "
                     f"reported showing but no window of that size is mapped: {windows}")
        if len(frames) != len(windows):
            fail(f"{len(frames)} frames reported showing, {len(windows)} windows mapped")

        # One focus: the strip is disabled and its page never claims it, with
        # the player window active or the main window's keyword box focused.
        def focused():
            return [a for a, _ in walk(app) if has(a, Atspi.StateType.FOCUSED)]

        in_player = [a for a in focused() if a in [p for p, _ in walk(player)]]
        if in_player:
            fail("the player window's objects report the focus: "
                 + ", ".join(f"{a.get_role_name()} '{a.get_name()}'" for a in in_player))
        subprocess.run(["xdotool", "search", "--all", "--pid", str(program.pid), "--name",
                        "窗口", "windowactivate", "--sync"], check=True)
        Atspi.Component.grab_focus(box)
        wait_for("the keyword box's focus", lambda: has(box, Atspi.StateType.FOCUSED))
        if focused() != [box]:
            fail("objects reporting the focus: "
                 + ", ".join(f"{a.get_role_name()} '{a.get_name()}'" for a in focused()))

        if args.dump:
            for frame in children(app):
                print(f"frame '{frame.get_name()}' ({frame.get_description()}):")
                dump(frame)
    finally:
        if recording is not None:
            recording.stop()
        program.terminate()
        program.wait()
        site.terminate()
        site.wait()
    # The sound library's cookie is the sound server's, there on any desktop.
    kept = [os.path.relpath(os.path.join(d, f), home.name)
            for d, _, files in os.walk(home.name) for f in files]
    kept = [k for k in kept if k != os.path.join(".config", "pulse", "cookie")]
    if kept:
        fail(f"the program left files in its home: {kept}")
    home.cleanup()
    print("screenreader: PASS")


if __name__ == "__main__":
    main()
