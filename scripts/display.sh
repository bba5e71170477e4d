# display.sh: sourced, not run. The one way the scripts get a virtual display,
# a window manager and the web engine's sandbox rule:
#
#   display_start_xvfb DIR     starts Xvfb (1280x800x24, no TCP) on a display
#                              number it picks itself, exports DISPLAY, sets
#                              display_xvfb_pid; its log goes to DIR/xvfb.log.
#                              Returns 1, having said why, when it does not start.
#                              It is display_launch_xvfb DIR, which starts the
#                              server and sets display_xvfb_pid, followed by
#                              display_await_xvfb DIR, which waits for it and
#                              exports DISPLAY: a caller may start other
#                              servers in between.
#   display_start_openbox DIR  starts openbox on DISPLAY and returns once it
#                              answers requests; sets display_openbox_pid.
#   display_engine_sandbox     Chromium's sandbox refuses to run as root: only
#                              then it is switched off (QTWEBENGINE_DISABLE_SANDBOX).
#                              The program itself never does this.
# The caller stops what it started (kill the pids) and removes DIR.

display_xvfb_pid=""
display_openbox_pid=""

# display_nap SECONDS: waits without starting a process. Every engine and
# end-to-end test starts a display and a sound server and polls for them
# every few hundredths of a second; a sleep(1) each time was a fork and an
# exec, which on a loaded machine cost more than the waiting. read times out
# on a pipe nobody writes to, opened at the first nap; display_nap_end closes
# it, so that what the caller starts next does not inherit it.
display_nap_fd=""
display_nap() {
  [[ -n $display_nap_fd ]] || exec {display_nap_fd}<> <(:)
  read -rt "$1" -u "$display_nap_fd" _ || true
}
display_nap_end() {
  [[ -z $display_nap_fd ]] || exec {display_nap_fd}>&-
  display_nap_fd=""
}

display_start_xvfb() {
  display_launch_xvfb "$1"
  display_await_xvfb "$1"
}

display_launch_xvfb() {
  local dir=$1 fd
  # -displayfd: the server names a free display once it accepts clients, so
  # neither a race with other displays nor with the first client.
  exec {fd}>"$dir/display"
  Xvfb -displayfd "$fd" -screen 0 1280x800x24 -nolisten tcp >"$dir/xvfb.log" 2>&1 &
  display_xvfb_pid=$!
  exec {fd}>&-
}

display_await_xvfb() {
  local dir=$1 number
  # Up to 10 s, looked at every 0.02 s: every test's display starts here.
  for _ in $(seq 500); do
    [[ -s $dir/display ]] && break
    if ! kill -0 "$display_xvfb_pid" 2>/dev/null; then
      echo "the virtual display (Xvfb) did not start:" >&2
      cat "$dir/xvfb.log" >&2
      return 1
    fi
    display_nap 0.02
  done
  if [[ ! -s $dir/display ]]; then
    echo "the virtual display (Xvfb) gave no display number" >&2
    return 1
  fi
  number=$(head -n1 "$dir/display")
  export DISPLAY=":$number"
  unset WAYLAND_DISPLAY
}

display_start_openbox() {
  local dir=$1
  command -v openbox >/dev/null || {
    echo "openbox is missing (run scripts/setup.sh)" >&2
    return 1
  }
  openbox --sm-disable >"$dir/openbox.log" 2>&1 &
  display_openbox_pid=$!
  # openbox announces itself before it is ready to frame windows; the work
  # area is among the last things it sets. Even then a window mapped before
  # its event loop ran was now and then never framed, so it is ready only
  # once it has answered a request: one desktop more and back, which shows
  # nothing (a switch of desktop would show its name over the screen).
  local desktops=""
  for _ in $(seq 400); do
    if xprop -root _NET_WORKAREA 2>/dev/null | grep -q "="; then
      desktops=$(xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | sed -n 's/.*= //p')
      break
    fi
    kill -0 "$display_openbox_pid" 2>/dev/null || break
    display_nap 0.05
  done
  if [[ -n $desktops ]] && display_ask_desktops $((desktops + 1)) &&
    display_ask_desktops "$desktops"; then
    return 0
  fi
  echo "openbox did not take the display:" >&2
  cat "$dir/openbox.log" >&2
  return 1
}

# display_ask_desktops N: asks the window manager for N desktops, again every
# second, until the root window says there are N; 1 when not in 20 s.
display_ask_desktops() {
  local try
  for try in $(seq 400); do
    ((try % 20 == 1)) && xdotool set_num_desktops "$1" 2>/dev/null
    xprop -root _NET_NUMBER_OF_DESKTOPS 2>/dev/null | grep -q "= $1\$" && return 0
    kill -0 "$display_openbox_pid" 2>/dev/null || return 1
    display_nap 0.05
  done
  return 1
}

display_engine_sandbox() {
  if [[ $(id -u) -eq 0 ]]; then
    export QTWEBENGINE_DISABLE_SANDBOX=1
  fi
}
