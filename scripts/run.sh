#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program the way the menu
# entry does: through the launcher, which starts the bundled song site (or
# shares the one a program started from the menu already holds) and keeps it
# until the last program holding it ends.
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
# without a deadline, and a display that already died (the terminal closed,
# say) is simply not there to stop. The site is not this script's to stop:
# its keeper stops it once no program holds it, and a program started from
# the menu may still.
cleanup() {
  trap '' INT HUP TERM
  if [[ -n $display_xvfb_pid ]]; then end_processes 5 "$display_xvfb_pid"; fi
  if [[ -n ${display_dir:-} ]]; then rm -rf "$display_dir"; fi
  return 0
}
trap cleanup EXIT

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

# The launcher becomes the program once the site serves; a site it must not
# use (another user's on the port, say) is explained in a box by the program.
launch=("$build/site/qingyou-launcher" --program "$build/app/qingyou" --site "$build/site/qingyou-site"
  --port "$port")
echo "run: the program uses the song site at http://$host:$port/, started with it if need be"
if [[ ${QINGYOU_RUN_VERBOSE:-0} == 1 ]]; then
  "${launch[@]}"
else
  log="$build/run.log"
  echo "run: the program's messages go to $log (QINGYOU_RUN_VERBOSE=1 shows them here)"
  status=0
  "${launch[@]}" 2>"$log" || status=$?
  # Ended by the terminal (HUP, INT, TERM): nothing to explain.
  if ((status != 0 && status != 129 && status != 130 && status != 143)); then
    echo "run: the program ended with status $status; its last messages, from $log:" >&2
    tail -n 20 "$log" >&2
    exit "$status"
  fi
fi
