#!/usr/bin/env bash
# headless.sh [--window-manager] CMD [ARG...]
#
# Runs CMD with a private X display (Xvfb, 1280x800x24) and a private sound
# server (PulseAudio) whose default sink is the null sink "qingyou_null", so
# that windows and the browser strip work on a machine without a screen or a
# sound card, and whatever plays can be recorded from "qingyou_null.monitor"
# (parec -d qingyou_null.monitor). Everything started here is stopped again
# afterwards; the exit status is CMD's.
#
# With --window-manager, openbox runs on the display and has taken it before
# CMD starts, so windows get frames and captions.
#
# Chromium's sandbox refuses to run as root, so only then the sandbox is
# switched off, for CMD alone. QINGYOU_HEADLESS_VERBOSE=1 keeps the servers'
# logs on stderr when something needs looking into.
set -euo pipefail
source "$(dirname "$0")/display.sh"

window_manager=0
if [[ ${1:-} == --window-manager ]]; then
  window_manager=1
  shift
fi
if (($# == 0)); then
  echo "usage: headless.sh [--window-manager] CMD [ARG...]" >&2
  exit 2
fi

for tool in Xvfb pulseaudio pactl; do
  if ! command -v "$tool" >/dev/null; then
    echo "headless.sh: $tool is missing (run scripts/setup.sh)" >&2
    exit 2
  fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/qingyou-headless.XXXXXX")
pulse_pid=""
bus_pid=""

# stop PID...: asks each to end at once, gives them 5 s together, then kills
# the rest.
stop() {
  local pid left=()
  for pid in "$@"; do
    [[ -n $pid ]] && kill "$pid" 2>/dev/null && left+=("$pid")
  done
  for _ in $(seq 250); do
    ((${#left[@]} > 0)) || return 0
    for pid in "${!left[@]}"; do
      kill -0 "${left[$pid]}" 2>/dev/null || unset "left[$pid]"
    done
    ((${#left[@]} > 0)) || return 0
    display_nap 0.02
  done
  for pid in "${left[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
}

cleanup() {
  # The sound server and the bus first: they are clients of nothing here,
  # and the window manager goes before its display.
  stop "$pulse_pid" "$bus_pid" "$display_openbox_pid"
  stop "$display_xvfb_pid"
  if [[ ${QINGYOU_HEADLESS_VERBOSE:-0} == 1 ]]; then
    cat "$work"/*.log >&2 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
# Interrupted while starting the servers: leave through the EXIT trap so
# nothing is left running behind.
trap 'exit 143' TERM
trap 'exit 130' INT

# The display and the sound server start side by side; each is waited for
# below.
display_launch_xvfb "$work"
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-xcb}"
# The web engine's start-up report on every run only hides what CMD prints;
# QT_LOGGING_RULES set by the caller wins.
export QT_LOGGING_RULES="${QT_LOGGING_RULES:-qt.webenginecontext.info=false}"

# Sound: a private PulseAudio with a private runtime directory, so it neither
# meets nor disturbs a desktop's own server, and works as root without
# --system. The null sink is the default, so players need no configuration.
export XDG_RUNTIME_DIR="$work/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"
export PULSE_RUNTIME_PATH="$XDG_RUNTIME_DIR/pulse"
export PULSE_STATE_PATH="$work/pulse-state"
mkdir -p -m 700 "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
socket="$PULSE_RUNTIME_PATH/native"
cat >"$work/pulse.pa" <<EOF
load-module module-null-sink sink_name=qingyou_null sink_properties=device.description=qingyou_null
set-default-sink qingyou_null
load-module module-native-protocol-unix auth-anonymous=1 socket=$socket
EOF
pulseaudio -n -F "$work/pulse.pa" --daemonize=no --exit-idle-time=-1 --disallow-exit \
  --use-pid-file=no --log-target=stderr >"$work/pulse.log" 2>&1 &
pulse_pid=$!
export PULSE_SERVER="unix:$socket"

display_await_xvfb "$work" || exit 1
# A private session bus, where there is one to be had: without it the
# browser engine looks for one on every start and fills the output with
# complaints. It starts once DISPLAY is known: what it starts on demand (the
# accessibility bus) inherits its environment.
if command -v dbus-daemon >/dev/null; then
  dbus-daemon --session --nofork --nopidfile --address="unix:path=$work/bus" \
    >"$work/dbus.log" 2>&1 &
  bus_pid=$!
fi
if ((window_manager == 1)); then
  display_start_openbox "$work" || exit 1
fi

# The sound server's socket comes after its sink (pulse.pa's last line); asked
# only once the socket is there, it normally answers the first time.
pulse_answers=0
for _ in $(seq 500); do
  if [[ -S $socket ]] && pactl info >/dev/null 2>&1; then
    pulse_answers=1
    break
  fi
  if ! kill -0 "$pulse_pid" 2>/dev/null; then
    echo "headless.sh: PulseAudio did not start:" >&2
    cat "$work/pulse.log" >&2
    exit 1
  fi
  display_nap 0.02
done
if ((pulse_answers == 0)); then
  echo "headless.sh: PulseAudio does not answer:" >&2
  cat "$work/pulse.log" >&2
  exit 1
fi

if [[ -n $bus_pid ]]; then
  for _ in $(seq 250); do
    [[ -S $work/bus ]] && break
    display_nap 0.02
  done
  if [[ -S $work/bus ]]; then
    export DBUS_SESSION_BUS_ADDRESS="unix:path=$work/bus"
  fi
fi

display_nap_end
display_engine_sandbox

# CMD runs in the background so that a TERM (a test runner's timeout) reaches
# this script at once: it is passed on to CMD, and the EXIT trap then stops
# the servers. Standard input stays CMD's.
"$@" <&0 &
child=$!
trap 'kill -TERM "$child" 2>/dev/null' TERM INT
status=0
while :; do
  wait "$child" && status=0 || status=$?
  kill -0 "$child" 2>/dev/null || break
done
exit "$status"
