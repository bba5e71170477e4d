#!/usr/bin/env bash
# entry_command_test.sh SOURCE_DIR
#
# Configures the project in scratch build trees for several site addresses and
# checks what the menu entry starts: the launcher (which brings the bundled
# site with it) only for plain HTTP on a loopback host, the program alone for
# any other address, with the launcher then left out of the installation.
set -euo pipefail

if (($# != 1)); then
  echo "usage: entry_command_test.sh SOURCE_DIR" >&2
  exit 2
fi
source_dir=$(realpath "$1")
scratch=$(mktemp -d "${TMPDIR:-/tmp}/qingyou-entry.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

launcher="/usr/lib/$(dpkg-architecture -qDEB_HOST_MULTIARCH)/qingyou/qingyou-launcher"
# name scheme host expected-Exec
cases=(
  "default-bundled-site http 127.0.0.1 $launcher"
  "other-loopback-address http 127.0.0.2 $launcher"
  "localhost http localhost $launcher"
  "public-host http songs.example.com qingyou"
  "tls-on-loopback https 127.0.0.1 qingyou"
  "lookalike-host http 127.0.0.1.example.com qingyou"
)

failures=0
for case in "${cases[@]}"; do
  read -r name scheme host expected <<<"$case"
  tree="$scratch/$name"
  if ! cmake -S "$source_dir" -B "$tree" -G Ninja -DCMAKE_INSTALL_PREFIX=/usr \
    -DQINGYOU_BUILD_GUI=OFF -DQINGYOU_BUILD_TESTS=OFF -DQINGYOU_BUILD_BENCH=OFF \
    -DQINGYOU_SITE_SCHEME="$scheme" -DQINGYOU_SITE_HOST="$host" >"$tree.log" 2>&1; then
    echo "FAIL [$name]: configuring failed: $(tail -5 "$tree.log")" >&2
    failures=$((failures + 1))
    continue
  fi
  exec_line=$(sed -n 's/^Exec=//p' "$tree/packaging/org.qingyou.qingyou.desktop")
  if [[ $exec_line != "$expected" ]]; then
    echo "FAIL [$name]: the entry runs \"$exec_line\", expected \"$expected\"" >&2
    failures=$((failures + 1))
  fi
  installs_launcher=no
  grep -q "qingyou-launcher" "$tree/site/cmake_install.cmake" && installs_launcher=yes
  wanted=no
  [[ $expected == "$launcher" ]] && wanted=yes
  if [[ $installs_launcher != "$wanted" ]]; then
    echo "FAIL [$name]: the launcher installed: $installs_launcher, expected $wanted" >&2
    failures=$((failures + 1))
  fi
done
echo "entry command test: $failures failures"
((failures == 0))
