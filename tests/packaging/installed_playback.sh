#!/usr/bin/env bash
# installed_playback.sh BINDIR COMMAND [ARG...]
#
# Plays a song with an installed program as a user would: starts COMMAND (the
# desktop entry's command), searches for "Moonlight" and double-clicks the
# first line, then waits until the song is heard on the null sink, closes the
# windows with Esc and checks that the program ended and that the song site
# it brought up (BINDIR/qingyou-site) went away with it. Runs inside
# scripts/headless.sh, which provides the display and the recorded null sink;
# the program is built for the bundled site on 127.0.0.1.
set -euo pipefail

if (($# < 2)); then
  echo "usage: installed_playback.sh BINDIR COMMAND [ARG...]" >&2
  exit 2
fi
bindir=$(realpath "$1")
shift
for tool in xdotool parec sox; do
  command -v "$tool" >/dev/null || {
    echo "installed_playback.sh: $tool is missing (run scripts/setup.sh)" >&2
    exit 2
  }
done

source "$(dirname "$0")/../support/processes.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/qingyou-played.XXXXXX")
program=""
recorder=""
cleanup() {
  [[ -n $recorder ]] && kill "$recorder" 2>/dev/null
  [[ -n $program ]] && kill -KILL "$program" 2>/dev/null
  rm -rf "$work"
  return 0
}
trap cleanup EXIT

say() { echo "installed_playback: $*"; }
fail() {
  echo "installed_playback: FAIL: $*" >&2
  exit 1
}


# The pid of the running qingyou-site from BINDIR, if any.
site_pid() {
  local exe
  for exe in /proc/[0-9]*/exe; do
    if [[ $(readlink "$exe" 2>/dev/null) == "$bindir/qingyou-site" ]]; then
      exe=${exe#/proc/}
      echo "${exe%/exe}"
      return 0
    fi
  done
  return 1
}
site_gone() { ! site_pid >/dev/null && ! (exec 3<>/dev/tcp/127.0.0.1/18765) 2>/dev/null; }
# Windows on screen whose title matches $1.
find_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
find_window() { find_windows "$1" | tail -n1; }
window_there() { [[ -n $(find_window "$1") ]]; }

# Sound: the null sink's monitor as raw 16-bit mono, measured one second at a
# time.
rate=44100
parec -d qingyou_null.monitor --raw --format=s16le --rate=$rate --channels=1 >"$work/sound.raw" &
recorder=$!
loud() {
  local rms
  rms=$(tail -c $((rate * 2)) "$work/sound.raw" |
    sox -t raw -r $rate -e signed -b 16 -c 1 - -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}')
  [[ -n $rms ]] && awk -v r="$rms" 'BEGIN { exit !(r >= 0.01) }' && echo "$rms" >"$work/rms"
}

site_gone || fail "something serves 127.0.0.1:18765 before the program starts"

"$@" >"$work/program.log" 2>&1 &
program=$!
main_title='^青柚_歌曲   \[窗口\]$'
wait_for 60 'window_there "$main_title"' ||
  fail "no main window within 60 s on display $DISPLAY, which" \
    "$(xdpyinfo >/dev/null 2>&1 && echo answers || echo does not answer): $(cat "$work/program.log")"
main=$(find_window "$main_title")
say "main window $main"

site=$(site_pid) || fail "the desktop entry's command started no song site from $bindir"
(exec 3<>/dev/tcp/127.0.0.1/18765) 2>/dev/null || fail "the song site does not serve 127.0.0.1:18765"
say "song site pid $site serves 127.0.0.1:18765"

# Control positions of the main window's layout (client area, no window
# manager here): the keyword box at 8,21 88x20, the button at 104,6 80x32,
# the list from 3,42 with the first line at its top.
xdotool mousemove --window "$main" 50 31 click 1
xdotool windowfocus --sync "$main"
xdotool type --delay 40 "Moonlight"
xdotool mousemove --window "$main" 144 22 click 1
sleep 0.5
xdotool mousemove --window "$main" 40 52 click --repeat 2 --delay 60 1

player_title='^青柚_歌曲$'
wait_for 60 'window_there "$player_title"' || fail "no player window after the double-click"
player=$(find_window "$player_title")
say "player window $player"
wait_for 120 loud || fail "nothing was heard within 120 s of the double-click"
say "heard the song: rms $(cat "$work/rms") of full scale"

# Esc on each window still on screen, as often as it takes. The windows are
# looked up again each time: a window whose strip draws through OpenGL may
# have been replaced by the toolkit since it was first found.
close_windows() {
  local window
  for window in $(find_windows "$player_title") $(find_windows "$main_title"); do
    timeout 5 xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
  done
  ! alive "$program"
}
closed=0
for _ in $(seq 30); do
  if close_windows; then
    closed=1
    break
  fi
  sleep 0.5
done
((closed == 1)) || fail "the program did not end after its windows were closed"
status=0
wait "$program" || status=$?
program=""
((status == 0)) || fail "the program ended with status $status: $(cat "$work/program.log")"
wait_for 15 site_gone || fail "the song site (pid $site) is still there after the program ended"
say "the program ended and its song site went with it"
