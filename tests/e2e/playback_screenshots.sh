#!/usr/bin/env bash
# playback_screenshots.sh BUILD_DIR [OUT_DIR]
#
# Pictures of playback for the README: the main window after a search and
# the player window while its song plays, on a virtual display with openbox
# as the window manager so the windows have their frames. OUT_DIR defaults to
# docs/ of the source tree.
set -euo pipefail
build=${1:?usage: playback_screenshots.sh BUILD_DIR [OUT_DIR]}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${2:-$root/docs}
program="$build/tests/e2e/playback_screenshots"
[[ -x $program ]] || { echo "build the playback_screenshots target in $build first" >&2; exit 2; }
"$root/scripts/headless.sh" --window-manager "$program" "$out"
