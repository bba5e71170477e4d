#!/usr/bin/env bash
# Installs what is missing, checks the formatting, builds with warnings as
# errors, runs every test, then builds the unit tests under AddressSanitizer +
# UBSan and runs them again. Its build trees (build/ci, build/ci-asan) are
# its own: the release tree scripts/run.sh uses keeps warnings as warnings.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

# Every tracked C++ file as .clang-format lays it out.
git ls-files -z -- '*.cpp' '*.h' | xargs -0 clang-format --dry-run --Werror

cmake --preset ci >/dev/null
cmake --build --preset ci
ctest --preset ci

cmake --preset ci-asan >/dev/null
cmake --build --preset ci-asan
ctest --preset ci-asan
