#!/usr/bin/env bash
# playback_timing.sh BUILD_DIR [RUNS]
#
# Runs the playback timing program RUNS times (default 5) in each of its two
# ways, each run in a fresh process inside scripts/headless.sh, and prints
# every measurement and the median of each column: milliseconds from the
# double-click to the player window made, to the player page loaded, to the
# page reporting sound, and to the first sound recorded on the null sink;
# cold (the engine not started), after_search (the first player window after
# the engine warmed up while the list was read), warm (the next player window
# after the first one was closed, made while the first played) and unwarmed
# (the same without the warm-up: the engine runs, nothing was made ahead);
# and how many renderer processes the engine started between the double-click
# and the first sound.
set -euo pipefail
build=${1:?usage: playback_timing.sh BUILD_DIR [RUNS]}
runs=${2:-5}
root=$(cd "$(dirname "$0")/../.." && pwd)
program="$build/tests/e2e/playback_timing"
[[ -x $program ]] || { echo "build the playback_timing target in $build first" >&2; exit 2; }

out=$(mktemp)
trap 'rm -f "$out"' EXIT
for i in $(seq "$runs"); do
  for way in --cold --warmed; do
    QT_LOGGING_RULES=qt.webenginecontext.info=false \
      "$root/scripts/headless.sh" "$program" "$way" 2>/dev/null | sed "s/^/run=$i /" | tee -a "$out"
  done
done

echo
echo "medians over $runs runs (ms from the double-click):"
for kind in cold after_search warm unwarmed; do
  for column in window_ms loaded_ms audible_ms sound_ms clip_lead_in_ms new_renderers; do
    grep " $kind " "$out" | sed -n "s/.*$column=\([0-9]*\).*/\1/p" | sort -n |
      awk -v k="$kind" -v c="$column" '{ v[NR] = $1 }
        END { if (NR == 0) { printf "%s %s: none\n", k, c; exit }
              m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
              printf "%s %-16s median %6.0f  min %6d  max %6d  (%d runs)\n", k, c, m, v[1], v[NR], NR }'
  done
done
