#!/usr/bin/env bash
# run_script_test.sh SITE_PROGRAM LAUNCHER RUN_SCRIPT
#
# Checks that scripts/run.sh leaves nothing behind however the program ends:
# by itself, by Ctrl-C (INT to the terminal's process group), by the terminal
# closing (HUP) or by TERM, also when the X server ignores TERM; and that the
# program's own messages stay out of the terminal unless QINGYOU_RUN_VERBOSE=1
# asks for them, while a program that fails still has its last messages shown.
# The script runs in a scratch tree of its own with the real launcher and
# song site (on 127.0.0.1, a free port) and stand-ins for the build, the
# program and the X server, so no build directory or display is touched. The
# program is started through the launcher, whose keeper stops the site once
# the program has ended.
set -euo pipefail

support=$(dirname "$0")/../support
# shellcheck source=tests/support/testscript.sh
source "$support/testscript.sh"
# shellcheck source=tests/support/processes.sh
source "$support/processes.sh"
# shellcheck source=tests/support/songsite.sh
source "$support/songsite.sh"

need_arguments 3 "run_script_test.sh SITE_PROGRAM LAUNCHER RUN_SCRIPT" "$@"
site_program=$(realpath "$1")
launcher=$(realpath "$2")
run_script=$(realpath "$3")

make_scratch runsh

pick_port
# The scratch trees start the site through a link of this name.
watch_sites qingyou-site

make_tree() {
  local tree=$1 ignored=$2
  mkdir -p "$tree/scripts" "$tree/build/release/site" "$tree/build/release/app" "$tree/bin" \
    "$tree/tmp"
  cp "$run_script" "$tree/scripts/run.sh"
  cp "$(dirname "$run_script")/display.sh" "$tree/scripts/display.sh"
  printf '#!/bin/sh\nexit 0\n' >"$tree/scripts/setup.sh"
  printf '#!/bin/sh\nexit 0\n' >"$tree/bin/cmake"
  printf 'QINGYOU_SITE_HOST:STRING=127.0.0.1\nQINGYOU_SITE_PORT:STRING=%s\n' "$port" \
    >"$tree/build/release/CMakeCache.txt"
  ln -s "$site_program" "$tree/build/release/site/qingyou-site"
  ln -s "$launcher" "$tree/build/release/site/qingyou-launcher"

  # The program: notes its pid, says something on stderr as the engine
  # does, ends by itself once told to (with the status in the file), and
  # like a real program dies of INT, HUP and TERM. It waits with a builtin:
  # a shell waiting for a `sleep` that ends just as INT arrives takes the
  # INT as handled by it and carries on, and the program would never end.
  cat >"$tree/build/release/app/qingyou" <<EOF
#!/usr/bin/env bash
echo "engine diagnostics: nobody needs this" >&2
exec {nap}<> <(:)
echo \$\$ >"$tree/program.pid"
for _ in \$(seq 1200); do
  [[ -e "$tree/quit" ]] && exit "\$(cat "$tree/quit")"
  read -rt 0.1 -u "\$nap" _ || true
done
exit 1
EOF

  # The X server: like the real one it outlives HUP (it only resets) and INT
  # (started in the background), and names its display on -displayfd; in the
  # stubborn cases it ignores TERM too, so only a KILL after run.sh's
  # deadline ends it.
  cat >"$tree/bin/Xvfb" <<EOF
#!/usr/bin/env bash
trap '' $ignored
echo \$\$ >"$tree/xvfb.pid"
previous=""
for arg in "\$@"; do
  [[ \$previous == -displayfd ]] && echo 77 >&"\$arg"
  previous=\$arg
done
exec sleep 600
EOF
  chmod +x "$tree/scripts/setup.sh" "$tree/bin/cmake" "$tree/build/release/app/qingyou" \
    "$tree/bin/Xvfb"
}

# Each case: how the program ends, and the signal the terminal sends (none
# when the program quits by itself, with the status the name ends with).
cases=("quits-0:" "ctrl-c:INT" "terminal-closed:HUP" "terminated:TERM" "verbose-quits-0:"
  "fails-3:" "stubborn-display-ctrl-c:INT")
passed=0
for case in "${cases[@]}"; do
  name=${case%%:*}
  signal=${case#*:}
  tree="$scratch/$name"
  if [[ $name == stubborn-* ]]; then
    make_tree "$tree" "HUP INT TERM"
  else
    make_tree "$tree" "HUP INT"
  fi

  # Job control gives run.sh a process group of its own, as a terminal would,
  # and keeps INT at its default there.
  set -m
  (
    cd "$tree"
    unset DISPLAY WAYLAND_DISPLAY
    export PATH="$tree/bin:$PATH" TMPDIR="$tree/tmp"
    if [[ $name == verbose-* ]]; then
      export QINGYOU_RUN_VERBOSE=1
    else
      unset QINGYOU_RUN_VERBOSE
    fi
    exec bash scripts/run.sh
  ) >"$tree/run.log" 2>&1 &
  runner=$!
  set +m

  # Deadlines far above what the steps take alone: only load slows them.
  if ! wait_for 60 '[[ -s $tree/program.pid && -s $tree/xvfb.pid ]]'; then
    fail "$name" "the program or the X server did not start; run.sh said: $(cat "$tree/run.log")"
    kill -TERM -- "-$runner" 2>/dev/null || true
    wait "$runner" 2>/dev/null || true
    continue
  fi
  site_pid=$(site_pids)
  xvfb_pid=$(cat "$tree/xvfb.pid")
  if [[ -z $site_pid ]] || ! served; then
    fail "$name" "no site serves the port while the program runs"
  fi
  if ! grep -q "virtual display :77" "$tree/run.log"; then
    fail "$name" "the program was not given the display the X server named: $(cat "$tree/run.log")"
  fi

  if [[ -z $signal ]]; then
    echo "${name##*-}" >"$tree/quit"
  else
    kill "-$signal" -- "-$runner"
  fi
  if ! wait_for 60 '! alive "$runner"'; then
    fail "$name" "run.sh did not end"
    kill -KILL -- "-$runner" 2>/dev/null || true
  fi
  wait "$runner" 2>/dev/null || true

  ok=1
  # The site's keeper stops it once the program is gone, by itself.
  if ! wait_for 60 '[[ -z $(site_pids) ]]'; then
    fail "$name" "the song site is still running"
    for pid in $(site_pids); do kill -KILL "$pid" 2>/dev/null || true; done
    ok=0
  fi
  if alive "$xvfb_pid"; then
    fail "$name" "the X server is still running"
    kill -KILL "$xvfb_pid" 2>/dev/null || true
    ok=0
  fi
  leftovers=$(find "$tree/tmp" -mindepth 1 -print)
  if [[ -n $leftovers ]]; then
    fail "$name" "temporary files left behind: $leftovers"
    ok=0
  fi
  shown=0
  grep -q "engine diagnostics" "$tree/run.log" && shown=1
  if [[ $name == verbose-* || $name == fails-* ]]; then
    if ((shown == 0)); then
      fail "$name" "the program's messages did not reach the terminal: $(cat "$tree/run.log")"
      ok=0
    fi
  elif ((shown == 1)); then
    fail "$name" "the program's messages reached the terminal: $(cat "$tree/run.log")"
    ok=0
  fi
  ((ok == 1)) && passed=$((passed + 1))
done

echo "$passed passed, $((${#cases[@]} - passed)) failed"
((failures == 0))
