#!/usr/bin/env bash
# The run command, one case per call:
#
#   run_command_test.sh <source root> <build folder> INT|TERM|HUP
#     it ends cleanly however it is ended: Ctrl-C (INT to the whole group), a kill of the script
#     alone (TERM), a closed terminal (HUP to the whole group, twice). Each time the server goes
#     first, then the private cluster and its folder, and the script says by its status that it
#     was ended.
#   run_command_test.sh <source root> <build folder> PhoneBridge|PoliceBridge
#     the bridge beside the server: what it reads from its demo store reaches the hotel
#     database, at whatever hour the test runs, and a kill of the script ends the bridge too.
#
# The real script runs from a copy of the scripts folder whose install and build steps do
# nothing, against the programs already built. Every wait is for an event (the server's process,
# its login gate answering, a row in the database) under one generous limit for the whole case,
# so a loaded machine only makes the case slower.
set -uo pipefail
src=$1
build=$2
case_name=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/root/scripts"
cp "$src/scripts/run" "$src/scripts/pg-cluster" "$work/root/scripts/"
printf '#!/bin/sh\nexit 0\n' >"$work/root/scripts/install-deps"
cp "$work/root/scripts/install-deps" "$work/root/scripts/build"
chmod +x "$work/root/scripts/"*
ln -s "$src/db" "$work/root/db"
# The script's own private cluster, not the one of the test run; no display.
unset PGHOST PGPORT PGUSER PGDATABASE DISPLAY WAYLAND_DISPLAY
export BUILD_DIR=$build

# The limit of the whole case: the cluster's start and the demo's load take seconds on an idle
# machine and can take a minute or more on one busy with the rest of the suite.
deadline=$((SECONDS + ${RUN_COMMAND_TEST_LIMIT:-420}))
failures=0
fail() {
  echo "FAIL ($case_name): $1"
  failures=$((failures + 1))
}
# Runs the command until it succeeds; false once the case's limit has passed.
wait_until() {
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
# The server's login gate answers a handshake on UDP 3139.
gate_answers() {
  local reply
  reply=$(exec 3<>/dev/udp/127.0.0.1/3139 && printf 'VoskHandHotelxxx' >&3 &&
    timeout 0.5 head -c 16 <&3 2>/dev/null)
  [[ "$reply" == VoskHandHotelyyy ]]
}
child_of_script() { pgrep -P "$script" -x "$1" >/dev/null; }
cluster_of() { grep -o "$2=[^ ]*" "$1" | head -1 | sed "s/^$2=//; s#/sock\$##"; }

# Background jobs of their own process group, as a terminal's foreground job has.
set -m
out="$work/run.log"

signal_case() {
  local signal=$1 server cluster status=0
  "$work/root/scripts/run" >"$out" 2>&1 &
  script=$!
  if ! wait_until child_of_script VoskServer || ! wait_until gate_answers; then
    fail "the server did not start and answer"
    cat "$out"
    kill -TERM "$script" 2>/dev/null
    wait "$script"
    return
  fi
  server=$(pgrep -P "$script" -x VoskServer)
  cluster=$(cluster_of "$out" PGHOST)
  case $signal in
    INT) kill -INT -- -"$script" ;;
    TERM) kill -TERM "$script" ;;
    HUP)
      # The second one comes while the first is being handled, as a closing terminal sends it.
      kill -HUP -- -"$script"
      sleep 0.2
      kill -HUP -- -"$script" 2>/dev/null
      ;;
  esac
  wait "$script" || status=$?
  [[ $status -ne 0 ]] || fail "the script ended with status 0"
  kill -0 "$server" 2>/dev/null && fail "VoskServer $server is still running"
  [[ -n "$cluster" && -e "$cluster" ]] && fail "the cluster folder $cluster is still there"
  [[ -n "$cluster" ]] && pgrep -f "postgres -D $cluster/data" >/dev/null &&
    fail "the cluster still runs"
  kill -KILL "$server" 2>/dev/null
}

# bridge_case <program> <query> <expected result, or a command that prints it>
bridge_case() {
  local name=$1 query=$2 want=$3 bridge= cluster port got=
  "$work/root/scripts/run" "$name" >"$out" 2>&1 &
  script=$!
  if ! wait_until child_of_script "$name"; then
    fail "the bridge did not start"
    cat "$out"
  else
    bridge=$(pgrep -P "$script" -x "$name")
    cluster=$(cluster_of "$out" PGHOST)
    port=$(cluster_of "$out" PGPORT)
    read_as_wanted() {
      got=$(psql -X -At -h "$cluster/sock" -p "$port" -U postgres -d ziduvev -c "$query" \
        2>/dev/null)
      [[ "$got" == "$(eval "$want")" ]]
    }
    wait_until read_as_wanted || {
      fail "the demo store was not read ($got, not $(eval "$want"))"
      cat "$out"
    }
  fi
  kill -TERM "$script" 2>/dev/null
  wait "$script"
  [[ -n "$bridge" ]] && kill -0 "$bridge" 2>/dev/null && fail "$name is still running"
  [[ -n "$cluster" && -e "$cluster" ]] && fail "the cluster folder is still there"
}

case $case_name in
  INT | TERM | HUP) signal_case "$case_name" ;;
  PhoneBridge)
    # The demo call store's five calls are posted.
    bridge_case PhoneBridge \
      "select count(*) from PhoneItem where THSC in ('185', '62', '240', '15', '95')" "echo 5"
    ;;
  PoliceBridge)
    # The police bridge reads the demo police database: its keys move to the last of the day's
    # registrations (the day the script wrote them for, which is the bridge's day).
    bridge_case PoliceBridge \
      "select string_agg(sysdes, ' ' order by sysname) from sysinfo
        where sysname in ('PoliceLastMa', 'PoliceLastWJMa')" \
      'd=$(grep -o "police database of [0-9]*" "$out" | grep -o "[0-9]*$"); echo "${d}0004 ${d}0001"'
    ;;
  *) echo "usage: run_command_test.sh <source root> <build folder> INT|TERM|HUP|PhoneBridge|PoliceBridge" >&2
     exit 2 ;;
esac
exit $((failures > 0))
