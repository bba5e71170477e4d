#!/usr/bin/env bash
# apt_install_test.sh DEB
#
# Installs the package on this machine with apt, starts the desktop entry's
# command, searches, plays and closes (installed_playback.sh, on a private
# display and sound server and in a private network, so that no other song
# site on 127.0.0.1:18765 can stand in), then purges the package and checks
# that nothing of it is left and that no other package came or went. Needs
# root; refuses to touch a machine where the package is installed already.
set -euo pipefail

if (($# != 1)); then
  echo "usage: apt_install_test.sh DEB" >&2
  exit 2
fi
if [[ $(id -u) -ne 0 ]]; then
  echo "apt_install_test.sh: needs root" >&2
  exit 2
fi
deb=$(realpath "$1")
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
package=$(dpkg-deb -f "$deb" Package)

fail() {
  echo "apt_install_test: FAIL: $*" >&2
  exit 1
}

installed() { dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "installed"; }
if dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv "not-installed"; then
  echo "apt_install_test.sh: $package is on this machine already; leaving it alone" >&2
  exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/qingyou-apt.XXXXXX")
purge_on_exit=0
cleanup() {
  if ((purge_on_exit == 1)); then
    DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq "$package" >/dev/null 2>&1 || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT

dpkg-query -W -f='${Package}:${Architecture} ${Version}\n' | sort >"$work/before"
dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | sed 's#^\.##' >"$work/files"

export DEBIAN_FRONTEND=noninteractive
purge_on_exit=1
apt-get install -y -qq --no-install-recommends "$deb" >"$work/install.log" 2>&1 ||
  fail "apt-get install failed: $(cat "$work/install.log")"
installed || fail "$package is not installed after apt-get install"
echo "apt_install_test: installed $(dpkg-query -W -f='${Package} ${Version}' "$package")"

desktop=/usr/share/applications/org.qingyou.qingyou.desktop
[[ -f $desktop ]] || fail "no desktop entry at $desktop"
read -r -a command <<<"$(sed -n 's/^Exec=//p' "$desktop")"
echo "apt_install_test: the desktop entry runs: ${command[*]}"

# A network of its own: only the site the entry starts can answer there. The
# display and the sound server stay outside it (package_test.sh says why).
bash "$root/scripts/headless.sh" unshare --net -- bash -c 'ip link set lo up && exec "$@"' _ \
  bash "$here/installed_playback.sh" /usr/bin "${command[@]}" ||
  fail "playing with the installed package failed"

apt-get purge -y -qq "$package" >"$work/purge.log" 2>&1 ||
  fail "apt-get purge failed: $(cat "$work/purge.log")"
purge_on_exit=0
dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -qv "not-installed" &&
  fail "$package is still known to dpkg after the purge"

left=0
while read -r file; do
  if [[ -e $file || -L $file ]]; then
    echo "apt_install_test: left behind: $file" >&2
    left=1
  fi
done <"$work/files"
for dir in /usr/lib/*/qingyou /usr/share/qingyou /usr/share/doc/qingyou; do
  [[ -e $dir ]] && {
    echo "apt_install_test: left behind: $dir" >&2
    left=1
  }
done
((left == 0)) || fail "files of the package are left after the purge"

dpkg-query -W -f='${Package}:${Architecture} ${Version}\n' | sort >"$work/after"
if ! diff -u "$work/before" "$work/after" >"$work/packages.diff"; then
  fail "the machine's packages changed: $(cat "$work/packages.diff")"
fi
echo "apt_install_test: purged; nothing of $package is left and no other package changed"
