#!/usr/bin/env bash
# options_test.sh SOURCE_DIR
#
# Configures the tree with every combination of the build's switches (tests,
# benches, windows): each must configure. The build links only targets
# (CMAKE_LINK_LIBRARIES_ONLY_TARGETS), so a target that links one a switch
# left out fails here, at configure time, rather than at some later link.
set -euo pipefail
source_dir=${1:?usage: options_test.sh SOURCE_DIR}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qingyou-options.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

failures=0
for tests in ON OFF; do
  for bench in ON OFF; do
    for gui in ON OFF; do
      name="tests=$tests bench=$bench gui=$gui"
      tree="$scratch/$tests-$bench-$gui"
      if cmake -S "$source_dir" -B "$tree" -G Ninja -DQINGYOU_BUILD_TESTS=$tests \
        -DQINGYOU_BUILD_BENCH=$bench -DQINGYOU_BUILD_GUI=$gui >"$tree.log" 2>&1; then
        echo "ok   $name"
      else
        echo "FAIL $name:" >&2
        grep -A8 'CMake Error' "$tree.log" >&2 || cat "$tree.log" >&2
        failures=$((failures + 1))
      fi
      rm -rf "$tree"
    done
  done
done
((failures == 0))
