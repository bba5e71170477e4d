# shellcheck shell=bash
# The bundled song site on 127.0.0.1 for test scripts: a port nothing serves,
# whether something serves it, and the site processes serving it. Source it.

# pick_port: sets port to a random port from 20000 to 59999 on which nothing
# answers at 127.0.0.1 (after 50 tries, the last one tried, served or not).
pick_port() {
  local _
  port=""
  for _ in $(seq 50); do
    port=$((20000 + RANDOM % 40000))
    served || break
  done
}

# served: something accepts connections on 127.0.0.1:$port.
served() { (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; }

# watch_sites PROGRAM: from now on site_pids lists the processes started as
# "PROGRAM --host 127.0.0.1 --port $port", wherever they were started from.
watch_sites() {
  site_pattern=$(printf '%s' "$1 --host 127.0.0.1 --port $port" | sed 's/[][\.*^$+?(){}|]/\\&/g')
}

# site_pids: the pids watch_sites asked for, one a line; nothing when none.
# pgrep, not a walk over /proc in the shell: tests ask often, and the machine
# may be running hundreds of other processes.
site_pids() { pgrep -f -- "$site_pattern" || true; }
