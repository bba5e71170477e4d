#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as
# errors, runs every test, checks the Debian package, then builds the unit
# tests under AddressSanitizer + UBSan and runs them again, runs each fuzz
# target for a short while (a crash or a broken property fails the run), and
# last runs the search and window tests under ThreadSanitizer.
# Its build trees (build/ci, build/ci-asan, build/fuzz) are its own: the
# release tree scripts/run.sh uses keeps warnings as warnings.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# Every tracked C++ file as .clang-format lays it out.
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

# Configured for /usr, as the package below is, so packaging it rebuilds nothing.
cmake --preset ci -DCMAKE_INSTALL_PREFIX=/usr >/dev/null
cmake --build --preset ci
ctest --preset ci

# The Debian package of the same build: its files, the validators, lintian,
# and a song played by the build installed into a scratch prefix; as root,
# also the package itself installed with apt, played and purged.
deb=$(bash scripts/package.sh ci | tail -n1)
bash tests/packaging/package_test.sh build/ci "$deb"
if [[ $(id -u) -eq 0 ]]; then
  bash tests/packaging/apt_install_test.sh "$deb"
fi

cmake --preset ci-asan >/dev/null
cmake --build --preset ci-asan
ctest --preset ci-asan

cmake --preset fuzz -DQINGYOU_WERROR=ON >/dev/null
cmake --build --preset fuzz
ctest --preset fuzz

# The search and the windows' tests once more under ThreadSanitizer: the
# search runs on worker threads. Qt itself is not instrumented; what that
# hides is in tests/tsan.supp.
cmake --preset ci-tsan >/dev/null
cmake --build --preset ci-tsan
ctest --preset ci-tsan
