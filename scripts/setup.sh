#!/usr/bin/env bash
# Installs every Debian package the project needs. Idempotent and quiet:
# `apt-get update` runs only when something is missing.
set -euo pipefail

packages=(
  # build
  build-essential cmake ninja-build pkg-config git clang-format
  libgtest-dev libgmock-dev libbenchmark-dev
  # fuzzing: clang with its libFuzzer and sanitizer run-times
  clang libclang-rt-14-dev
  # libraries
  qt6-base-dev qt6-webengine-dev libgl-dev
  # Qt's own texts (standard buttons, context menus) in the desktop's language
  qt6-translations-l10n
  # the accessibility bus and a client of it, for the screen-reader tests,
  # and a real screen reader with its speech server and voice
  at-spi2-core dbus python3-gi gir1.2-atspi-2.0 orca speech-dispatcher espeak-ng
  # a media-key client, for the desktop media-player tests
  playerctl
  libcurl4-openssl-dev libcpp-httplib-dev libmicrohttpd-dev libssl-dev openssl
  # headless windows, sound and fonts
  libx11-dev libxcb1-dev xvfb xauth x11-utils xdotool imagemagick openbox pulseaudio pulseaudio-utils sox
  fonts-wqy-microhei fonts-dejavu-core
  # packaging: icon rendering, validators, the Debian package and its checks
  librsvg2-bin desktop-file-utils appstream lintian file dpkg-dev fakeroot
  iproute2
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]} == 0)); then
  exit 0
fi

sudo=""
if [[ $(id -u) -ne 0 ]]; then
  sudo="sudo"
fi

echo "setup: installing ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq >/dev/null
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
