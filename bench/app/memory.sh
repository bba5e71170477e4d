#!/usr/bin/env bash
# memory.sh BUILD_DIR [IDLE_SECONDS]
#
# What the program costs in memory as a user goes through it, measured over
# its whole process tree (the program and every process under it: the web
# engine's zygotes, renderers and helpers): idle before any search; after one
# search, nothing played, IDLE_SECONDS (default 60) of reading later, when the
# warm-up has started the engine and made the spare player window; a few
# seconds into a song, once it is heard on the null sink; right after the
# player window was closed with Esc; and IDLE_SECONDS after that. Beside it, a
# bare window with a web view (bare_webview_window) playing the same player
# page. The program is driven as a user would drive it (xdotool: the keyword
# box, "Moonlight", the search button, a double-click on the first line),
# against the bundled site on the address the build was made for
# (QINGYOU_SITE_HOST and QINGYOU_SITE_PORT in BUILD_DIR/CMakeCache.txt),
# which must be free: on a shared machine, configure the build with a
# -DQINGYOU_SITE_PORT of its own.
#
# For each moment: the processes, the tree's footprint (distinct physical
# pages mapped by any of them, from /proc/PID/pagemap; reading page frames
# needs root, and without it the footprint given is the sum of USS), the sum
# of USS and the sum of PSS, in MiB; each the median of three samples a second
# apart, with the smallest and largest when they differ (footprint.py). USS
# and PSS move with what other programs on the machine map of the same
# library files (a page another program maps too is no longer private, and
# its PSS is split); the footprint does not. Then the differences from idle
# and the ratio to the bare web view. Then the time
# from a double-click to sound, from tests/e2e/playback_timing.sh BUILD_DIR 3
# (QINGYOU_MEMORY_TIMING_RUNS=N runs it N times instead, 0 not at all).
# Figures only: nothing here passes or fails on a figure.
#
# The memory part runs on a private display with a window manager and a null
# sound sink (scripts/headless.sh --window-manager); the programs get a HOME
# of their own in a temporary directory, removed at the end with everything
# else the script made. Takes about 2 x IDLE_SECONDS + 1 minute, then about
# 30 s per timing run.
#
# Build first: cmake --build BUILD_DIR --target qingyou qingyou-site \
#   bare_webview_window playback_timing

# The waits take their conditions as shell text, evaluated later (wait_for).
# shellcheck disable=SC2016
set -euo pipefail

