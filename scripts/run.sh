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

# Runs under set -e, also from a signal: a site that already died (the
# terminal closed, say) makes kill fail, and that must not stop the rest of
# the cleanup. Waiting for a child that is gone can hang bash in a trap, so
# the wait is only for a site that was still there to be stopped.
cleanup() {
  local site_stopping=0
  if [[ -n "${site_pid:-}" ]] && kill "$site_pid" 2>/dev/null; then
    site_stopping=1
  fi
  if [[ -n $display_xvfb_pid ]]; then
    kill "$display_xvfb_pid" 2>/dev/null || true
  fi
  if ((site_stopping == 1)); then
    wait "$site_pid" 2>/dev/null || true
  fi
  rm -f "${site_log:-}"
  [[ -n ${display_dir:-} ]] && rm -rf "$display_dir"
  return 0
}
trap cleanup EXIT

site_log=$(mktemp)
"$build/site/qingyou-site" --host "$host" --port "$port" >"$site_log" 2>&1 &
site_pid=$!
for _ in $(seq 50); do
  grep -q "listening on" "$site_log" && break
  if ! kill -0 "$site_pid" 2>/dev/null; then
    echo "run: the song site did not start:" >&2
    cat "$site_log" >&2
    exit 1
  fi
  sleep 0.1
done
if ! grep -q "listening on" "$site_log"; then
  echo "run: the song site did not start listening in time:" >&2
  cat "$site_log" >&2
  exit 1
fi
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
  display_nap_end
fi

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
