# Helpers for test scripts that start and watch processes; source this file.

# alive PID: the process runs; a killed child that nobody has reaped yet does not.
alive() {
  [[ -r /proc/$1/stat ]] && [[ $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) != Z ]]
}

# wait_for SECONDS CONDITION: evaluates the shell text CONDITION every 0.05 s
# until it succeeds; fails once SECONDS (whole seconds) have passed without.
# The deadline is on the clock, not a count of tries: a condition that is slow
# to evaluate on a busy machine must not stretch the wait. (The locals have
# names that CONDITION will not use.)
wait_for() {
  local _wait_condition=$2 _wait_now _wait_deadline
  _wait_now=${EPOCHREALTIME/[.,]/}
  _wait_deadline=$((_wait_now + $1 * 1000000))
  while true; do
    eval "$_wait_condition" && return 0
    _wait_now=${EPOCHREALTIME/[.,]/}
    ((_wait_now < _wait_deadline)) || return 1
    sleep 0.05
  done
}

