#!/usr/bin/env bash
# The Debian package on this machine, as a hotel's IT person installs, runs, upgrades and backs
# it up, in a throw-away PostgreSQL cluster:
#
#   1. made from the build folder's programs (scripts/package --from-build; nothing is compiled
#      again), of a version apt takes as newer than the first package's, checked by lintian,
#      installed with apt-get: the units in place and sandboxed, nothing started; an upgrade
#      stops the services before the database changes and starts them after it;
#   2. `vosk-db init --demo --cards`: login values of this install, a role that is no superuser,
#      the hotel and the card database; a second init changes nothing;
#   3. the installed VoskServer started as its unit's ExecStart line says: its login gate
#      answers, it reads the install's login values, SIGTERM ends it cleanly; a session the
#      database ends makes it exit with its fatal line at the journal's err priority, and so
#      does a start without a database;
#   4. a hotel as the first package left it (the schema of an older commit, the demo hotel, the
#      role a superuser, no VoskLogin.ini) audited once, upgraded by installing the package
#      again: its rows unchanged, its schema that of a fresh init, login values of its own; then
#      a night audit (a backup started during it waits for its end) on a server that reads them,
#      and both bridges logging in with them, and the earlier nights' rows still as they were;
#   5. `vosk-db backup`, a drop, `vosk-db restore`: the same hotel; a restore over a hotel is
#      refused unless told;
#   6. purged: nothing of it stays but the data (databases, role, backups), as it says.
#
#   tests/package/run.sh <source root> [<build folder>]
#
# It installs a package system-wide, so it runs only where that is wanted: as root (or with
# sudo) and with VOSK_PACKAGE_TEST=1 (the CI entry point sets it); otherwise it says so and
# reports itself skipped (status 77). It never touches a vosk-hotel that was installed before.
# Of the processes on the machine it looks only at those of the package's units (where systemd
# runs them) and those it started itself: another copy of the programs, in a container say, is
# none of its business.
set -uo pipefail
src=$(cd "${1:?source root}" && pwd)
build=${2:-$src/build}

if [[ ${VOSK_PACKAGE_TEST:-0} != 1 ]]; then
  echo "package test skipped: set VOSK_PACKAGE_TEST=1 to build, install and purge the package"
  exit 77
fi
sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then
  if sudo -n true 2>/dev/null; then sudo_cmd=(sudo -n); else
    echo "package test skipped: needs root or sudo"; exit 77
  fi
fi
as_root() { "${sudo_cmd[@]}" "$@"; }
if dpkg-query -W -f='${Status}' vosk-hotel 2>/dev/null | grep -q 'install ok'; then
  echo "package test skipped: vosk-hotel is installed on this machine already"
  exit 77
fi
# The programs of the build folder that the test needs beside the package.
clock_shift=$build/tests/libvosk_clock_shift.so
police_store=$build/tools/policedemo/PoliceDemoStore
for f in "$clock_shift" "$police_store"; do
  [[ -e $f ]] || { echo "FAIL: $f is not built (scripts/build vosk_clock_shift PoliceDemoStore)"; exit 1; }
done

