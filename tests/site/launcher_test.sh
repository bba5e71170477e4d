#!/usr/bin/env bash
# launcher_test.sh SITE_PROGRAM LAUNCHER
#
# The menu entry's launcher with the real song site on 127.0.0.1 and a free
# port, and a stand-in for the program that notes its pid, whether the site
# answered it and the refusal the launcher passed on. Checks that the launcher
# becomes the program, starts the site only when nothing serves the address,
# shares one site among the programs started from it and stops it once the
# last one has ended, however it ended; and that it refuses, within its
# deadline and telling the program why, a site that could not start and, as
# root (which can make a second user), another user's listener on the address
# and another user's squatter on the keeper's name; that a site given by a relative
# path is found; and that a site killed outright is started again on the
# port its keeper held all along, which no one else could bind meanwhile.
set -euo pipefail

support=$(dirname "$0")/../support
# shellcheck source=tests/support/testscript.sh
source "$support/testscript.sh"
# shellcheck source=tests/support/processes.sh
source "$support/processes.sh"
# shellcheck source=tests/support/songsite.sh
source "$support/songsite.sh"

need_arguments 2 "launcher_test.sh SITE_PROGRAM LAUNCHER" "$@"
site_program=$(realpath "$1")
launcher=$(realpath "$2")

make_scratch launcher
started=()
other=""
cleanup() {
  local pid
  for pid in "${started[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in $(site_pids); do kill -KILL "$pid" 2>/dev/null || true; done
  if [[ -n $other ]]; then
    for pid in "${started[@]}"; do wait "$pid" 2>/dev/null || true; done
    userdel "$other" || echo "cannot remove the user $other" >&2
  fi
}

pick_port
# Sites of this test's address: started by a launcher or by the test itself.
watch_sites "$site_program"
at_exit cleanup

# The program's stand-in: notes the refusal it was given, its pid and what it
# found at the address, looks again when asked, and ends when told to (or is
# killed).
program="$scratch/program"
cat >"$program" <<'EOF'
#!/usr/bin/env bash
dir=$1 name=$2 port=$3
if [[ -v QINGYOU_SITE_REFUSED ]]; then
  printf 'refused: %s\n' "$QINGYOU_SITE_REFUSED"
else
  echo "not refused"
fi >"$dir/$name.refused.tmp" && mv "$dir/$name.refused.tmp" "$dir/$name.refused"
look() { if (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then echo served; else echo unserved; fi; }
look >"$dir/$name.saw.tmp" && mv "$dir/$name.saw.tmp" "$dir/$name.saw"
echo $$ >"$dir/$name.pid"
# Ends by itself after a minute, should the test never tell it to.
end=$((SECONDS + 60))
while ((SECONDS < end)); do
  if [[ -e $dir/$name.look ]]; then
    rm -f "$dir/$name.look"
    look >"$dir/$name.again.tmp" && mv "$dir/$name.again.tmp" "$dir/$name.again"
  fi
  [[ -e $dir/$name.quit ]] && exit 0
  sleep 0.05
done
exit 1
EOF
chmod +x "$program"

# launch NAME [SITE]: starts a launcher whose program is the stand-in NAME;
# its pid is in launched_pid. Extra launcher options come from
# launch_options; launch_directory is where it starts (here by default).
launch_options=()
launch_directory=.
launch() {
  local name=$1 site=${2:-$site_program}
  (cd "$launch_directory" && exec "$launcher" --program "$program" --site "$site" --port "$port" \
    "${launch_options[@]}" -- "$scratch" "$name" "$port") \
    >>"$scratch/launcher.log" 2>&1 &
  launched_pid=$!
  started+=("$launched_pid")
}

# check_program CASE NAME LAUNCHER_PID EXPECTED [REFUSAL [SECONDS]]: waits
# SECONDS (30) for program NAME launched as LAUNCHER_PID; checks it is that
# very process (the launcher became it), that it found the site as EXPECTED
# and that it was refused with a reason holding REFUSAL, or not at all when
# REFUSAL is empty.
check_program() {
  local case=$1 name=$2 launcher_pid=$3 expected=$4 refusal=${5:-} seconds=${6:-30} got
  if ! wait_for "$seconds" \
    "[[ -s $scratch/$name.pid && -s $scratch/$name.saw && -s $scratch/$name.refused ]]"; then
    fail "$case" "program $name did not start within $seconds s: $(cat "$scratch/launcher.log")"
    return 1
  fi
  got=$(cat "$scratch/$name.refused")
  if [[ -z $refusal && $got != "not refused" ]]; then
    fail "$case" "program $name was told: $got"
  elif [[ -n $refusal && $got != "refused: "*"$refusal"* ]]; then
    fail "$case" "program $name was not refused with \"$refusal\": $got"
  fi
  if [[ $(cat "$scratch/$name.pid") != "$launcher_pid" ]]; then
    fail "$case" "the launcher did not become program $name"
  fi
  if [[ $(cat "$scratch/$name.saw") != "$expected" ]]; then
    fail "$case" "program $name found the site $(cat "$scratch/$name.saw"), expected $expected"
  fi
}

# Ends program NAME as CASE says and reaps it.
end_program() {
  local how=$1 name=$2 pid
  pid=$(cat "$scratch/$name.pid")
  case $how in
    quits) touch "$scratch/$name.quit" ;;
    *) kill "-$how" "$pid" ;;
  esac
  wait "$pid" 2>/dev/null || true
}

