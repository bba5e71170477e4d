#!/usr/bin/env bash
# dropouts.sh BUILD_DIR [SECONDS] [ROUNDS]
#
# Whether a sound buffer size given to the web engine buys anything: a bare
# web view (bare_webview_window) plays one long unbroken 440 Hz tone from a
# local page, and SECONDS (default 20) of what reaches the null sink are
# recorded once the tone is heard. For each recording: the dropouts (runs of
# 2 ms or more of near silence inside the tone, where an underrun leaves a
# hole), the longest such run, and the processor time the view's whole process
# tree spent over those seconds. Each round plays the tone once with the
# engine's own buffer size and once with --audio-buffer-size=512, taking turns
# (ROUNDS, default 2), each with the program's other engine switches, so the
# two differ only in the buffer. Figures only: nothing here passes or fails.
#
# Runs on a private display and null sink (scripts/headless.sh). Takes about
# ROUNDS x 2 x (SECONDS + 10) seconds.
#
# Build first: cmake --build BUILD_DIR --target bare_webview_window
set -euo pipefail

usage="usage: dropouts.sh BUILD_DIR [SECONDS] [ROUNDS]"
(($# >= 1 && $# <= 3)) || {
  echo "$usage" >&2
  exit 2
}
build=$(realpath -- "$1")
seconds=${2:-20}
rounds=${3:-2}
[[ $seconds =~ ^[1-9][0-9]*$ && $rounds =~ ^[1-9][0-9]*$ ]] || {
  echo "$usage" >&2
  exit 2
}
cd "$(dirname "$0")/../.."
# shellcheck source=tests/support/processes.sh
source tests/support/processes.sh
if [[ -z ${QINGYOU_DROPOUTS_ON_DISPLAY:-} ]]; then
  QINGYOU_DROPOUTS_ON_DISPLAY=1 exec bash scripts/headless.sh bash "$0" "$build" "$seconds" "$rounds"
fi

view=$build/bench/app/bare_webview_window
[[ -x $view ]] || {
  echo "dropouts.sh: no $view (build it first)" >&2
  exit 2
}
rate=44100
work=$(mktemp -d "${TMPDIR:-/tmp}/qingyou-dropouts.XXXXXX")
server="" recorder="" viewer=""
stop_all() {
  for pid in $viewer $recorder $server; do
    kill -- "-$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
  done
  wait 2>/dev/null || true
}
trap 'stop_all; rm -rf "$work"' EXIT

# The tone outlasts the recording by far, so no loop or end falls inside it.
python3 - "$work/tone.wav" "$((seconds + 40))" "$rate" <<'EOF'
import math, struct, sys, wave
path, length, rate = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
frames = bytearray()
for i in range(length * rate):
    frames += struct.pack("<h", int(0.5 * 32767 * math.sin(2 * math.pi * 440 * i / rate)))
with wave.open(path, "wb") as out:
    out.setnchannels(1)
    out.setsampwidth(2)
    out.setframerate(rate)
    out.writeframes(bytes(frames))
EOF
cat >"$work/tone.html" <<'EOF'
<!doctype html><meta charset="utf-8"><audio autoplay src="tone.wav"></audio>
EOF
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
setsid python3 -m http.server --bind 127.0.0.1 --directory "$work" "$port" >"$work/server.log" 2>&1 &
server=$!
# shellcheck disable=SC2016  # evaluated by wait_for
wait_for 10 '(exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null' || true

# The program's own switches (app/strip's EngineFlags), so that only the
# buffer differs between the two rows.
program_flags="--enable-low-end-device-mode --force-webrtc-ip-handling-policy=disable_non_proxied_udp"
program_flags+=" --disable-blink-features=WebTransport --disable-features=HardwareMediaKeyHandling"

# Processor seconds of every process in session SID so far.
cpu_of_session() {
  python3 - "$1" <<'EOF'
import os, sys
sid, ticks = int(sys.argv[1]), 0
for name in os.listdir("/proc"):
    if not name.isdigit():
        continue
    try:
        fields = open(f"/proc/{name}/stat").read().rsplit(")", 1)[1].split()
    except OSError:
        continue
    if int(fields[3]) == sid:
        ticks += int(fields[11]) + int(fields[12])
print(ticks / os.sysconf("SC_CLK_TCK"))
EOF
}

# tone_heard RAW: a stretch of the last half second of RAW peaks as the tone.
tone_heard() {
  python3 - "$1" <<'EOF'
import struct, sys
data = open(sys.argv[1], "rb").read()[-44100:]
data = data[: len(data) // 2 * 2]
samples = struct.unpack(f"<{len(data) // 2}h", data)
sys.exit(0 if samples and max(abs(s) for s in samples) > 0.4 * 32767 else 1)
EOF
}

# play LABEL EXTRA_FLAGS: one recording; prints its row.
play() {
  local label=$1 extra=$2 raw=$work/sound.raw before after
  : >"$raw"
  parec -d qingyou_null.monitor --raw --format=s16le --rate=$rate --channels=1 >"$raw" 2>/dev/null &
  recorder=$!
  QTWEBENGINE_CHROMIUM_FLAGS="$program_flags $extra" setsid "$view" "http://127.0.0.1:$port/tone.html" \
    >"$work/view.log" 2>&1 &
  viewer=$!
  # shellcheck disable=SC2016  # evaluated by wait_for
  if ! wait_for 30 'tone_heard "$raw"'; then
    echo "$label: the tone was never heard" >&2
    cat "$work/view.log" >&2
    exit 1
  fi
  local from
  from=$(stat -c %s "$raw")
  before=$(cpu_of_session "$viewer")
  sleep "$seconds"
  after=$(cpu_of_session "$viewer")
  kill -- "-$viewer" 2>/dev/null || true
  kill "$recorder" 2>/dev/null || true
  wait "$viewer" "$recorder" 2>/dev/null || true
  viewer="" recorder=""
  python3 - "$raw" "$from" "$((seconds * rate))" "$rate" "$label" "$before" "$after" <<'EOF'
import struct, sys
path, start, count, rate, label = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
cpu = float(sys.argv[7]) - float(sys.argv[6])
data = open(path, "rb").read()[start : start + 2 * count]
samples = struct.unpack(f"<{len(data) // 2}h", data[: len(data) // 2 * 2])
quiet = 0.02 * 32767          # the tone crosses zero in well under 0.1 ms
least = int(0.002 * rate)     # a hole of 2 ms or more is a dropout
holes, longest, run = 0, 0, 0
for s in samples + (32767,):
    if abs(s) < quiet:
        run += 1
        continue
    if run >= least:
        holes += 1
        longest = max(longest, run)
    run = 0
print(f"{label:<22} {len(samples) / rate:6.1f} s recorded  dropouts {holes:3d}  "
      f"longest {1000 * longest / rate:6.1f} ms  processor {cpu:6.2f} s")
EOF
}

echo "dropouts.sh: $rounds round(s) of $seconds s, engine buffer against --audio-buffer-size=512"
for _ in $(seq "$rounds"); do
  play "engine's own buffer" ""
  play "--audio-buffer-size=512" "--audio-buffer-size=512"
done
