#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as
# errors, runs every test and checks the Debian package while the unit tests
# are built under AddressSanitizer + UBSan, the fuzz targets with libFuzzer
# and the search and window tests under ThreadSanitizer; then runs the unit
# tests again under AddressSanitizer + UBSan, each fuzz target for a short
# while (a crash or a broken property fails the run), and last the search and
# window tests under ThreadSanitizer.
# Its build trees (build/ci, build/ci-asan, build/fuzz, build/ci-tsan) are its
# own: the release tree scripts/run.sh uses keeps warnings as warnings.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# Every tracked C++ file as .clang-format lays it out.
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# Configured for /usr, as the package below is, so packaging it rebuilds nothing.
# No tree here builds the benchmarks, as none runs them: the release and debug
# presets do.
cmake --preset ci -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build --preset ci

# The sanitizer and fuzz trees build, one after another, while the ci tests
# and the package's checks run (those wait much of their time on engines,
# sound and deadlines) and each tree's tests run as soon as it is built. The
# builds run at the lowest priority, so tests get the processors whenever
# they want them. Each build's output goes to build/side-builds/PRESET.log,
# shown if it fails; they are stopped with this script, however it ends.
cmake --preset ci-asan >/dev/null
cmake --preset fuzz -DQINGYOU_WERROR=ON >/dev/null
cmake --preset ci-tsan >/dev/null
side=build/side-builds
rm -rf "$side"
mkdir -p "$side"
setsid nice -n 19 bash -c 'side=$1
  shift
  for preset; do
    status=0
    cmake --build --preset "$preset" >"$side/$preset.log" 2>&1 || status=$?
    echo "$status" >"$side/$preset.status.tmp"
    mv "$side/$preset.status.tmp" "$side/$preset.status"
    ((status == 0)) || exit 1
  done' side-builds "$side" ci-asan fuzz ci-tsan &
side_builds=$!
trap 'kill -TERM -- -$side_builds 2>/dev/null || true' EXIT

# await_build PRESET: waits until the tree is built beside; fails, showing
# the build's output, when it did not build.
await_build() {
  local status=$side/$1.status
  until [[ -e $status ]]; do
    if ! kill -0 "$side_builds" 2>/dev/null && [[ ! -e $status ]]; then
      echo "test.sh: the build of $1 ended without a word (see $side/)" >&2
      exit 1
    fi
    sleep 1
  done
  if [[ $(<"$status") != 0 ]]; then
    cat "$side/$1.log" >&2
    echo "test.sh: building $1 failed (above, in $side/$1.log)" >&2
    exit 1
  fi
  echo "test.sh: $1 built ($side/$1.log)"
}

ctest --preset ci

# The Debian package of the same build: its files, the validators, lintian,
# and a song played by the build installed into a scratch prefix; as root,
# also the package itself installed with apt, played and purged.
deb=$(bash scripts/package.sh ci | tail -n1)
bash tests/packaging/package_test.sh build/ci "$deb"
if [[ $(id -u) -eq 0 ]]; then
  bash tests/packaging/apt_install_test.sh "$deb"
fi

await_build ci-asan
ctest --preset ci-asan
await_build fuzz
ctest --preset fuzz
# The search and the windows' tests once more under ThreadSanitizer: the
# search runs on worker threads. Qt itself is not instrumented; what that
# hides is in tests/tsan.supp.
await_build ci-tsan
ctest --preset ci-tsan