site_gone() { [[ -z $(site_pids) ]] && ! served; }

# expect_site_gone CASE WHAT: the site must be gone within 10 s; if it is
# not, fails with WHAT and kills the site and its keeper, so that the next
# case starts from nothing. Returns success either way: the failure is counted.
expect_site_gone() {
  local pid parent
  wait_for 10 site_gone && return 0
  fail "$1" "$2"
  for pid in $(site_pids); do
    parent=$(awk '{print $4}' "/proc/$pid/stat" 2>/dev/null) || parent=""
    # The test's own site is a child of this script.
    if [[ -n $parent && $parent != "$$" ]]; then kill -KILL "$parent" 2>/dev/null || true; fi
    kill -KILL "$pid" 2>/dev/null || true
  done
  wait_for 10 site_gone || true
}

# One program, ended every way a desktop program ends.
for how in quits KILL HUP TERM; do
  case="alone-$how"
  launch "$case"
  pid=$launched_pid
  check_program "$case" "$case" "$pid" served || continue
  sites=$(site_pids)
  if [[ $(wc -w <<<"$sites") != 1 ]]; then
    fail "$case" "expected one site process, found: ${sites:-none}"
  fi
  end_program "$how" "$case"
  expect_site_gone "$case" "the site is still there 10 s after the program ended"
done

# Programs started while one runs share its site; the site stays until the
# last one has ended.
case=shared
launch first
first=$launched_pid
if check_program "$case" first "$first" served; then
  site=$(site_pids)
  launch second
  second=$launched_pid
  check_program "$case" second "$second" served
  end_program quits first
  # A third program, started once the first is gone, is taken in by the same
  # site: had the first one's end stopped the site, this one would meet a
  # stopping keeper and start a site of its own.
  launch third
  third=$launched_pid
  check_program "$case" third "$third" served
  touch "$scratch/second.look"
  wait_for 10 "[[ -s $scratch/second.again ]]" ||
    fail "$case" "the second program did not look again within 10 s"
  [[ $(cat "$scratch/second.again" 2>/dev/null) == served ]] ||
    fail "$case" "the site stopped while the second program still ran"
  [[ $(site_pids) == "$site" ]] || fail "$case" "the site was $site, now it is $(site_pids)"
  end_program quits second
  end_program KILL third
  expect_site_gone "$case" "the site is still there 10 s after the last program ended"
fi

# Several programs started at the same moment start one site between them.
case=simultaneous
pids=()
for name in s1 s2 s3; do
  launch "$name"
  pids+=("$launched_pid")
done
i=0
for name in s1 s2 s3; do
  check_program "$case" "$name" "${pids[$i]}" served
  i=$((i + 1))
done
sites=$(site_pids)
[[ $(wc -w <<<"$sites") == 1 ]] || fail "$case" "expected one site process, found: ${sites:-none}"
for name in s1 s2 s3; do end_program quits "$name"; done
expect_site_gone "$case" "the site is still there 10 s after the programs ended"

# Something else serves the address already: the program runs alone and that
# server is left alone.
case=served-already
"$site_program" --host 127.0.0.1 --port "$port" >"$scratch/foreign.log" 2>&1 &
foreign=$!
started+=("$foreign")
if wait_for 10 served; then
  launch other
  check_program "$case" other "$launched_pid" served
  [[ $(site_pids) == "$foreign" ]] || fail "$case" "a second site started: $(site_pids)"
  end_program quits other
  # Proof that no keeper stood behind the program: a launcher started now
  # still finds the address served and starts nothing.
  launch later
  check_program "$case" later "$launched_pid" served
  [[ $(site_pids) == "$foreign" ]] || fail "$case" "a second site started: $(site_pids)"
  end_program quits later
  alive "$foreign" || fail "$case" "the site the launcher did not start was stopped"
else
  fail "$case" "the test's own site did not start within 10 s: $(cat "$scratch/foreign.log")"
fi
kill "$foreign" 2>/dev/null || true
wait "$foreign" 2>/dev/null || true
expect_site_gone "$case" "the test's own site did not stop within 10 s"

