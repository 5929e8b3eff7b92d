#!/usr/bin/env bash
# The run command ends cleanly however it is ended: Ctrl-C (INT to the whole group), a kill of
# the script alone (TERM), a closed terminal (HUP to the whole group, twice). Each time the
# server goes first, then the private cluster and its folder, and the script says by its status
# that it was ended. The real script runs from a copy of the scripts folder whose install and
# build steps do nothing, against the programs already built.
#
#   run_command_test.sh <source root> <build folder>
set -uo pipefail
src=$1
build=$2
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

failures=0
fail() {
  echo "FAIL ($1): $2"
  failures=$((failures + 1))
}

# Background jobs of their own process group, as a terminal's foreground job has.
set -m
for signal in INT TERM HUP; do
  out="$work/run-$signal.log"
  "$work/root/scripts/run" >"$out" 2>&1 &
  script=$!
  server=
  for _ in $(seq 300); do
    server=$(pgrep -P "$script" -x VoskServer || true)
    [[ -n "$server" ]] && break
    sleep 0.1
  done
  cluster=$(grep -o 'PGHOST=[^ ]*' "$out" | head -1 | sed 's/^PGHOST=//; s#/sock$##')
  if [[ -z "$server" || -z "$cluster" ]]; then
    fail "$signal" "the server did not start"
    cat "$out"
    kill -TERM "$script" 2>/dev/null
    wait "$script"
    continue
  fi
  sleep 1  # the server is up and serving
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
  status=0
  wait "$script" || status=$?
  [[ $status -ne 0 ]] || fail "$signal" "the script ended with status 0"
  kill -0 "$server" 2>/dev/null && fail "$signal" "VoskServer $server is still running"
  [[ -e "$cluster" ]] && fail "$signal" "the cluster folder $cluster is still there"
  pgrep -f "postgres -D $cluster/data" >/dev/null && fail "$signal" "the cluster still runs"
  kill -KILL "$server" 2>/dev/null
done
# Each bridge beside the server: what it reads from its demo store reaches the hotel database,
# and a kill of the script ends the bridge too.
#   bridge_case <program> <query> <expected result>
bridge_case() {
  local name=$1 query=$2 want=$3 out="$work/run-$1.log" script bridge= cluster port got=
  "$work/root/scripts/run" "$name" >"$out" 2>&1 &
  script=$!
  # A loaded machine (the whole suite runs in parallel) may take a while to build and start it.
  for _ in $(seq 900); do
    bridge=$(pgrep -P "$script" -x "$name" || true)
    [[ -n "$bridge" ]] && break
    sleep 0.1
  done
  cluster=$(grep -o 'PGHOST=[^ ]*' "$out" | head -1 | sed 's/^PGHOST=//; s#/sock$##')
  port=$(grep -o 'PGPORT=[^ ]*' "$out" | head -1 | sed 's/^PGPORT=//')
  if [[ -z "$bridge" || -z "$cluster" ]]; then
    fail "$name" "the bridge did not start"
    cat "$out"
  else
    for _ in $(seq 60); do
      got=$(psql -X -At -h "$cluster/sock" -p "$port" -U postgres -d ziduvev -c "$query" \
        2>/dev/null || true)
      [[ "$got" == "$want" ]] && break
      sleep 1
    done
    [[ "$got" == "$want" ]] || fail "$name" "the demo store was not read ($got)"
  fi
  kill -TERM "$script" 2>/dev/null
  wait "$script"
  [[ -n "$bridge" ]] && kill -0 "$bridge" 2>/dev/null && fail "$name" "$name is still running"
  [[ -n "$cluster" && -e "$cluster" ]] && fail "$name" "the cluster folder is still there"
}
# The phone bridge posts the demo call store's five calls.
bridge_case PhoneBridge \
  "select count(*) from PhoneItem where THSC in ('185', '62', '240', '15', '95')" 5
# The police bridge reads the demo police database: its keys move to the last of today's.
bridge_case PoliceBridge \
  "select string_agg(sysdes, ' ' order by sysname) from sysinfo
    where sysname in ('PoliceLastMa', 'PoliceLastWJMa')" "$(date +%Y%m%d)0004 $(date +%Y%m%d)0001"
exit $((failures > 0))
