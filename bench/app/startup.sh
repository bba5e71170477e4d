#!/usr/bin/env bash
# startup.sh [BUILD_DIR] [RUNS]
#
# Start-up time (start to window on screen), the processor time spent by then
# and memory of the program beside its baseline, a plain Qt program with the
# same six controls and texts (minimal_window), and beside a bare Qt Widgets
# window of the same size (and the same window asking for the shared OpenGL
# contexts the web engine needs); then the same once the first player window
# is open, beside a bare window holding just a web view. Each figure is the
# median of RUNS starts (default 5). The programs take turns, each round
# starting one further along, after one round that is not counted (it fills
# the caches for all), and each program and its helpers have ended before
# the next starts, so the ratios hold on a busy machine. The processor time
# is given beside the time to the window, which also counts the waits for a
# processor that other work takes. Runs on a private virtual display and
# sound server (scripts/headless.sh), without a window manager.
#
# Build first: cmake --build BUILD_DIR --target qingyou bare_window \
#   minimal_window bare_webview_window startup_player startup_probe
set -euo pipefail
cd "$(dirname "$0")/../.."

build=${1:-build/release}
runs=${2:-5}

if [[ -z ${QINGYOU_STARTUP_ON_DISPLAY:-} ]]; then
  export QINGYOU_STARTUP_ON_DISPLAY=1
  exec scripts/headless.sh "$0" "$build" "$runs"
fi

for binary in app/qingyou bench/app/bare_window bench/app/minimal_window bench/app/bare_webview_window \
  bench/app/startup_player bench/app/startup_probe; do
  if [[ ! -x $build/$binary ]]; then
    echo "startup.sh: $build/$binary is missing; build it first" >&2
    exit 2
  fi
done

export QT_QPA_PLATFORM=xcb

probe=$build/bench/app/startup_probe
declare -A map cpu hwm tree

# name: one start of the program, through the probe.
probe_start() {
  case $1 in
    bare) "$probe" --settle 500 --title "bare_window" -- "$build/bench/app/bare_window" ;;
    sharedgl)
      "$probe" --settle 500 --title "bare_window" -- "$build/bench/app/bare_window" shared-contexts
      ;;
    minimal) "$probe" --settle 500 --title "minimal_window" -- "$build/bench/app/minimal_window" ;;
    main) "$probe" --settle 500 --title "青柚_歌曲   [窗口]" -- "$build/app/qingyou" ;;
    webview)
      "$probe" --settle 2000 --title "bare_webview_window" -- "$build/bench/app/bare_webview_window"
      ;;
    player) "$probe" --settle 2000 --title "青柚_歌曲" -- "$build/bench/app/startup_player" ;;
  esac 2>/dev/null
}

# name: one start of the program, its figures kept.
measure() {
  local name=$1 line
  line=$(probe_start "$name")
  map[$name]+="$(sed -n 's/.*map_ms=\([0-9.]*\).*/\1/p' <<<"$line") "
  cpu[$name]+="$(sed -n 's/.*cpu_ms=\([0-9.]*\).*/\1/p' <<<"$line") "
  hwm[$name]+="$(sed -n 's/.*hwm_kib=\([0-9]*\).*/\1/p' <<<"$line") "
  tree[$name]+="$(sed -n 's/.*tree_rss_kib=\([0-9]*\).*/\1/p' <<<"$line") "
}

names=(bare sharedgl minimal main webview player)
# A round that is not counted, then RUNS rounds in which the programs take
# turns, round i starting with the i-th of them.
for name in "${names[@]}"; do probe_start "$name" >/dev/null || true; done
for ((i = 0; i < runs; i++)); do
  for ((j = 0; j < ${#names[@]}; j++)); do measure "${names[(i + j) % ${#names[@]}]}"; done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
median() { tr ' ' '\n' <<<"$1" | grep . | sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

printf '%-34s %10s %8s %14s %16s\n' "median of $runs starts" "window ms" "cpu ms" "peak RSS MiB" \
  "with helpers MiB"
for name in bare sharedgl minimal main webview player; do
  case $name in
    bare) label="bare Qt window 192x355" ;;
    sharedgl) label="  same, shared OpenGL contexts" ;;
    minimal) label="plain Qt, the same six controls" ;;
    main) label="qingyou, main window" ;;
    webview) label="bare window with a web view" ;;
    player) label="qingyou, first player window" ;;
  esac
  printf '%-34s %10.1f %8.1f %14.1f %16.1f\n' "$label" "$(median "${map[$name]}")" \
    "$(median "${cpu[$name]}")" "$(ratio "$(median "${hwm[$name]}")" 1024)" \
    "$(ratio "$(median "${tree[$name]}")" 1024)"
done

# a b: "time xT, cpu xC, peak memory xM" of program a beside program b.
compare() {
  echo "time x$(ratio "$(median "${map[$1]}")" "$(median "${map[$2]}")")," \
    "cpu x$(ratio "$(median "${cpu[$1]}")" "$(median "${cpu[$2]}")")," \
    "peak memory x$(ratio "$(median "${hwm[$1]}")" "$(median "${hwm[$2]}")")"
}

echo
echo "main window vs same controls:  $(compare main minimal)"
echo "main window vs bare window:    $(compare main bare)"
echo "shared OpenGL contexts alone:  $(compare sharedgl bare)"
echo "first player vs bare window:   $(compare player bare)," \
  "with helpers x$(ratio "$(median "${tree[player]}")" "$(median "${tree[bare]}")")"
echo "first player vs web view:      time x$(ratio "$(median "${map[player]}")" "$(median "${map[webview]}")")," \
  "with helpers x$(ratio "$(median "${tree[player]}")" "$(median "${tree[webview]}")")"