# The keeper killed outright takes its site with it.
case=keeper-killed
launch orphan
if check_program "$case" orphan "$launched_pid" served; then
  site=$(site_pids)
  keeper=$(awk '{print $4}' "/proc/$site/stat")
  kill -KILL "$keeper"
  expect_site_gone "$case" "the site outlived its keeper by 10 s"
  end_program quits orphan
fi

# Started with its standard streams closed (as some desktops start menu
# entries), the launcher's keeper still holds its socket: a program started
# next shares the site, which stays until that one has ended too.
case=streams-closed
"$launcher" --program "$program" --site "$site_program" --port "$port" -- "$scratch" closed \
  "$port" <&- >&- 2>&- &
closed=$!
started+=("$closed")
if check_program "$case" closed "$closed" served; then
  launch open
  check_program "$case" open "$launched_pid" served
  end_program quits closed
  touch "$scratch/open.look"
  wait_for 10 "[[ -s $scratch/open.again ]]" ||
    fail "$case" "the second program did not look again within 10 s"
  [[ $(cat "$scratch/open.again" 2>/dev/null) == served ]] ||
    fail "$case" "the site stopped with the first program while the second still ran"
  end_program quits open
  expect_site_gone "$case" "the site is still there 10 s after the last program ended"
fi

# A site named by a path relative to where the launcher starts is found,
# though its keeper leaves that directory first.
case=relative-site
launch_directory=$(dirname "$site_program")
launch relative "./$(basename "$site_program")"
launch_directory=.
if check_program "$case" relative "$launched_pid" served; then
  end_program quits relative
  expect_site_gone "$case" "the site is still there 10 s after the program ended"
fi

# A site that cannot start still gives the user the program, at once, told
# why it cannot search.
case=site-fails
launch failing /bin/false
check_program "$case" failing "$launched_pid" unserved "歌曲网站无法在 127.0.0.1:$port 启动"
end_program quits failing

# Another local user for the cases below: an ordinary uid, made for this run.
other_uid=""
if ((EUID != 0)); then
  echo "SKIP: needs root to create a second user"
else
  uid_min=$(awk '$1 == "UID_MIN" { print $2 }' /etc/login.defs 2>/dev/null) || uid_min=""
  other_uid=$((${uid_min:-1000} + 40000))
  while getent passwd "$other_uid" >/dev/null; do other_uid=$((other_uid + 1)); done
  if useradd -M -N -l -u "$other_uid" -s /usr/sbin/nologin "qy-other-$$"; then
    other=qy-other-$$
  else
    fail setup "cannot create the user qy-other-$$"
  fi
fi

# as_user UID NAME CODE ARGS...: runs the Python CODE as UID in the
# background, its output in NAME.out and its pid in as_user_pid.
as_user() {
  local uid=$1 name=$2 code=$3
  shift 3
  setpriv --reuid="$uid" --regid=65534 --clear-groups -- /usr/bin/python3 -I -c "$code" "$@" \
    >"$scratch/$name.out" 2>&1 &
  as_user_pid=$!
  started+=("$as_user_pid")
}

stop_user_process() {
  kill -KILL "$1" 2>/dev/null || true
  wait "$1" 2>/dev/null || true
}

# A TCP listener on ADDRESS PORT that never accepts; prints "listening" once
# it listens. On :: it takes IPv4 connections too.
listener_code='
import socket, sys, time
address, port = sys.argv[1], int(sys.argv[2])
family = socket.AF_INET6 if ":" in address else socket.AF_INET
s = socket.socket(family, socket.SOCK_STREAM)
if family == socket.AF_INET6:
    s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 0)
s.bind((address, port))
s.listen(16)
print("listening", flush=True)
time.sleep(600)
'

# Binds 127.0.0.1 PORT over and over until SIGTERM; prints "taken" as soon
# as a bind succeeds, "never taken" at the end otherwise.
binder_code='
import signal, socket, sys, time
port = int(sys.argv[1])
stopped = []
signal.signal(signal.SIGTERM, lambda *_: stopped.append(1))
print("trying", flush=True)
while not stopped:
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", port))
        s.listen(1)
        print("taken", flush=True)
        time.sleep(600)
    except OSError:
        pass
    s.close()
    time.sleep(0.005)
print("never taken", flush=True)
'