usage="usage: memory.sh BUILD_DIR [IDLE_SECONDS]"
(($# >= 1 && $# <= 2)) || {
  echo "$usage" >&2
  exit 2
}
build=$(realpath -- "$1")
idle=${2:-60}
[[ $idle =~ ^[0-9]+$ ]] || {
  echo "memory.sh: IDLE_SECONDS must be a whole number of seconds, not \"$idle\"" >&2
  exit 2
}
cd "$(dirname "$0")/../.."
here=$PWD

# ---- Outside the private display: the memory part there, then the timing.
if [[ -z ${QINGYOU_MEMORY_ON_DISPLAY:-} ]]; then
  for binary in app/qingyou site/qingyou-site bench/app/bare_webview_window tests/e2e/playback_timing; do
    if [[ ! -x $build/$binary ]]; then
      echo "memory.sh: $build/$binary is missing; build it first" >&2
      exit 2
    fi
  done
  for tool in xdotool parec sox import python3 openbox; do
    command -v "$tool" >/dev/null || {
      echo "memory.sh: $tool is missing (run scripts/setup.sh)" >&2
      exit 2
    }
  done
  timing_runs=${QINGYOU_MEMORY_TIMING_RUNS:-3}
  [[ $timing_runs =~ ^[0-9]+$ ]] || {
    echo "memory.sh: QINGYOU_MEMORY_TIMING_RUNS must be a whole number" >&2
    exit 2
  }

  home=$(mktemp -d "${TMPDIR:-/tmp}/qingyou-memory-home.XXXXXX")
  child=""
  # The child runs in a process group of its own (setsid), so that every
  # process it started is reached.
  # shellcheck disable=SC2317  # run by the trap
  outer_cleanup() {
    if [[ -n $child ]] && kill -0 "$child" 2>/dev/null; then
      kill -TERM -- "-$child" 2>/dev/null || kill -TERM "$child" 2>/dev/null || true
      for _ in $(seq 100); do
        kill -0 "$child" 2>/dev/null || break
        sleep 0.1
      done
      kill -KILL -- "-$child" 2>/dev/null || true
    fi
    rm -rf "$home"
  }
  trap outer_cleanup EXIT
  trap 'exit 143' TERM
  trap 'exit 130' INT
  export HOME=$home

  status=0
  QINGYOU_MEMORY_ON_DISPLAY=1 setsid bash scripts/headless.sh --window-manager \
    bash "$here/bench/app/memory.sh" "$build" "$idle" </dev/null &
  child=$!
  wait "$child" || status=$?
  child=""
  ((status == 0)) || exit "$status"

  if ((timing_runs > 0)); then
    echo
    echo "double-click to sound: tests/e2e/playback_timing.sh $build $timing_runs"
    setsid bash tests/e2e/playback_timing.sh "$build" "$timing_runs" </dev/null &
    child=$!
    wait "$child" || status=$?
    child=""
    ((status == 0)) || echo "memory.sh: playback_timing.sh ended with status $status" >&2
  fi
  exit "$status"
fi

# ---- On the private display.
# shellcheck source=tests/support/processes.sh
source tests/support/processes.sh

started=$SECONDS
work=$(mktemp -d "${TMPDIR:-/tmp}/qingyou-memory.XXXXXX")
site=""
recorder=""
program=""
bare=""
# What fail() shows the last messages of.
log=""
log_of=""

# PID and every process under it, now.
tree_of() {
  ps -e -o pid=,ppid= | awk -v root="$1" '
    { parent[$1] = $2; pids[NR] = $1 }
    END {
      keep[root] = 1; print root
      do {
        more = 0
        for (i in pids) { p = pids[i]; if (!(p in keep) && (parent[p] in keep)) { keep[p] = 1; print p; more = 1 } }
      } while (more)
    }'
}
# Ends PID and every process under it: TERM to PID, then KILL to whatever of
# the tree is left after 5 s. (Under set -e a kill that finds its process
# gone must not end the script: hence the "|| true".)
stop_tree() {
  local root=$1 pids pid
  [[ -n $root ]] || return 0
  pids=$(tree_of "$root")
  kill -TERM "$root" 2>/dev/null || true
  wait_for 5 '! alive "$root"' || true
  for pid in $pids; do
    kill -KILL "$pid" 2>/dev/null || true
  done
  return 0
}
cleanup() {
  stop_tree "$program"
  stop_tree "$bare"
  if [[ -n $recorder ]]; then kill "$recorder" 2>/dev/null || true; fi
  if [[ -n $site ]]; then
    kill "$site" 2>/dev/null || true
    wait_for 5 '! alive "$site"' || kill -KILL "$site" 2>/dev/null || true
  fi
  rm -rf "$work"
  return 0
}
trap cleanup EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

say() { printf 'memory: [%4ds] %s\n' $((SECONDS - started)) "$*"; }
fail() {
  echo "memory.sh: $*" >&2
  if [[ -n $log && -s $log ]]; then
    echo "memory.sh: the last messages of $log_of:" >&2
    tail -n 15 "$log" >&2
  fi
  exit 1
}
# await SECONDS WHAT CONDITION: waits for the shell text CONDITION, or fails
# saying what it waited for and how long.
await() {
  wait_for "$1" "$3" || fail "waited $1 s for $2, in vain"
}

# Windows on screen whose title matches $1.
find_windows() { xdotool search --onlyvisible --name "$1" 2>/dev/null || true; }
find_window() { find_windows "$1" | tail -n1; }
window_there() { [[ -n $(find_window "$1") ]]; }
main_title='^青柚_歌曲   \[窗口\]$'
player_title='^青柚_歌曲$'
# shellcheck disable=SC2034  # in a wait's condition
bare_title='^bare_webview_window$'

# Sound: the null sink's monitor as raw 16-bit mono; the last second of it is
# loud from an RMS of 1 % of full scale on.
rate=44100
last_second_loud() {
  local rms
  rms=$(tail -c $((rate * 2)) "$work/sound.raw" |
    sox -t raw -r $rate -e signed -b 16 -c 1 - -n stat 2>&1 | awk '/^RMS +amplitude/ {print $3}')
  [[ -n $rms ]] && awk -v r="$rms" 'BEGIN { exit !(r >= 0.01) }'
}
loud() { last_second_loud; }
quiet() { (($(stat -c %s "$work/sound.raw") >= rate * 2)) && ! last_second_loud; }

# A crop of the result list's first line, as a checksum of its pixels.
first_line_pixels() {
  import -silent -window "$1" -crop 150x14+8+45 +repage rgb:- 2>/dev/null | md5sum
}

# measure KEY PID: the tree's figures, kept under KEY.
declare -A figures
measure() {
  local line
  line=$(timeout 120 python3 bench/app/footprint.py --samples 3 --interval 1 "$2") ||
    fail "could not measure the process tree of $2 (moment $1)"
  figures[$1]=$line
  say "measured $1: $line"
}

# ---- The site, on the address the program was built for.
host=$(sed -n 's/^QINGYOU_SITE_HOST:STRING=//p' "$build/CMakeCache.txt")
port=$(sed -n 's/^QINGYOU_SITE_PORT:STRING=//p' "$build/CMakeCache.txt")
scheme=$(sed -n 's/^QINGYOU_SITE_SCHEME:STRING=//p' "$build/CMakeCache.txt")
[[ $scheme == http && -n $host && $port =~ ^[1-9][0-9]*$ ]] ||
  fail "$build was not built for a bundled site on http://HOST:PORT (scheme \"$scheme\", host \"$host\", port \"$port\")"
if (exec 3<>"/dev/tcp/$host/$port") 2>/dev/null; then
  fail "something already serves $host:$port, the address $build was built for; the program would talk to it instead of this bench's site"
fi
origin="http://$host:$port"
"$build/site/qingyou-site" --host "$host" --port "$port" >"$work/site.log" 2>&1 &
site=$!
await 15 "the song site to listen on $host:$port" \
  'grep -q "listening on" "$work/site.log" || { alive "$site" || fail "the song site ended: $(cat "$work/site.log")"; false; }'
keyword=Moonlight
# The song on the first line of the result list, for the bare web view.
song=$(timeout 20 python3 - "$origin" "$keyword" <<'EOF'
import re, sys, urllib.request
page = urllib.request.urlopen(f"{sys.argv[1]}/sfc.aspx?key={sys.argv[2]}", timeout=15).read()
match = re.search(rb'class="ser_list_name"><a href="[^"]*/([0-9]+)\.html"', page)
print(match.group(1).decode() if match else "")
EOF
) || true
[[ -n $song ]] || fail "the site's search page for \"$keyword\" lists no song"
player_page="$origin/player.swf?songtype=fc&songid=$song"
say "song site at $origin; the first line for \"$keyword\" is song $song"

parec -d qingyou_null.monitor --raw --format=s16le --rate=$rate --channels=1 >"$work/sound.raw" 2>"$work/parec.log" &
recorder=$!
await 10 "the null sink's monitor to be recorded" '(($(stat -c %s "$work/sound.raw") >= rate * 2))'
await 10 "the null sink to be silent before the program starts" quiet

# ---- The program.
log=$work/program.log log_of="the program"
"$build/app/qingyou" >"$log" 2>&1 &
program=$!
await 60 "the main window on display $DISPLAY" 'window_there "$main_title"'
main=$(find_window "$main_title")
say "main window $main; pid $program"
sleep 5
measure 1 "$program"

# Control positions of the main window (client area): the keyword box at
# 8,21 88x20, the search button at 104,6 80x32, the list from 3,42 with its
# first line at the top.
xdotool mousemove --window "$main" 50 31 click 1
xdotool windowfocus --sync "$main"
xdotool type --delay 40 "$keyword"
# shellcheck disable=SC2034  # in a wait's condition
empty_list=$(first_line_pixels "$main")
xdotool mousemove --window "$main" 144 22 click 1
searched=$SECONDS
await 30 "the search's lines to show in the list" '[[ $(first_line_pixels "$main") != "$empty_list" ]]'
say "searched for \"$keyword\"; reading for $idle s"
sleep $((searched + idle - SECONDS > 0 ? searched + idle - SECONDS : 0))
measure 2 "$program"

xdotool mousemove --window "$main" 40 52 click --repeat 2 --delay 60 1
clicked=$SECONDS
await 60 "a player window on the screen after the double-click" 'window_there "$player_title"'
await 120 "the song to be heard on the null sink after the double-click" loud
say "song heard $((SECONDS - clicked)) s after the double-click"
sleep 3
measure 3 "$program"

# escape TITLE: Esc to each window titled TITLE, then half a second. The
# windows are looked up each time: a window that draws through OpenGL may be
# replaced by the toolkit.
escape() {
  local window
  for window in $(find_windows "$1"); do
    timeout 5 xdotool windowfocus --sync "$window" key Escape 2>/dev/null || true
  done
  sleep 0.5
}

# Esc to the player window, again each half second until it has gone.
close_player() {
  escape "$player_title"
  ! window_there "$player_title"
}
await 30 "the player window to close after Esc" close_player
closed=$SECONDS
say "player window closed"
measure 4 "$program"
sleep $((closed + idle - SECONDS > 0 ? closed + idle - SECONDS : 0))
measure 5 "$program"

# The program's processes, to see whether any outlives it.
program_tree=$(tree_of "$program")
close_main() {
  escape "$main_title"
  ! alive "$program"
}
await 30 "the program to end after Esc on its main window" close_main
wait "$program" 2>/dev/null || true
program=""
left=""
leftover() {
  local pid
  left=""
  for pid in $program_tree; do
    if alive "$pid"; then left+="$pid "; fi
  done
  [[ -z $left ]]
}
wait_for 10 leftover || true
if [[ -n $left ]]; then
  say "still running 10 s after the program ended: $left"
  for pid in $left; do kill -KILL "$pid" 2>/dev/null || true; done
fi
await 15 "the null sink to fall silent after the program ended" quiet

# ---- The bare web view playing the same page.
log=$work/bare.log log_of="the bare web view"
"$build/bench/app/bare_webview_window" "$player_page" >"$log" 2>&1 &
bare=$!
await 60 "the bare web view's window" 'window_there "$bare_title" || { alive "$bare" || fail "the bare web view ended"; false; }'
await 120 "the bare web view's song to be heard on the null sink" loud
sleep 3
measure bare "$bare"
stop_tree "$bare"
bare=""

# ---- The figures.
# field LINE KEY: the value of KEY in a line of footprint.py.
field() { tr ' ' '\n' <<<"$1" | sed -n "s/^$2=//p"; }
median_of() { field "$1" "$2" | cut -d, -f1; }
# cell LINE KEY [DIVISOR]: the median (in MiB for KiB, DIVISOR 1024), with
# the smallest and largest when the samples moved by 0.1 or more.
cell() {
  field "$1" "$2" | awk -F, -v d="${3:-1024}" '{
    m = sprintf(d == 1 ? "%d" : "%.1f", $1 / d)
    if (NF == 1) { print m; exit }
    lo = sprintf(d == 1 ? "%d" : "%.1f", $2 / d); hi = sprintf(d == 1 ? "%d" : "%.1f", $3 / d)
    print (lo == hi ? m : m " (" lo "-" hi ")") }'
}

