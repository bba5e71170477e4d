#!/usr/bin/env bash
# render.sh [--check]
#
# Renders qingyou.svg into the hicolor PNGs beside it (hicolor/NxN/apps/qingyou.png).
# The PNGs are checked in so that building the program needs no SVG renderer;
# --check renders into a scratch directory instead and fails when a checked-in
# PNG no longer matches the drawing (the SVG was edited, the PNGs were not).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
sizes=(16 32 48 64 128 256)

check=0
if [[ ${1:-} == --check ]]; then
  check=1
elif (($# > 0)); then
  echo "usage: render.sh [--check]" >&2
  exit 2
fi

scratch=$(mktemp -d "${TMPDIR:-/tmp}/qingyou-icons.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
for size in "${sizes[@]}"; do
  target="$here/hicolor/${size}x${size}/apps/qingyou.png"
  rendered="$scratch/${size}.png"
  rsvg-convert --width "$size" --height "$size" "$here/qingyou.svg" --output "$rendered"
  if ((check == 0)); then
    mkdir -p "$(dirname "$target")"
    cp "$rendered" "$target"
    continue
  fi
  if [[ ! -f $target ]]; then
    echo "render.sh: $target is missing" >&2
    failures=$((failures + 1))
    continue
  fi
  # Pixels that differ by more than a rounding step; another build of the
  # renderer may antialias an edge a shade differently.
  differing=$(compare -metric AE -fuzz 3% "$target" "$rendered" null: 2>&1 || true)
  if [[ $differing != 0 ]]; then
    echo "render.sh: $target differs from the drawing in $differing pixels; run render.sh" >&2
    failures=$((failures + 1))
  fi
done
((failures == 0))
