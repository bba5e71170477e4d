# Helpers for test scripts that start and watch processes; source this file.

# alive PID: the process runs; a killed child that nobody has reaped yet does not.
alive() {
  [[ -r /proc/$1/stat ]] && [[ $(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) != Z ]]
}

# wait_for SECONDS CONDITION: evaluates the shell text CONDITION every 0.05 s
# until it succeeds; fails once SECONDS have passed without.
wait_for() {
  local tries=$(($1 * 20)) condition=$2
  for _ in $(seq "$tries"); do
    eval "$condition" && return 0
    sleep 0.05
  done
  return 1
}