# The site killed outright (a crash, the OOM killer) while a program runs:
# its keeper holds the port all along, so no one else (another user, when
# the test can make one) can take it in between, and starts the site again
# on the same socket; the program finds it served.
case=site-killed
launch survivor
if check_program "$case" survivor "$launched_pid" served; then
  site=$(site_pids)
  kill -KILL "$site"
  if [[ -n $other ]]; then
    as_user "$other_uid" "$case" "$binder_code" "$port"
  else
    /usr/bin/python3 -I -c "$binder_code" "$port" >"$scratch/$case.out" 2>&1 &
    as_user_pid=$!
    started+=("$as_user_pid")
  fi
  binder=$as_user_pid
  wait_for 10 "grep -qsx trying $scratch/$case.out" ||
    fail "$case" "the binder did not start: $(cat "$scratch/$case.out")"
  restarted() { local now; now=$(site_pids); [[ -n $now && $now != "$site" ]] && served; }
  wait_for 30 restarted || fail "$case" "no site served the port again within 30 s"
  kill -TERM "$binder"
  wait_for 10 "grep -qs taken $scratch/$case.out" || fail "$case" "the binder did not end"
  [[ $(tail -n 1 "$scratch/$case.out") == "never taken" ]] ||
    fail "$case" "the port was free while the site was down: $(cat "$scratch/$case.out")"
  stop_user_process "$binder"
  touch "$scratch/survivor.look"
  wait_for 10 "[[ -s $scratch/survivor.again ]]" ||
    fail "$case" "the program did not look again within 10 s"
  [[ $(cat "$scratch/survivor.again" 2>/dev/null) == served ]] ||
    fail "$case" "the program found no site after the restart"
  end_program quits survivor
  expect_site_gone "$case" "the site is still there 10 s after the program ended"
fi

# Another user's listener on the address, however it is bound, is refused:
# the program is told whose it is, and no site is started. A system
# account's (uid 1, below UID_MIN) is used like the user's own.
if [[ -n $other ]]; then
  while read -r bound owner refusal; do
    case="listener-$bound-uid-$owner"
    as_user "$owner" "$case" "$listener_code" "$bound" "$port"
    listener=$as_user_pid
    if ! wait_for 10 "grep -qsx listening $scratch/$case.out"; then
      fail "$case" "the listener did not start: $(cat "$scratch/$case.out")"
    else
      launch "$case"
      [[ $refusal == - ]] && refusal=""
      if check_program "$case" "$case" "$launched_pid" served "$refusal"; then
        end_program quits "$case"
      fi
      [[ -z $(site_pids) ]] || fail "$case" "a site was started: $(site_pids)"
    fi
    stop_user_process "$listener"
    expect_site_gone "$case" "the address is still served 10 s after the listener was killed"
  done <<EOF
127.0.0.1 $other_uid 另一位用户（$other，uid $other_uid）的程序占用
0.0.0.0 $other_uid 另一位用户（$other，uid $other_uid）的程序占用
:: $other_uid 另一位用户（$other，uid $other_uid）的程序占用
::ffff:127.0.0.1 $other_uid 另一位用户（$other，uid $other_uid）的程序占用
127.0.0.1 1 -
EOF
fi

# Another user holding the keeper's abstract name: listening but never
# accepting; the same with its backlog full, so that a connect would wait
# for as long as the squat lasts; bound without listening. The launcher
# starts no site and refuses within its deadline, telling the program; the
# deadline is shortened to 3 s here, as each case waits it out.
squatter_code='
import socket, sys, time
name, mode = "\0" + sys.argv[1], sys.argv[2]
s = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
s.bind(name)
held = []
if mode != "bound":
    s.listen(0 if mode == "full" else 16)
while mode == "full":
    c = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    c.setblocking(False)
    try:
        c.connect(name)
    except BlockingIOError:
        break
    held.append(c)
print("squatting", flush=True)
time.sleep(600)
'
if [[ -n $other ]]; then
  keeper_name="qingyou-site/$(id -u)/127.0.0.1:$port"
  while read -r mode refusal; do
    case="squatter-$mode"
    as_user "$other_uid" "$case" "$squatter_code" "$keeper_name" "$mode"
    squatter=$as_user_pid
    if ! wait_for 10 "grep -qsx squatting $scratch/$case.out"; then
      fail "$case" "the squatter did not start: $(cat "$scratch/$case.out")"
    else
      launch_options=(--start-timeout 3000)
      launch "$case"
      launch_options=()
      if check_program "$case" "$case" "$launched_pid" unserved "$refusal" 60; then
        end_program quits "$case"
      fi
      [[ -z $(site_pids) ]] || fail "$case" "a site was started: $(site_pids)"
    fi
    stop_user_process "$squatter"
    expect_site_gone "$case" "a site is still there 10 s after the squatter was killed"
  done <<EOF
accepting-never 另一位用户（$other，uid $other_uid）的程序占用了它所需的名称
full 有程序占用了它所需的名称，却不应答
bound 有程序占用了它所需的名称，却不应答
EOF
fi

echo "launcher test: $failures failures"
((failures == 0))