pfn=1
for key in 1 2 3 4 5 bare; do
  [[ $(field "${figures[$key]}" footprint_from) == pfn ]] || pfn=0
done

echo
echo "memory of the process tree, MiB: median of 3 samples a second apart (smallest-largest when they moved)"
printf '%-42s %-8s %-22s %-22s %s\n' "" procs footprint "USS sum" "PSS sum"
for key in 1 2 3 4 5 bare; do
  case $key in
    1) label="1 idle, before any search" ;;
    2) label="2 ${idle} s after a search, nothing played" ;;
    3) label="3 playing" ;;
    4) label="4 right after the player window closed" ;;
    5) label="5 ${idle} s after it closed" ;;
    bare) label="bare web view playing the same page" ;;
  esac
  line=${figures[$key]}
  printf '%-42s %-8s %-22s %-22s %s\n' "$label" "$(cell "$line" procs 1)" "$(cell "$line" footprint_kib)" \
    "$(cell "$line" uss_kib)" "$(cell "$line" pss_kib)"
done
if ((pfn == 1)); then
  echo "footprint: distinct physical pages mapped by any process of the tree (page frame numbers, read as root)"
else
  echo "footprint: page frame numbers cannot be read without root; the footprint column is the sum of USS"
fi

echo
echo "processes (by kind; \" or \" where the samples found different ones):"
for key in 1 2 3 4 5 bare; do
  printf '  %-5s %s\n' "$key" "$(field "${figures[$key]}" kinds | sed 's/|/  or  /g')"
done

# difference A B KEY: median of A minus median of B, in MiB.
difference() {
  awk -v a="$(median_of "${figures[$1]}" "$3")" -v b="$(median_of "${figures[$2]}" "$3")" \
    'BEGIN { printf "%+.1f MiB", (a - b) / 1024 }'
}
ratio() {
  awk -v a="$(median_of "${figures[$1]}" "$3")" -v b="$(median_of "${figures[$2]}" "$3")" \
    'BEGIN { if (b > 0) printf "x%.2f", a / b; else printf "-" }'
}
echo
for moment in 2 5; do
  echo "($moment) - (1): footprint $(difference "$moment" 1 footprint_kib)," \
    "USS $(difference "$moment" 1 uss_kib), PSS $(difference "$moment" 1 pss_kib)"
done
echo "(3) / bare web view: footprint $(ratio 3 bare footprint_kib), USS $(ratio 3 bare uss_kib)," \
  "PSS $(ratio 3 bare pss_kib)"
say "memory part done"
