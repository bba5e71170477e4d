#!/usr/bin/env bash
# package_test.sh BUILD_DIR DEB
#
# Checks the Debian package made from BUILD_DIR: its file list (files.txt
# beside this script), its control fields, the desktop entry, the AppStream
# data and lintian (an error fails); then installs the build into a scratch
# prefix, checks that no installed file names the build or source tree, and
# plays a song with the installed program started as its desktop entry says.
set -euo pipefail

# shellcheck source=tests/support/testscript.sh
source "$(dirname "$0")/../support/testscript.sh"

need_arguments 2 "package_test.sh BUILD_DIR DEB" "$@"
build=$(realpath "$1")
deb=$(realpath "$2")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)

make_scratch package
cache() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }

# The files, with the multiarch directory written as MULTIARCH.
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed "s#^\./#/#; s#/$multiarch/#/MULTIARCH/#" |
  sort >"$scratch/files"
if ! diff -u "$here/files.txt" "$scratch/files" >"$scratch/files.diff"; then
  fail files "the package's files differ from files.txt:"
  cat "$scratch/files.diff" >&2
fi

field() { dpkg-deb -f "$deb" "$1"; }
echo "package_test: $(basename "$deb"), $(stat -c %s "$deb") bytes," \
  "installed size $(field Installed-Size) KiB"
echo "package_test: Depends: $(field Depends)"
[[ $(field Version) == "$(cache CMAKE_PROJECT_VERSION)" ]] ||
  fail control "version $(field Version), the project's is $(cache CMAKE_PROJECT_VERSION)"
[[ $(field Section) == sound ]] || fail control "section $(field Section), not sound"
# Found by dpkg-shlibdeps from the binaries: the web engine only the module
# links, the C library every binary does.
for library in libc6 libqt6widgets6 libqt6webenginewidgets6 libcurl4 libmicrohttpd; do
  grep -q "\b$library" <<<"$(field Depends)" || fail control "Depends names no $library"
done

dpkg-deb -x "$deb" "$scratch/root"
echo "package_test: desktop-file-validate:"
desktop-file-validate "$scratch"/root/usr/share/applications/*.desktop ||
  fail desktop-entry "desktop-file-validate found faults"
echo "package_test: appstreamcli validate --no-net --pedantic:"
appstreamcli validate --no-net --pedantic "$scratch"/root/usr/share/metainfo/*.metainfo.xml ||
  fail appstream "appstreamcli found faults"
echo "package_test: lintian:"
lintian "$deb" 2>&1 | grep -v "running with root privileges" | tee "$scratch/lintian" || true
grep -q "^E:" "$scratch/lintian" && fail lintian "lintian reports errors"

# The build installed into a scratch prefix, stripped as the package is.
prefix="$scratch/prefix"
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
mentions=$(grep -rlF -e "$build" -e "$root" "$prefix" || true)
[[ -z $mentions ]] || fail install "installed files name the build or source tree: $mentions"

# The desktop entry's command, moved into the scratch prefix.
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$prefix"/share/applications/*.desktop)"
configured=$(cache CMAKE_INSTALL_PREFIX)
command[0]=$prefix${command[0]#"$configured"}
[[ ${command[0]} == /* ]] || command[0]=$prefix/bin/${command[0]}
playback=(bash "$here/installed_playback.sh" "$prefix/bin" "${command[@]}")
if [[ $(id -u) -eq 0 ]]; then
  # A network of its own: only the site the entry starts can answer there.
  # The display and the sound server stay outside it (they are reached by
  # socket files): an X server in a network of its own sees none of the
  # other displays' abstract sockets, so it may pick a number in use outside
  # and take that display's socket file, or lose its own to a display
  # started outside.
  bash "$root/scripts/headless.sh" unshare --net -- bash -c 'ip link set lo up && exec "$@"' _ \
    "${playback[@]}" || fail playback "playing with the installed build failed"
else
  bash "$root/scripts/headless.sh" "${playback[@]}" ||
    fail playback "playing with the installed build failed"
fi

((failures == 0)) && echo "package_test: passed"
((failures == 0))