work=$(mktemp -d)
chmod 755 "$work"
cluster=
pids=()
user_existed=0
getent passwd vosk >/dev/null && user_existed=1
backups=/var/backups/vosk
backups_existed=0
[[ -e $backups ]] && backups_existed=1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
# The processes below a pid the shell knows (a background start: runuser, sudo, the program and
# whatever it starts).
descendants() {
  local child
  for child in $(pgrep -P "$1"); do
    echo "$child"
    descendants "$child"
  done
}
# The installed program a background start runs.
program_of() {
  local p
  for p in $(descendants "$1"); do
    [[ $(as_root readlink "/proc/$p/exe" 2>/dev/null) == /usr/lib/vosk-hotel/* ]] && { echo "$p"; return; }
  done
}
stop_all() {
  local pid
  # shellcheck disable=SC2046
  for pid in "${pids[@]}"; do as_root kill -KILL $(descendants "$pid") "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null; done
  pids=()
}
cleanup() {
  stop_all
  if dpkg-query -W -f='${Status}' vosk-hotel 2>/dev/null | grep -q 'install ok'; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q vosk-hotel >/dev/null 2>&1
  fi
  [[ $user_existed -eq 0 ]] && getent passwd vosk >/dev/null && as_root userdel vosk 2>/dev/null
  [[ $backups_existed -eq 0 ]] && as_root rm -rf "$backups"
  [[ -n "$cluster" ]] && "$src/scripts/pg-cluster" stop "$cluster" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT
step() { echo "--- $*"; }

# The processes of the package's units: each unit's main process and those of its control
# group, as systemd knows them (none where systemd does not run); and those this test started
# as the units would, still running. Nothing else on the machine counts.
unit_units=(vosk-server vosk-phonebridge vosk-policebridge vosk-backup)
unit_processes() {
  local u key value main cgroup procs pid
  if [[ -d /run/systemd/system ]]; then
    for u in "${unit_units[@]}"; do
      main=0 cgroup=
      while IFS='=' read -r key value; do
        case $key in
          MainPID) main=$value ;;
          ControlGroup) cgroup=$value ;;
        esac
      done < <(systemctl show -p MainPID -p ControlGroup "$u.service" 2>/dev/null)
      [[ $main != 0 ]] && echo "$main ($u.service)"
      [[ -n $cgroup ]] || continue
      # cgroup v2, or the systemd hierarchy of a hybrid layout.
      for procs in "/sys/fs/cgroup$cgroup/cgroup.procs" "/sys/fs/cgroup/unified$cgroup/cgroup.procs" \
        "/sys/fs/cgroup/systemd$cgroup/cgroup.procs"; do
        [[ -r $procs ]] || continue
        sed "s|\$| ($u.service)|" "$procs"
        break
      done
    done | sort -u
  fi
  for pid in "${pids[@]}"; do
    for p in "$pid" $(descendants "$pid"); do
      kill -0 "$p" 2>/dev/null && echo "$p (started by the test: $(as_root readlink "/proc/$p/exe" 2>/dev/null))"
    done
  done
}

step "the package"
# VOSK_PACKAGE_DEB names a package built already to test instead.
if [[ -n ${VOSK_PACKAGE_DEB:-} ]]; then
  cp "$VOSK_PACKAGE_DEB" "$work/" && deb=$work/$(basename "$VOSK_PACKAGE_DEB")
else
  deb=$("$src/scripts/package" --from-build "$build" "$work" | tail -1)
fi
[[ -f "$deb" ]] || { echo "FAIL: no package built"; exit 1; }
echo "built $(basename "$deb")"
# Newer to apt than the first package, whose version was the programs' own.
version=$(dpkg-deb -f "$deb" Version)
program_version=$(sed -n 's/.*kVersion = "\([0-9.]*\)".*/\1/p' "$src/server/window/MainServerForm.h")
dpkg --compare-versions "$version" gt "$program_version" ||
  fail "version $version is not newer to apt than $program_version"
[[ $version == "$program_version"+* ]] || fail "version $version is not the programs' $program_version"

# The services stop before anything of a new release is unpacked, and start again only after the
# postinst has upgraded the database: no program runs on a schema it does not know. Stopping,
# the bridges are ordered before the server; starting, after it (After=).
mkdir -p "$work/control"
dpkg-deb -e "$deb" "$work/control"
services="'vosk-phonebridge.service' 'vosk-policebridge.service' 'vosk-server.service'"
grep -A2 '"$1" = upgrade' "$work/control/preinst" 2>/dev/null | grep -qF "deb-systemd-invoke stop $services" ||
  fail "the preinst does not stop the services on an upgrade"
upgrade_line=$(grep -n 'vosk-db upgrade --auto' "$work/control/postinst" | head -1 | cut -d: -f1)
start_line=$(grep -nF "deb-systemd-invoke start $services" "$work/control/postinst" | head -1 | cut -d: -f1)
[[ -n $upgrade_line && -n $start_line && $upgrade_line -lt $start_line ]] ||
  fail "the postinst does not start the services after vosk-db upgrade"

as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends lintian \
  >/dev/null 2>&1 || true
if command -v lintian >/dev/null; then
  lintian --fail-on error "$deb" || fail "lintian reports errors"
else
  fail "lintian could not be installed"
fi

as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "$deb" \
  >"$work/install.log" 2>&1 || { cat "$work/install.log"; fail "apt-get install failed"; exit 1; }
getent passwd vosk >/dev/null || fail "no system user vosk"
units=/lib/systemd/system
unit=$units/vosk-server.service
[[ -f $unit ]] || { fail "no unit $unit"; exit 1; }
systemd-analyze verify $units/vosk-*.service $units/vosk-backup.timer || fail "systemd-analyze verify"
# Every unit sandboxed, the backup's too: systemd's own rating of what a unit exposes.
for u in server phonebridge policebridge backup; do
  score=$(systemd-analyze security --offline=true "$units/vosk-$u.service" 2>/dev/null |
    sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
  if [[ -z $score ]]; then
    echo "note: this systemd cannot rate a unit's exposure offline"
    break
  fi
  echo "vosk-$u.service: exposure $score"
  awk -v s="$score" 'BEGIN { exit !(s < 3) }' || fail "vosk-$u.service is sandboxed too little: $score"
done
for u in server phonebridge policebridge; do
  grep -qx 'RuntimeDirectoryMode=0700' "$units/vosk-$u.service" ||
    fail "vosk-$u's runtime folder is not private"
  [[ -e /etc/systemd/system/multi-user.target.wants/vosk-$u.service ]] &&
    fail "installing enabled vosk-$u"
done
[[ -L /etc/systemd/system/timers.target.wants/vosk-backup.timer ]] ||
  fail "the nightly backup's timer is not enabled"
# Installing starts nothing: the database is not there yet.
started=$(unit_processes)
[[ -z $started ]] || fail "installing started: $started"

# A throw-away cluster whose socket the service's user may reach, as Debian's own cluster's is.
cluster=$("$src/scripts/pg-cluster" start) || { fail "no cluster"; exit 1; }
as_root chmod 711 "$cluster" "$cluster/sock"
# shellcheck disable=SC1091
source "$cluster/env"
unset PGUSER PGDATABASE
export PGHOST PGPORT
q() { as_root runuser -u postgres -- psql -X -q -At -v ON_ERROR_STOP=1 -d "$1" "${@:2}"; }
catalog() { q "$1" -f - <"$src/tests/package/catalog.sql"; }
rows() { q "$1" -v skip="${2:-}" -f - <"$src/tests/package/rows.sql"; }

step "vosk-db init"
ini=/etc/vosk/VoskLogin.ini
vosk-db init --demo --cards >"$work/init.log" 2>&1 || { cat "$work/init.log"; fail "vosk-db init --demo --cards"; }
[[ $(as_root stat -c '%a %U %G' "$ini" 2>/dev/null) == "640 root vosk" ]] ||
  fail "$ini is not 0640 root:vosk: $(as_root stat -c '%a %U %G' "$ini" 2>&1)"
as_root grep -Eqx 'Seed=[a-z]{16}' "$ini" && as_root grep -Eqx 'Number=[0-9]{5}' "$ini" ||
  fail "$ini holds no values of its own"
sum=$(as_root md5sum "$ini")
vosk-db init --demo --cards >"$work/init2.log" 2>&1 || { cat "$work/init2.log"; fail "a second vosk-db init"; }
grep -q "ziduvev holds the schema and the demo hotel already; nothing loaded" "$work/init2.log" ||
  fail "a second init loaded again: $(cat "$work/init2.log")"
[[ $(as_root md5sum "$ini") == "$sum" ]] || fail "a second init wrote other login values"
[[ $(q postgres -c "select rolsuper or rolcreaterole or rolcreatedb from pg_roles where rolname = 'vosk'") == f ]] ||
  fail "the role vosk has powers it does not need"
[[ $(q guestcard -c "select count(*) from pg_tables where tablename in ('card', 'cardlog', 'sysconfig')") == 3 ]] ||
  fail "no card database"
catalog ziduvev >"$work/fresh-catalog.txt"

# The unit's command, its environment and user, as the service manager would start it.
unit_env() {
  local line pair
  while read -r line; do
    for pair in $line; do echo "$pair"; done
  done < <(sed -n 's/^Environment=//p' "$units/$1.service")
  grep -E '^[A-Z_]+=' /etc/vosk/vosk.conf
}
run_user=$(sed -n 's/^User=//p' "$unit")
# What the unit forbids that the process itself can be made to honour: memory that is written
# and then run (MemoryDenyWriteExecute=yes), through the kernel's own switch for it.
launcher=()
if grep -qx 'MemoryDenyWriteExecute=yes' "$unit"; then
  cc -O2 -o "$work/mdwe" "$src/tests/package/mdwe.c" || fail "mdwe.c does not build"
  # Kernels before 6.3 lack the switch; systemd then uses a system-call filter instead.
  if "$work/mdwe" true 2>/dev/null; then
    launcher=("$work/mdwe")
  else
    echo "note: this kernel cannot refuse writable code to a process; the programs start without"
  fi
fi
# The server's and the bridges' wall clock a number of days ahead (the night audit closes the
# day before its own), from a copy of the build's clock shifter that the user vosk may read.
cp "$clock_shift" "$work/clockshift.so"
chmod 644 "$work/clockshift.so"
# start <program> <log> [NAME=value...]: as its unit starts it; its pid is $started_pid.
start() {
  local name=$1 log=$2 u state exec_start
  shift 2
  case $name in
    VoskServer) u=vosk-server state=/var/lib/vosk/server ;;
    PhoneBridge) u=vosk-phonebridge state=/var/lib/vosk/phonebridge ;;
    PoliceBridge) u=vosk-policebridge state=/var/lib/vosk/policebridge ;;
  esac
  exec_start=$(sed -n 's/^ExecStart=//p' "$units/$u.service")
  as_root install -d -o "$run_user" -g "$run_user" -m 750 /var/lib/vosk "$state"
  # The runtime folder as the unit has the service manager make it.
  as_root install -d -o "$run_user" -g "$run_user" \
    -m "$(sed -n 's/^RuntimeDirectoryMode=//p' "$units/$u.service")" \
    "/run/$(sed -n 's/^RuntimeDirectory=//p' "$units/$u.service")"
  local env_args
  mapfile -t env_args < <(unit_env "$u")
  # shellcheck disable=SC2086
  as_root runuser -u "$run_user" -- env -i PATH=/usr/bin:/bin "${env_args[@]}" PGHOST="$PGHOST" \
    PGPORT="$PGPORT" STATE_DIRECTORY="$state" CONFIGURATION_DIRECTORY=/etc/vosk "$@" \
    "${launcher[@]}" $exec_start >>"$log" 2>&1 5>&- &
  started_pid=$!
  pids+=("$started_pid")
}
start_server() { start VoskServer "$work/server.log" "$@"; server=$started_pid; }
# Ends a program started by start() and gives its exit status.
stop() {
  local status=0 program
  program=$(program_of "$1")
  [[ -n $program ]] && as_root kill -TERM "$program"
  wait "$1" || status=$?
  return $status
}
deadline=$((SECONDS + 900))
wait_until() {
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.2
  done
}
gate_answers() {
  local reply
  reply=$(exec 3<>/dev/udp/127.0.0.1/3139 && printf 'VoskHandHotelxxx' >&3 &&
    timeout 0.5 head -c 16 <&3 2>/dev/null)
  [[ "$reply" == VoskHandHotelyyy ]]
}
server_up() { kill -0 "$server" 2>/dev/null && gate_answers; }

step "the installed server"
log_start=$(as_root stat -c %s "$cluster/server.log")
start_server
wait_until server_up || { fail "the installed server's gate did not answer"; cat "$work/server.log"; }
stop "$server" || { fail "the server ended with $? on SIGTERM"; cat "$work/server.log"; }
as_root test -s /var/lib/vosk/server/log.txt || fail "no log.txt in /var/lib/vosk/server"
grep -q '^<[346]>' "$work/server.log" || fail "no journal priorities on stderr"
grep -q '内置的值' "$work/server.log" && fail "the server did not read $ini"
grep -q 'QStandardPaths' "$work/server.log" && fail "Qt finds fault with the runtime folder"
# The start wrote no error about its login to the server's log.
errors=$(as_root tail -c +"$((log_start + 1))" "$cluster/server.log" | grep -E 'ERROR|STATEMENT' || true)
[[ -z "$errors" ]] || fail "the start wrote errors to PostgreSQL's log: $errors"

# Its session ended by the database: a forced exit, said at err priority or above.
: >"$work/server.log"
start_server
wait_until server_up || fail "the server did not start again"
q postgres -c "select pg_terminate_backend(pid) from pg_stat_activity
                where usename = 'vosk' and datname = 'ziduvev'" >/dev/null
status=0
wait "$server" || status=$?
[[ $status -ne 0 ]] || fail "a lost session ended the server with status 0"
grep -Eq '^<[0-3]>.*程序强制退出' "$work/server.log" ||
  fail "the forced exit is not at err priority: $(grep '程序强制退出' "$work/server.log")"
# No hotel database at all: the failed start, at err priority too.
: >"$work/server.log"
start_server VOSK_DATABASE=vosk_no_such_hotel
status=0
wait "$server" || status=$?
[[ $status -ne 0 ]] || fail "a start without a database ended with status 0"
grep -Eq '^<[0-3]>.*无法连接' "$work/server.log" ||
  fail "the failed start is not at err priority: $(cat "$work/server.log")"

step "an upgrade of a hotel that the first package made"
# db/ before the night audit's journal and PoliceHeld, as committed beside this test.
mkdir -p "$work/old"
cp -r "$src/tests/package/db-007edf0/db" "$work/old/" || fail "the earlier schema cannot be copied"
chmod -R a+rX "$work/old"
q postgres -c "drop database ziduvev" >/dev/null
q postgres -c "alter role vosk superuser" -c "create database ziduvev owner vosk encoding 'UTF8' template template0" >/dev/null
old_files=()
for f in "$work"/old/db/schema/*.sql "$work"/old/db/objects/*.sql "$work"/old/db/demo/*.sql; do old_files+=(-f "$f"); done
as_root runuser -u postgres -- env PGOPTIONS="-c role=vosk --client-min-messages=warning" \
  psql -X -q -v ON_ERROR_STOP=1 -1 -d ziduvev "${old_files[@]}" || fail "the old schema does not load"
# Audited once on it. A server starts an audit at once only when its journal says one was cut
# off, and the old schema has no journal: it is lent for this audit and taken away again, as
# are the postings' keys, without which today's audit cannot post (the first package's audit
# posted without them).
audit_ended() { [[ $(q ziduvev -c "select count(*) from AuditJournal where code = 'end' and state = 'done'") == 1 ]]; }
q ziduvev -c "set role vosk" -f - <"$src/db/upgrade/001-audit-journal.sql"
q ziduvev -c "set role vosk" -f - <"$src/db/upgrade/003-posting-keys.sql"
q ziduvev -c "insert into AuditJournal (ysdate, seq, code, state, started, ended)
              select sysdes::date, 0, 'start', 'done', localtimestamp, localtimestamp
              from sysinfo where sysname = 'YSDate'" >/dev/null
# The first package wrote no login values: the password followed from the built-in ones.
as_root rm -f "$ini"
start_server LD_PRELOAD="$work/clockshift.so" VOSK_CLOCK_SHIFT=86400
wait_until audit_ended || { fail "the first night's audit did not end"; tail -20 "$work/server.log"; }
stop "$server"
q ziduvev -c "drop table AuditJournal" \
  -c "alter table Cashier drop column PostedFor, drop column PostedBy, drop column PostedAcc" \
  -c "alter table HisCashier drop column PostedFor, drop column PostedBy, drop column PostedAcc" \
  -c "alter table commision drop column PostedFor"
rows ziduvev >"$work/before-upgrade.txt"

# The package installed again: its maintainer scripts upgrade the hotel as a newer release's do.
as_root env PGHOST="$PGHOST" PGPORT="$PGPORT" DEBIAN_FRONTEND=noninteractive apt-get install \
  --reinstall -y -q --no-install-recommends "$deb" >"$work/upgrade.log" 2>&1 ||
  fail "the package's upgrade failed: $(cat "$work/upgrade.log")"
grep -q "step 2 (police-held) applied" "$work/upgrade.log" || fail "no steps applied: $(cat "$work/upgrade.log")"
grep -q "login values written to $ini" "$work/upgrade.log" ||
  fail "the upgrade wrote no login values: $(cat "$work/upgrade.log")"
[[ $(as_root stat -c '%a %U %G' "$ini" 2>&1) == "640 root vosk" ]] ||
  fail "$ini after the upgrade is not 0640 root:vosk: $(as_root stat -c '%a %U %G' "$ini" 2>&1)"
as_root grep -Eqx 'Seed=[a-z]{16}' "$ini" && as_root grep -Eqx 'Number=[0-9]{5}' "$ini" ||
  fail "$ini after the upgrade holds no values of its own"
rows ziduvev schemaversion,auditjournal,policeheld >"$work/after-upgrade.txt"
diff "$work/before-upgrade.txt" "$work/after-upgrade.txt" >"$work/diff" ||
  { fail "the upgrade changed the hotel's rows:"; head -20 "$work/diff"; }
catalog ziduvev >"$work/upgraded-catalog.txt"
diff "$work/fresh-catalog.txt" "$work/upgraded-catalog.txt" >"$work/diff" ||
  { fail "the upgraded schema is not a fresh init's:"; head -20 "$work/diff"; }
[[ $(q postgres -c "select rolsuper from pg_roles where rolname = 'vosk'") == f ]] ||
  fail "the upgrade left the role a superuser"
as_root find "$backups" -name 'ziduvev-*-before-upgrade.dump' | grep -q . ||
  fail "no backup before the upgrade"

# The next night on the upgraded hotel, one of its steps held up by a table another session
# holds, so that a backup starts while it is under way.
q ziduvev -c "insert into AuditJournal (ysdate, seq, code, state, started, ended)
              select sysdes::date, 0, 'start', 'done', localtimestamp, localtimestamp
              from sysinfo where sysname = 'YSDate'" >/dev/null
night=$(q ziduvev -c "select sysdes from sysinfo where sysname = 'YSDate'")
mkfifo "$work/lock"
as_root runuser -u postgres -- env PGAPPNAME=package_locker psql -X -q -d ziduvev <"$work/lock" >/dev/null &
locker=$!
pids+=("$locker")
exec 5>"$work/lock"
echo "begin; lock table HotelYSReport in exclusive mode;" >&5
: >"$work/server.log"
start_server LD_PRELOAD="$work/clockshift.so" VOSK_CLOCK_SHIFT=172800
step_waits() {
  [[ $(q postgres -c "select count(*) from pg_stat_activity where datname = 'ziduvev'
                       and wait_event_type = 'Lock' and application_name <> 'package_locker'") -ge 1 ]]
}
wait_until step_waits || fail "no step of the audit waited on HotelYSReport"
nightly() { as_root find "$backups" -name 'ziduvev-*.dump' ! -name '*before-upgrade*' | wc -l; }
VOSK_BACKUP_POLL=1 vosk-db backup >"$work/backup.log" 2>&1 5>&- &
backup=$!
backup_waits() { grep -q "the night audit of $night is under way" "$work/backup.log"; }
wait_until backup_waits || fail "the backup did not wait for the audit: $(cat "$work/backup.log")"
sleep 2
kill -0 "$backup" 2>/dev/null || fail "the backup ended during the audit"
[[ $(nightly) == 0 ]] || fail "a backup was taken during the audit"
echo "commit;" >&5
exec 5>&-
wait "$locker"
audit_ended_night() {
  [[ $(q ziduvev -c "select count(*) from AuditJournal where ysdate = '$night' and code = 'end'") == 1 ]]
}
wait_until audit_ended_night || { fail "the audit after the upgrade did not end"; tail -20 "$work/server.log"; }
grep -q '内置的值' "$work/server.log" && fail "the server after the upgrade uses the built-in login values"
wait "$backup" || fail "the backup after the audit failed: $(cat "$work/backup.log")"
[[ $(nightly) -ge 1 ]] || fail "no backup after the audit"
failed_steps=$(q ziduvev -c "select string_agg(code || ' ' || coalesce(errortext, ''), '; ')
                             from AuditJournal where ysdate = '$night' and state <> 'done'")
[[ -z $failed_steps ]] || fail "steps of the audit after the upgrade failed: $failed_steps"

# Both bridges beside it, logging in with the install's values: the demo call store's calls
# and the demo police database's guests reach the hotel.
store=$work/phone
mkdir -p "$store"
now=$(date +%s)
grep -v '^#' "$src/db/demo/phone/calls.txt" | while IFS=';' read -r ago rest; do
  at=$((now - ago * 60))
  printf '%s;%s\r\n' "$(date -d "@$at" '+%Y-%m-%d %H:%M:%S')" "$rest" >>"$store/$(date -d "@$at" +%Y%m%d).txt"
done
police_day=$(date +%Y%m%d)
mkdir -p "$work/police"
"$police_store" "$src/db/demo/police/registrations.txt" "$work/police" "$police_day" >/dev/null ||
  fail "no demo police database"
chmod -R a+rX "$store" "$work/police"
q ziduvev -v store="$store/" -v police="$work/police/" -v start="${police_day}0000" <<'SQL'
delete from sysinfo where sysname in ('PhonePath', 'PhoneType', 'PhoneLastTime', 'PolicePath',
  'PoliceType', 'PoliceLastMa', 'PoliceLastWJMa');
insert into sysinfo (sysname, sysdes) values ('PhonePath', :'store'), ('PhoneType', '0'),
  ('PhoneLastTime', to_char(localtimestamp - interval '2 hours', 'YYYY-MM-DD HH24:MI:SS')),
  ('PolicePath', :'police'), ('PoliceType', '0'), ('PoliceLastMa', :'start'),
  ('PoliceLastWJMa', :'start');
-- The bridges pause around the night audit's start; the test may run at any hour.
update sysinfo set sysdes = to_char(sysdes::time - interval '2 hours', 'HH24:MI')
 where sysname = 'YSSTime'
   and localtime between sysdes::time - interval '10 minutes' and sysdes::time + interval '53 minutes';
SQL
start PhoneBridge "$work/phone.log"
phone=$started_pid
start PoliceBridge "$work/police.log"
police=$started_pid
calls_posted() {
  [[ $(q ziduvev -c "select count(*) from PhoneItem where THSC in ('185', '62', '240', '15', '95')") == 5 ]]
}
guests_taken() {
  [[ $(q ziduvev -c "select string_agg(sysdes, ' ' order by sysname) from sysinfo
                     where sysname in ('PoliceLastMa', 'PoliceLastWJMa')") == "${police_day}0004 ${police_day}0001" ]]
}
wait_until calls_posted || { fail "the phone bridge posted no calls"; cat "$work/phone.log"; }
wait_until guests_taken || { fail "the police bridge took no guests up"; cat "$work/police.log"; }
stop "$phone" || fail "the phone bridge ended with $? on SIGTERM"
stop "$police" || fail "the police bridge ended with $? on SIGTERM"
stop "$server" || fail "the server ended with $? on SIGTERM after the upgrade"

# The earlier nights' rows are as they were: history, the day reports, the log. The report row
# of the night just audited was the open day's before, and is the audit's to fill.
rows ziduvev >"$work/after-night.txt"
kept='^(his[a-z]*|hotelys[a-z]*|yslogtext): '
missing=$(grep -E "$kept" "$work/before-upgrade.txt" | grep -v "^[a-z]*: {\"ysdate\":\"$night\"" |
  grep -vxF -f "$work/after-night.txt" || true)
[[ -z $missing ]] || {
  fail "rows of earlier nights changed:"
  head -10 <<<"$missing"
  echo "now:"
  grep -E "$kept" "$work/after-night.txt" | grep -vxF -f "$work/before-upgrade.txt" | head -10
}

step "backup and restore"
as_root rm -f "$backups"/ziduvev-*.dump
rows ziduvev >"$work/live.txt"
vosk-db backup >"$work/backup2.log" 2>&1 || fail "vosk-db backup: $(cat "$work/backup2.log")"
dump=$(as_root find "$backups" -name 'ziduvev-*.dump' | head -1)
as_root find "$backups" -name 'guestcard-*.dump' | grep -q . || fail "no backup of the card database"
if [[ -z $dump ]]; then
  fail "no backup of the hotel"
else
  vosk-db restore "$dump" >"$work/restore.log" 2>&1 && fail "a restore replaced the hotel without --force"
  q postgres -c "drop database ziduvev" >/dev/null
  vosk-db restore "$dump" >"$work/restore.log" 2>&1 || fail "vosk-db restore: $(cat "$work/restore.log")"
  rows ziduvev >"$work/restored.txt"
  diff "$work/live.txt" "$work/restored.txt" >"$work/diff" ||
    { fail "the restored hotel differs:"; head -20 "$work/diff"; }
fi

step "purge"
as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q vosk-hotel >"$work/purge.log" 2>&1 ||
  fail "apt-get purge failed"
grep -q "dropdb ziduvev" "$work/purge.log" || fail "the purge does not say what stays: $(cat "$work/purge.log")"
for left in /usr/lib/vosk-hotel /usr/share/vosk-hotel /etc/vosk /var/lib/vosk /usr/bin/vosk-db \
  $units/vosk-server.service $units/vosk-backup.timer /usr/include/vosk-hotel; do
  [[ -e $left ]] && fail "$left is left behind"
done
dpkg-query -W -f='${Status}' vosk-hotel 2>/dev/null | grep -q 'installed' &&
  fail "the package is still known to dpkg"
left=$(unit_processes)
[[ -z $left ]] || fail "still running: $left"

[[ $failures -eq 0 ]] && echo "package test passed"
exit $((failures > 0))
