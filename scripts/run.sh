#!/usr/bin/env bash
# Installs what is missing, builds, starts the bundled song site in the
# background and the program in front; the site stops when the program ends.
# The program's own messages (the web engine's start-up report, its warnings
# about the session) go to build/release/run.log, overwritten each run, so
# the terminal keeps to what the user needs; QINGYOU_RUN_VERBOSE=1 shows them
# here instead.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/display.sh

bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release --target qingyou_installed

build=build/release
port=$(sed -n 's/^QINGYOU_SITE_PORT:STRING=//p' "$build/CMakeCache.txt")
host=$(sed -n 's/^QINGYOU_SITE_HOST:STRING=//p' "$build/CMakeCache.txt")

# alive PID: the process runs; one that ended and is not yet reaped does not.
# Reads /proc with builtins only, so the cleanup below starts nothing it
# would have to wait for.
alive() {
  local stat
  { read -r stat <"/proc/$1/stat"; } 2>/dev/null || return 1
  stat=${stat##*) }
  [[ ${stat%% *} != Z ]]
}

# end_processes SECONDS PID...: TERM to each, then KILL to those still there
# after SECONDS. Polls instead of `wait`: run from the EXIT trap after a
# Ctrl-C, a wait for a child can block bash for good, and a deadline keeps a
# process that ignores TERM from holding up the end.
end_processes() {
  local seconds=$1 pid deadline left=()
  shift
  kill -TERM "$@" 2>/dev/null || true
  deadline=$((${EPOCHREALTIME/[.,]/} + seconds * 1000000))
  while true; do
    left=()
    for pid; do
      if alive "$pid"; then left+=("$pid"); fi
    done
    ((${#left[@]} > 0)) || return 0
    ((${EPOCHREALTIME/[.,]/} < deadline)) || break
    display_nap 0.05
  done
  kill -KILL "${left[@]}" 2>/dev/null || true
}

# Runs under set -e, also from a signal, and always to its end: a second
# Ctrl-C or the terminal closing meanwhile is ignored, nothing in it waits
# without a deadline, and a site or display that already died (the terminal
# closed, say) is simply not there to stop.
cleanup() {
  trap '' INT HUP TERM
  local pids=()
  if [[ -n ${site_pid:-} ]]; then pids+=("$site_pid"); fi
  if [[ -n $display_xvfb_pid ]]; then pids+=("$display_xvfb_pid"); fi
  if ((${#pids[@]} > 0)); then end_processes 5 "${pids[@]}"; fi
  rm -f "${site_log:-}"
  if [[ -n ${display_dir:-} ]]; then rm -rf "$display_dir"; fi
  return 0
}
trap cleanup EXIT

site_log=$(mktemp)
"$build/site/qingyou-site" --host "$host" --port "$port" >"$site_log" 2>&1 &
site_pid=$!
# Up to 20 s by the clock: a loaded machine can be slow to start it.
deadline=$((${EPOCHREALTIME/[.,]/} + 20000000))
until grep -q "listening on" "$site_log"; do
  if ! alive "$site_pid"; then
    echo "run: the song site did not start:" >&2
    cat "$site_log" >&2
    exit 1
  fi
  if ((${EPOCHREALTIME/[.,]/} >= deadline)); then
    echo "run: the song site did not start listening in time:" >&2
    cat "$site_log" >&2
    exit 1
  fi
  display_nap 0.05
done
display_nap_end
echo "run: song site at http://$host:$port/"

display_engine_sandbox

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
  display_dir=$(mktemp -d)
  if ! display_start_xvfb "$display_dir"; then
    echo "run: no display found, and the virtual display did not start" >&2
    exit 1
  fi
  echo "run: no display found; the program runs on the virtual display $DISPLAY"
  echo "run: see it with: import -display $DISPLAY -window root shot.png"
fi
# What the program starts must not inherit the pipe the waits read.
display_nap_end

if [[ ${QINGYOU_RUN_VERBOSE:-0} == 1 ]]; then
  "$build/app/qingyou"
else
  log="$build/run.log"
  echo "run: the program's messages go to $log (QINGYOU_RUN_VERBOSE=1 shows them here)"
  status=0
  "$build/app/qingyou" 2>"$log" || status=$?
  # Ended by the terminal (HUP, INT, TERM): nothing to explain.
  if ((status != 0 && status != 129 && status != 130 && status != 143)); then
    echo "run: the program ended with status $status; its last messages, from $log:" >&2
    tail -n 20 "$log" >&2
    exit "$status"
  fi
fi
