#!/usr/bin/env bash
# package.sh [PRESET]
#
# Builds the Debian package: installs what is missing, builds the installed
# targets of the release configuration (or of PRESET) for /usr and runs CPack's
# DEB generator. Its dependencies come from dpkg-shlibdeps. The last line of
# output is the path of the .deb.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-release}

bash scripts/setup.sh
cmake --preset "$preset" -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
build=build/$preset
cmake --build --preset "$preset" --target qingyou_installed >&2

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
rm -f "$build"/qingyou_*.deb
(cd "$build" && cpack -G DEB) >&2
deb=$(realpath "$build/qingyou_${version}_$(dpkg --print-architecture).deb")
if [[ ! -f $deb ]]; then
  echo "package.sh: cpack made no $deb" >&2
  exit 1
fi
echo "$deb"
