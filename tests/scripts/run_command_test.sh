#!/usr/bin/env bash
# The run command, one case per call:
#
#   run_command_test.sh <source root> <build folder> INT|TERM|HUP
#     it ends cleanly however it is ended: Ctrl-C (INT to the whole group), a kill of the script
#     alone (TERM), a closed terminal (HUP to the whole group, twice). Each time the server goes
#     first, then the private cluster and its folder, and the script says by its status that it
#     was ended.
#     Without a display, every line the server logs reaches the terminal as the log file
#     holds it, without the journal's priority prefix.
#   run_command_test.sh <source root> <build folder> INT_install|INT_build
#     Ctrl-C while the script still installs or builds, reaching a program that handles it and
#     ends by itself (apt-get stops after its step and fails, a build tool stops and fails): the
#     script ends at once with 130, starting nothing; the install is not tried again.
#   run_command_test.sh <source root> <build folder> PhoneBridge|PoliceBridge
#     the bridge beside the server: what it reads from its demo store reaches the hotel
#     database, at whatever hour the test runs, and a kill of the script ends the bridge too.
#
# The real script runs from a copy of the scripts folder whose install and build steps do
# nothing (the real install step with stand-ins for apt-get and dpkg-query in INT_install),
# against copies of the programs already built: what they write beside themselves (the server's
# log.txt, the bridges' INI files) stays out of the build folder, where scripts/run's own server
# keeps its log. Every wait is for an event (the server's process, its login gate answering, a
# row in the database) under one generous limit for the whole case, so a loaded machine only
# makes the case slower.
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
# The programs the script starts, each in a folder of the copy's own (hard links where the
# file system allows them: a program takes its folder from the path it was started by).
for program in server/VoskServer phonebridge/app/PhoneBridge policebridge/app/PoliceBridge \
  tools/policedemo/PoliceDemoStore; do
  mkdir -p "$work/build/$(dirname "$program")"
  [[ -e "$build/$program" ]] || continue
  ln "$build/$program" "$work/build/$program" 2>/dev/null ||
    cp "$build/$program" "$work/build/$program"
done
# The script's own private cluster, not the one of the test run; no display.
unset PGHOST PGPORT PGUSER PGDATABASE DISPLAY WAYLAND_DISPLAY
export BUILD_DIR=$work/build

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
  local signal=$1 server cluster status=0 note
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
  # The start's note on the built-in login values, a warning in the log: on the terminal as in
  # log.txt, stamped, with no priority prefix.
  note='^[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9:]{8} 共享登录 vosk 的密码由程序内置的值导出'
  wait_until grep -Eq "$note" "$out" || fail "the log's warning is not on the terminal"
  grep -q '^<[0-9]>' "$out" && fail "a line with a priority prefix on the terminal"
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
  local want
  want=$(case $signal in INT) echo 130 ;; TERM) echo 143 ;; HUP) echo 129 ;; esac)
  [[ $status -eq $want ]] || fail "the script ended with status $status, not $want"
  # The server saves its log as it ends: beside the program it was started as.
  grep -Eq "$note" "$work/build/server/log.txt" 2>/dev/null ||
    fail "the warning is not in log.txt beside the server"
  kill -0 "$server" 2>/dev/null && fail "VoskServer $server is still running"
  [[ -n "$cluster" && -e "$cluster" ]] && fail "the cluster folder $cluster is still there"
  [[ -n "$cluster" ]] && pgrep -f "postgres -D $cluster/data" >/dev/null &&
    fail "the cluster still runs"
  kill -KILL "$server" 2>/dev/null
}

# A Ctrl-C while the script installs (step install) or builds (step build). The step's program
# notes the signal, finishes what it does and fails, as apt-get and the build tools do.
interrupted_step_case() {
  local step=$1 status=0 stand_ins=$work/bin
  mkdir -p "$stand_ins"
  cat >"$stand_ins/busy" <<'BUSY'
#!/usr/bin/env bash
interrupted=0
trap 'interrupted=1' INT
touch "$BUSY_MARK"
for _ in $(seq 300); do
  ((interrupted)) && { echo "busy: interrupted" >&2; exit "$BUSY_STATUS"; }
  sleep 0.1
done
BUSY
  if [[ $step == install ]]; then
    # The real install step, one package missing; apt-get's install is the busy program.
    cp "$src/scripts/install-deps" "$work/root/scripts/install-deps"
    printf '#!/bin/sh\n[ "$3" = cmake ] && echo "unknown ok not-installed" || echo "install ok installed"\n' \
      >"$stand_ins/dpkg-query"
    printf '#!/bin/sh\necho "$*" >>"%s"\n[ "$1" = install ] && exec "%s"\nexit 0\n' \
      "$work/apt-calls" "$stand_ins/busy" >"$stand_ins/apt-get"
    printf '#!/bin/sh\nexec "$@"\n' >"$stand_ins/sudo"
    export BUSY_STATUS=100
  else
    printf '#!/bin/sh\nexec "%s"\n' "$stand_ins/busy" >"$work/root/scripts/build"
    export BUSY_STATUS=2
  fi
  chmod +x "$stand_ins/"* "$work/root/scripts/"*
  export BUSY_MARK=$work/busy
  PATH="$stand_ins:$PATH" "$work/root/scripts/run" >"$out" 2>&1 &
  script=$!
  wait_until test -e "$BUSY_MARK" || fail "the $step step did not start"
  kill -INT -- -"$script"
  # It ends within seconds (the busy step runs for half a minute more when the signal is lost).
  local end=$((SECONDS + 20))
  while kill -0 "$script" 2>/dev/null && ((SECONDS < end)); do sleep 0.2; done
  if kill -0 "$script" 2>/dev/null; then
    fail "the script went on after Ctrl-C"
    kill -TERM -- -"$script" 2>/dev/null
  fi
  wait "$script" || status=$?
  [[ $status -eq 130 ]] || fail "the script ended with status $status, not 130"
  grep -q 'hotel database ziduvev is up' "$out" && fail "the script went on to the cluster"
  if [[ $step == install ]]; then
    [[ $(grep -c '^install' "$work/apt-calls") -eq 1 ]] || fail "the install was tried again"
  fi
  [[ $failures -eq 0 ]] || cat "$out"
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
  INT_install) interrupted_step_case install ;;
  INT_build) interrupted_step_case build ;;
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
  *) echo "usage: run_command_test.sh <source root> <build folder>" \
       "INT|TERM|HUP|INT_install|INT_build|PhoneBridge|PoliceBridge" >&2
     exit 2 ;;
esac
exit $((failures > 0))
