#!/usr/bin/env bash
# The run command ends with krterm's exit status, whether the local host is
# still running at the end (it is stopped) or has ended first.  Stand-ins
# for krterm and krhost keep this quick; krcfg is the real one.
KRTERM=$1 KRCFG=$2
source "$(dirname "$0")/lib.sh"
root=$(cd "$(dirname "$0")/../.." && pwd)

bin="$E2E_DIR/bin"
mkdir -p "$bin"
ln -s "$(realpath "$KRCFG")" "$bin/krcfg"
# The host serves its socket, records its process id, and ends at once or
# after HOST_LIFETIME seconds.
cat >"$bin/krhost" <<'HOST'
#!/usr/bin/env bash
python3 -c 'import socket, sys; socket.socket(socket.AF_UNIX).bind(sys.argv[1])' "$1"
echo $$ >"$KRTERM_HOME/host.pid"
sleep "$HOST_LIFETIME"
HOST
# krterm outlives a host that ends at once, and ends with KRTERM_STATUS.
cat >"$bin/krterm" <<'TERM'
#!/usr/bin/env bash
sleep 0.5
exit "$KRTERM_STATUS"
TERM
chmod +x "$bin/krhost" "$bin/krterm"

check() {
  local name=$1 lifetime=$2 status=$3 got
  local home="$E2E_DIR/$name"
  HOST_LIFETIME=$lifetime KRTERM_STATUS=$status KRTERM_BIN=$bin KRTERM_HOME=$home \
    XDG_RUNTIME_DIR="$E2E_DIR/run-$name" "$root/scripts/run.sh" >"$E2E_DIR/$name.log" 2>&1 && got=0 || got=$?
  [ "$got" = "$status" ] || { cat "$E2E_DIR/$name.log" >&2; fail "$name: run command ended with $got, krterm with $status"; }
  ! kill -0 "$(cat "$home/host.pid")" 2>/dev/null || fail "$name: the host still runs"
}

check host_ended_first 0 0
check host_ended_first_krterm_failed 0 3
check host_stopped_at_the_end 30 0
check host_stopped_krterm_failed 30 5
echo "run_command_status: passed"
