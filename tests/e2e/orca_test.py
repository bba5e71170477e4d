#!/usr/bin/python3
"""The program used as a blind person uses it: keys only, with the Orca screen
reader listening, and what Orca says read from its debug log.

It checks that after a search Orca says how many songs were found; Down in
the keyword box reaches line 1 and Orca reads each line with its number;
Enter plays the line (heard on the null sink) and Orca names the player
window and its song once; Orca's flat review reads the player page's song
line; Esc closes the player and the song stops; the mode link's key shows the
box, Orca reads it, and Enter on it switches the mode.

Orca refuses to start beside another Orca of the same user, so as root the
test runs in a PID namespace of its own (unshare); as another user, no other
Orca of that user may run meanwhile. Orca speaks through a
speech-dispatcher of the test's own whose one module pipes espeak-ng into
paplay on a sink of its own: the server's built-in sound output could not
open PulseAudio here and then stopped answering, which froze Orca. Orca's
debug file is made line-buffered (orca/sitecustomize.py), so the log is never
behind what was said.

Run on a virtual display with a window manager, a session bus and a null
sink (headless.sh --window-manager):
  orca_test.py --program PROGRAM --site SITE
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

from e2eprocesses import DEADLINE_S, fail, renderers, start_site, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
KEYWORD = "月亮"
COUNT = 7  # songs of the bundled site whose title holds KEYWORD
TITLE_2 = "月亮上的秋千"  # line 2
LOUD = 500  # of 32767: the bundled songs play far louder than this
SPEECH_SINK = "orca_speech"


def key(*keys):
    subprocess.run(["xdotool", "key", "--delay", "150", *keys], check=True)


class Orca:
    """Orca with a speech server of its own, logging to a debug file."""

    # A line of the debug log: time, "SPEECH OUTPUT: 'what'", maybe the voice
    # (as {...} or [{...}]).
    SPOKEN = re.compile(r"SPEECH OUTPUT: '(.*)'(?: *\[?\{.*\}\]?)? *$")

    def __init__(self, work):
        self.log = os.path.join(work, "orca-debug.out")
        config = os.path.join(work, "config")
        speechd = os.path.join(config, "speech-dispatcher")
        os.makedirs(speechd)
        module = os.path.join(speechd, "espeak-ng-paplay.conf")
        with open(module, "w", encoding="utf-8") as conf:
            conf.write(
                'GenericExecuteSynth "printf %s \\\'$DATA\\\' | espeak-ng -v $VOICE -s $RATE'
                f' -q --stdin --stdout | paplay --device={SPEECH_SINK}"\n'
                'AddVoice "en" "MALE1" "en"\n'
                'AddVoice "zh" "MALE1" "cmn"\n')
        with open(os.path.join(speechd, "speechd.conf"), "w", encoding="utf-8") as conf:
            conf.write(f'AddModule "espeak-ng-paplay" "sd_generic" "{module}"\n'
                       'DefaultModule espeak-ng-paplay\n'
                       f'LogDir "{work}"\n')
        subprocess.run(["pactl", "load-module", "module-null-sink", f"sink_name={SPEECH_SINK}"],
                       check=True, stdout=subprocess.DEVNULL)
        prefs = os.path.join(work, "orca-prefs")
        os.makedirs(prefs)
        env = dict(os.environ, XDG_CONFIG_HOME=config, HOME=work, LANG="C.UTF-8",
                   LC_ALL="C.UTF-8", QINGYOU_ORCA_DEBUG_FILE=self.log,
                   PYTHONPATH=os.path.join(HERE, "orca"))
        self.process = subprocess.Popen(["orca", "--debug-file", self.log, "-u", prefs],
                                        env=env, stdout=subprocess.DEVNULL,
                                        stderr=subprocess.STDOUT)
        self.mark = 0

    def spoken(self):
        try:
            with open(self.log, encoding="utf-8", errors="replace") as log:
                lines = log.read().splitlines()
        except FileNotFoundError:
            return []
        return [m.group(1) for m in map(self.SPOKEN.search, lines) if m]

    def since_mark(self):
        return self.spoken()[self.mark:]

    def step(self, name, keys=()):
        """Starts a step: what Orca says from here on belongs to it."""
        self.mark = len(self.spoken())
        print(f"orca: {name}: {' '.join(keys) or '-'}", flush=True)
        if keys:
            key(*keys)

    def hears(self, what, predicate, timeout=DEADLINE_S):
        """Waits until something said in this step satisfies `predicate`;
        returns everything said in the step up to then."""
        said = wait_for(what, lambda: (lambda s: s if predicate(s) else None)(self.since_mark()),
                        timeout, said=self.since_mark)
        print(f"orca:   said {said}", flush=True)
        return said

    def stop(self):
        self.process.terminate()
        try:
            self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def any_line(pattern):
    regex = re.compile(pattern)
    return lambda said: any(regex.search(s) for s in said)


class Recording:
    """The null sink's monitor, recorded raw at 8 kHz, 16 bits, mono."""

    def __init__(self, work):
        self.path = os.path.join(work, "sink.raw")
        self.file = open(self.path, "wb")
        self.process = subprocess.Popen(
            ["parec", "--device=qingyou_null.monitor", "--format=s16le", "--rate=8000",
             "--channels=1", "--raw"], stdout=self.file)

    def size(self):
        return os.path.getsize(self.path)

    def peak(self, start=0):
        with open(self.path, "rb") as raw:
            raw.seek(start)
            data = raw.read()
        samples = memoryview(data[: len(data) // 2 * 2]).cast("h")
        return max((abs(s) for s in samples), default=0)

    def stop(self):
        self.process.terminate()
        self.process.wait()
        self.file.close()


def run(orca, program, recording):
    orca.step("start")
    orca.hears("the main window and the keyword box",
               lambda s: any_line(r"青柚_歌曲   \[窗口\] frame")(s) and any_line(r"^搜索： text")(s))

    orca.step("type the keyword")
    subprocess.run(["xdotool", "type", "--delay", "150", KEYWORD], check=True)
    orca.hears("the keyword echoed", any_line(KEYWORD[-1]))
    orca.step("to the search button", ["Tab"])
    orca.hears("the search button", any_line(r"^搜索 push button"))
    orca.step("search", ["space"])
    orca.hears("the count", any_line(rf"(^| ){COUNT} 首歌曲"))

    orca.step("back to the box", ["shift+Tab"])
    orca.hears("the keyword box", any_line(r"^搜索： text"))
    orca.step("down into the list", ["Down"])
    orca.hears("line 1 with its number", any_line(r"^1 +\S"))
    orca.step("next line", ["Down"])
    orca.hears("line 2 with its number", any_line(rf"^2 +{TITLE_2}"))

    # The player window is made ahead, off the screen, while the lines are
    # read (its page has a renderer of its own): Enter shows that one, the
    # way that hid it from Orca.
    wait_for("the player window made ahead", lambda: renderers(program.pid) >= 1)
    orca.step("play the line", ["Return"])
    played_from = orca.mark
    wait_for("the song on the null sink", lambda: recording.peak() >= LOUD)
    print(f"orca: heard the song (peak {recording.peak()})", flush=True)
    orca.hears("the player window named with its song",
               lambda s: any_line(r"^青柚_歌曲 frame")(s) and any_line(rf"^{TITLE_2}\.?$")(s))

    # Flat review from where the focus is, line by line down the window:
    # the page's song line is read.
    orca.step("flat review the player", ["KP_Up"])
    reviewed_from = orca.mark
    orca.hears("a flat review line", lambda s: len(s) > 0)
    for _ in range(6):
        if any(f"♪ {TITLE_2}" in s for s in orca.since_mark()):
            break
        before = len(orca.since_mark())
        key("KP_Page_Up")
        wait_for("the next flat review line", lambda: len(orca.since_mark()) > before,
                 said=orca.since_mark)
    orca.hears("the page's song line in flat review", any_line(rf"♪ {TITLE_2}"))
    # Everything said about the player came before the flat review's first
    # line, which Orca says only once it has dealt with what came before.
    announced = [s for s in orca.spoken()[played_from:reviewed_from] if s.startswith("青柚_歌曲 frame")]
    if len(announced) != 1:
        fail(f"the player window was announced {len(announced)} times: "
             f"{orca.spoken()[played_from:reviewed_from]}")

    orca.step("close the player", ["Escape"])
    orca.hears("the main window again", any_line(r"青柚_歌曲   \[窗口\] frame"))
    # A second of the sink from when Orca is back in the main window.
    quiet_from = recording.size()
    wait_for("a second of the sink after the close", lambda: recording.size() >= quiet_from + 16000)
    if recording.peak(quiet_from) >= LOUD:
        fail(f"the song still plays after Esc (peak {recording.peak(quiet_from)})")

    orca.step("switch the mode", ["alt+m"])
    orca.hears("the information box", any_line(r"悬浮模式设置成功"))
    orca.step("dismiss the box", ["Return"])
    orca.hears("the main window in floating mode", any_line(r"青柚_歌曲   \[悬浮\] frame"))


def in_a_pid_namespace_of_its_own():
    """As root, runs this script again as the first process of a PID
    namespace of its own, where Orca sees no other Orca; everything started
    in it ends with it. Returns only in the process that goes on."""
    if os.getuid() != 0 or os.getpid() == 1:
        return
    command = ["unshare", "--pid", "--fork", "--mount-proc", "--kill-child",
               sys.executable, os.path.abspath(__file__), *sys.argv[1:]]
    sys.exit(subprocess.run(command, check=False).returncode)


def main():
    in_a_pid_namespace_of_its_own()
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--site", required=True)
    args = parser.parse_args()
    for tool in ("orca", "speech-dispatcher", "espeak-ng", "paplay", "xdotool"):
        if shutil.which(tool) is None:
            fail(f"{tool} is missing (run scripts/setup.sh)")

    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus",
                    "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                    "string:org.a11y.Status", "string:IsEnabled", "variant:boolean:true"],
                   check=True, stdout=subprocess.DEVNULL)
    work = tempfile.mkdtemp(prefix="orca-test-")
    site, origin = start_site(args.site)
    orca = program = recording = None
    ok = False
    try:
        orca = Orca(work)
        orca.hears("Orca's start", any_line(r"Screen reader on"))
        program = subprocess.Popen([args.program, origin])
        recording = Recording(work)
        run(orca, program, recording)
        ok = True
    finally:
        for part in (recording, orca):
            if part is not None:
                part.stop()
        if program is not None:
            program.terminate()
            program.wait()
        site.terminate()
        site.wait()
        if ok:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print(f"orca: the debug log is kept in {orca.log if orca else work}", file=sys.stderr)
    print("orca: PASS")


if __name__ == "__main__":
    main()
