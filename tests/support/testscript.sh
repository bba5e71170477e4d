# shellcheck shell=bash
# What every test script begins with: its arguments checked, steps run at
# its exit, a scratch folder, and failed checks counted. Source it first.

# need_arguments COUNT USAGE ARG...: ends the script with status 2 and
# "usage: USAGE" on stderr unless exactly COUNT ARGs follow.
need_arguments() {
  local count=$1 usage=$2
  shift 2
  (($# == count)) && return 0
  echo "usage: $usage" >&2
  exit 2
}

# at_exit COMMAND: the shell text COMMAND runs when the script exits, however
# it exits, before the commands given earlier (so what was set up last is
# undone first). A failing COMMAND does not keep the others from running, and
# the script's exit status stays its own.
_at_exit_commands=()
at_exit() {
  _at_exit_commands=("$1" "${_at_exit_commands[@]}")
  trap _run_at_exit EXIT
}
_run_at_exit() {
  local _at_exit_command
  for _at_exit_command in "${_at_exit_commands[@]}"; do
    eval "$_at_exit_command" || true
  done
}

# make_scratch NAME: sets scratch to a new folder under $TMPDIR (/tmp when
# unset) whose name starts qingyou-NAME; it and all in it go at exit, after
# every at_exit command given later.
make_scratch() {
  scratch=$(mktemp -d "${TMPDIR:-/tmp}/qingyou-$1.XXXXXX")
  at_exit 'rm -rf "$scratch"'
}

# fail CASE MESSAGE: a failed check of CASE, said on stderr and counted in
# failures; the script goes on to its other checks.
failures=0
fail() {
  echo "FAIL [$1]: $2" >&2
  failures=$((failures + 1))
}
