#!/usr/bin/env bash
# The database command of the package (packaging/vosk-db) against the test run's cluster, as
# root or as the cluster's owner, one case per call:
#
#   vosk_db_test.sh <source root> upgrade | init | backup | rotation | audit | drop
#
#   upgrade   a hotel as the first package left it (the schema of an older commit, the demo
#             hotel, a card database, a superuser role, no login values) upgraded: its rows as
#             they were, its schema that of a fresh load, the role no superuser, a backup taken
#             first, login values of its own and the running services named for a restart; a
#             second upgrade does nothing; a step that fails leaves nothing of itself
#   init      login values of its own for each install, written once; the role, the hotel and
#             the card database; a second init keeps all of it
#   backup    backup, drop, restore: the same databases; a restore never replaces a hotel
#             unless told, and one that fails leaves the database as it was
#   rotation  the newest backups are kept, the given number of them
#   audit     a backup waits while a night audit is under way, and gives up without a backup
#   drop      refused, with what to stop, while a program works in the hotel; then all of it
#
# Each case has a role and databases of its own, dropped at the end.
set -uo pipefail
src=$(cd "${1:?source root}" && pwd)
case_name=${2:?case}
work=$(mktemp -d)
chmod 755 "$work"
tag=${case_name}_$$
role=vdb_$tag
hotel=vdb_hotel_$tag
cards=vdb_cards_$tag
locker=
failures=0
fail() {
  echo "FAIL ($case_name): $*"
  failures=$((failures + 1))
}
cleanup() {
  [[ -n $locker ]] && kill "$locker" 2>/dev/null
  local db
  for db in $(q postgres "select datname from pg_database where datname like 'vdb\_%\_$tag%'"); do
    q postgres "drop database \"$db\" with (force)" >/dev/null
  done
  q postgres "drop role if exists $role" >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
q() { psql -X -q -At -v ON_ERROR_STOP=1 -d "$1" -c "$2"; }

export VOSK_CONF=$work/vosk.conf VOSK_CONF_DIR=$work/etc VOSK_SHARE=$src VOSK_ROLE=$role
export VOSK_DATABASE=$hotel VOSK_CARD_DATABASE=$cards VOSK_BACKUP_DIR=$work/backups
VOSK_GROUP=$(id -gn)
export VOSK_GROUP
vdb() { "$src/packaging/vosk-db" "$@"; }
# The services systemd runs are those $FAKE_ACTIVE names (none unless set).
mkdir -p "$work/bin"
cat >"$work/bin/systemctl" <<'SH'
#!/bin/bash
[[ $1 == is-active ]] || exit 1
unit=${!#}
[[ " ${FAKE_ACTIVE:-} " == *" ${unit%.service} "* ]]
SH
chmod +x "$work/bin/systemctl"
export PATH=$work/bin:$PATH
catalog() { psql -X -q -At -v ON_ERROR_STOP=1 -d "$1" -f "$src/tests/package/catalog.sql"; }
rows() { psql -X -q -At -v ON_ERROR_STOP=1 -d "$1" -v skip="${2:-}" -f "$src/tests/package/rows.sql"; }
# Runs vosk-db and keeps what it says in $work/out; true when it succeeded.
run() { vdb "$@" >"$work/out" 2>&1; }
said() { grep -q -- "$1" "$work/out" || fail "vosk-db did not say \"$1\": $(cat "$work/out")"; }
same() {
  diff "$2" "$3" >"$work/diff" || { fail "$1:"; head -20 "$work/diff"; }
}

case_upgrade() {
  # The schema before the night audit's journal and the police bridge's held registrations.
  # A copy of db/ as an earlier commit had it (a clone without history has no older commits).
  mkdir -p "$work/old"
  cp -r "$src/tests/package/db-007edf0/db" "$work/old/" ||
    { fail "the earlier schema cannot be copied"; return; }
  # As the first package left it: the role a superuser, the database and its tables its own.
  q postgres "create role $role login superuser" >/dev/null
  q postgres "create database $hotel owner $role encoding 'UTF8' template template0" >/dev/null
  local files=() f
  for f in "$work"/old/db/schema/*.sql "$work"/old/db/objects/*.sql "$work"/old/db/demo/*.sql; do
    files+=(-f "$f")
  done
  PGOPTIONS="-c role=$role --client-min-messages=warning" psql -X -q -v ON_ERROR_STOP=1 -1 \
    -d "$hotel" "${files[@]}" || { fail "the old schema does not load"; return; }
  # Its card database likewise.
  q postgres "create database $cards owner $role encoding 'UTF8' template template0" >/dev/null
  PGOPTIONS="-c role=$role --client-min-messages=warning" psql -X -q -v ON_ERROR_STOP=1 -1 \
    -d "$cards" -f "$work/old/db/guestcard/schema.sql" || { fail "the old card schema does not load"; return; }
  # Calls the bridge posted under the key that held their duration: one call twice with two
  # durations, and two calls of one minute; each stays, and keeps its duration in the key.
  q "$hotel" "insert into PhoneItem (FJH, RoomNO, HZSJ, PhoneNO, THSC, THAmount) values
    ('8101', '101', '2024-05-01 10:00:07', '8001', '04:39:36', 27.90),
    ('8101', '101', '2024-05-01 10:00:07', '8001', '00:01:05', 1.20),
    ('8101', '101', '2024-05-01 10:05:00', '8002', '00:00:20', 0.60),
    ('8101', '101', '2024-05-01 10:05:00', '8002', '00:00:30', 0.60)" >/dev/null
  rows "$hotel" >"$work/before.txt"
  local ini=$work/etc/VoskLogin.ini
  # The package's own call on a computer without the hotel writes no values: a bridge there keeps
  # the server's, copied or built in.
  VOSK_DATABASE=${hotel}_none run upgrade --auto || fail "upgrade --auto without a hotel failed"
  [[ -e $ini ]] && fail "upgrade --auto without a hotel wrote $ini"

  FAKE_ACTIVE="vosk-policebridge vosk-server" run upgrade || fail "the upgrade failed: $(cat "$work/out")"
  said "login values written to $ini"
  said "restart them, the server before the bridges: systemctl restart vosk-server vosk-policebridge$"
  [[ $(stat -c '%a %G' "$ini" 2>&1) == "640 $VOSK_GROUP" ]] || fail "$ini is $(stat -c '%a %G' "$ini" 2>&1)"
  grep -Eqx 'Seed=[a-z]{16}' "$ini" && grep -Eqx 'Number=[0-9]{5}' "$ini" ||
    fail "$ini holds no seed and number: $(cat "$ini")"
  local sum
  sum=$(md5sum <"$ini")
  said "step 1 (audit-journal) applied"
  said "step 2 (police-held) applied"
  said "step 3 (posting-keys) applied"
  said "step 4 (phone-call-key) applied"
  said "no longer a superuser"
  rows "$hotel" schemaversion,auditjournal,policeheld | sed 's/,"keythsc":"[^"]*"}$/}/' >"$work/after.txt"
  same "the upgrade changed the hotel's rows" "$work/before.txt" "$work/after.txt"
  [[ $(q "$hotel" "select string_agg(THSC, ',' order by THSC) from PhoneItem where KeyTHSC = THSC") == \
    "00:00:20,00:00:30,00:01:05,04:39:36" ]] || fail "the calls that share a key do not keep their durations in it"
  [[ $(q "$hotel" "select string_agg(version || ' ' || name, ',' order by version) from SchemaVersion") == \
    "1 audit-journal,2 police-held,3 posting-keys,4 phone-call-key" ]] || fail "the steps are not recorded"
  [[ $(q postgres "select rolsuper or rolcreaterole or rolcreatedb from pg_roles where rolname = '$role'") == f ]] ||
    fail "the role keeps powers it does not need"
  [[ $(q postgres "select pg_has_role('$role', 'pg_checkpoint', 'member')") == t ]] ||
    fail "the role may not run a checkpoint"
  local backups
  backups=$(find "$work/backups" -name "$hotel-*-before-upgrade.dump" | wc -l)
  [[ $backups == 1 ]] || fail "$backups backups before the upgrade, not 1"

  # The same schemas as a hotel loaded today.
  VOSK_DATABASE=${hotel}_fresh VOSK_CARD_DATABASE=${cards}_fresh vdb init --demo --cards >/dev/null 2>&1 ||
    fail "a fresh init failed"
  catalog "$hotel" >"$work/upgraded.txt"
  catalog "${hotel}_fresh" >"$work/fresh.txt"
  same "the upgraded schema is not a fresh load's" "$work/fresh.txt" "$work/upgraded.txt"
  catalog "$cards" >"$work/upgraded.txt"
  catalog "${cards}_fresh" >"$work/fresh.txt"
  same "the upgraded card schema is not a fresh load's" "$work/fresh.txt" "$work/upgraded.txt"
  [[ $(q "${hotel}_fresh" "select string_agg(version::text, ',' order by version) from SchemaVersion") == 1,2,3,4 ]] ||
    fail "a fresh load does not hold every step"

  # Again: nothing to do, nothing applied a second time, no second backup.
  local applied
  applied=$(q "$hotel" "select string_agg(applied::text, ',' order by version) from SchemaVersion")
  FAKE_ACTIVE="vosk-server vosk-phonebridge" run upgrade || fail "a second upgrade failed: $(cat "$work/out")"
  said "is up to date (step 4)"
  [[ $(md5sum <"$ini") == "$sum" ]] || fail "a second upgrade wrote other login values"
  grep -q restart "$work/out" && fail "a second upgrade asks for a restart: $(cat "$work/out")"
  [[ $(q "$hotel" "select string_agg(applied::text, ',' order by version) from SchemaVersion") == "$applied" ]] ||
    fail "a second upgrade applied steps again"
  backups=$(find "$work/backups" -name "$hotel-*-before-upgrade.dump" | wc -l)
  [[ $backups == 1 ]] || fail "a second upgrade took another backup"

  # A step that fails half-way leaves nothing of itself and no row.
  mkdir -p "$work/share"
  cp -r "$src/db" "$work/share/"
  printf 'create table half_done (x int);\nselect 1 / 0;\n' >"$work/share/db/upgrade/005-half-done.sql"
  VOSK_SHARE=$work/share run upgrade && fail "a failing step was reported applied"
  said "step 5 (half-done) of $hotel failed"
  [[ $(q "$hotel" "select count(*) from pg_tables where tablename = 'half_done'") == 0 ]] ||
    fail "a failed step left its table"
  [[ $(q "$hotel" "select max(version) from SchemaVersion") == 4 ]] || fail "a failed step has a row"
}

case_init() {
  # Only the server runs: it alone is named for a restart.
  FAKE_ACTIVE=vosk-server run init --demo --cards || fail "init failed: $(cat "$work/out")"
  said "restart them, the server before the bridges: systemctl restart vosk-server$"
  local ini=$work/etc/VoskLogin.ini
  [[ -f $ini ]] || { fail "no $ini"; return; }
  [[ $(stat -c '%a %G' "$ini") == "640 $VOSK_GROUP" ]] || fail "$ini is $(stat -c '%a %G' "$ini")"
  grep -Eqx 'Seed=[a-z]{16}' "$ini" && grep -Eqx 'Number=[0-9]{5}' "$ini" ||
    fail "$ini holds no seed and number: $(cat "$ini")"
  [[ $(q postgres "select rolcanlogin and not (rolsuper or rolcreaterole or rolcreatedb) from pg_roles
                   where rolname = '$role'") == t ]] || fail "the role is not a plain login"
  [[ $(q postgres "select string_agg(pg_get_userbyid(datdba), ',') from pg_database
                   where datname in ('$hotel', '$cards')") == "$role,$role" ]] ||
    fail "the role does not own both databases"
  [[ $(q "$hotel" "select count(*) > 0 from room") == t ]] || fail "no demo hotel"
  [[ $(q "$cards" "select count(*) from pg_tables where tablename in ('card', 'cardlog', 'sysconfig', 'schemaversion')") == 4 ]] ||
    fail "no card database"
  [[ $(q "$hotel" "select count(*) from pg_tables where tableowner <> '$role' and schemaname = 'public'") == 0 ]] ||
    fail "tables that the role does not own"

  # Again: the same values, nothing loaded twice.
  local sum
  sum=$(md5sum <"$ini")
  q "$hotel" "insert into sysinfo (sysname, sysdes) values ('vdb_test', 'kept')" >/dev/null
  run init --demo --cards || fail "a second init failed: $(cat "$work/out")"
  said "$hotel holds the schema and the demo hotel already; nothing loaded"
  said "$cards holds the card schema already; nothing loaded"
  [[ $(md5sum <"$ini") == "$sum" ]] || fail "a second init wrote other login values"
  [[ $(q "$hotel" "select sysdes from sysinfo where sysname = 'vdb_test'") == kept ]] ||
    fail "a second init replaced the hotel"
  # Another install's values are its own.
  VOSK_CONF_DIR=$work/etc2 VOSK_DATABASE=${hotel}_2 vdb init >/dev/null 2>&1 || fail "a third init failed"
  cmp -s "$ini" "$work/etc2/VoskLogin.ini" && fail "two installs got the same login values"
}

case_backup() {
  vdb init --demo --cards >/dev/null 2>&1 || { fail "init failed"; return; }
  q "$cards" "insert into Card (CardID, Amount) values ('C0001', 12.5)" >/dev/null
  rows "$hotel" >"$work/hotel-before.txt"
  catalog "$hotel" >"$work/hotel-schema-before.txt"
  rows "$cards" >"$work/cards-before.txt"
  run backup || fail "the backup failed: $(cat "$work/out")"
  local dump card_dump
  dump=$(find "$work/backups" -name "$hotel-*.dump")
  card_dump=$(find "$work/backups" -name "$cards-*.dump")
  [[ -f $dump && -f $card_dump ]] || { fail "no backups: $(ls -a "$work/backups")"; return; }
  [[ $(find "$work/backups" -name '.*' | wc -l) == 0 ]] || fail "half-written files stay behind"
  [[ $(stat -c %a "$work/backups") == 700 ]] || fail "others may read the backups"

  # A hotel is not replaced unless told.
  q "$hotel" "insert into sysinfo (sysname, sysdes) values ('vdb_test', 'after the backup')" >/dev/null
  run restore "$dump" && fail "a restore replaced a hotel without --force"
  said "$hotel holds data"
  [[ $(q "$hotel" "select sysdes from sysinfo where sysname = 'vdb_test'") == "after the backup" ]] ||
    fail "a refused restore changed the hotel"
  # A damaged backup leaves the hotel as it was.
  head -c 20000 "$dump" >"$work/damaged.dump"
  run restore --force "$work/damaged.dump" && fail "a damaged backup was restored"
  [[ $(q "$hotel" "select sysdes from sysinfo where sysname = 'vdb_test'") == "after the backup" ]] ||
    fail "a failed restore changed the hotel"
  run restore --force "$dump" || fail "restore --force failed: $(cat "$work/out")"
  rows "$hotel" >"$work/hotel-after.txt"
  same "restore --force did not bring the backup back" "$work/hotel-before.txt" "$work/hotel-after.txt"

  # Dropped and restored: the same databases, owned by the same role.
  q postgres "drop database $hotel" >/dev/null
  q postgres "drop database $cards" >/dev/null
  run restore "$dump" || fail "the restore failed: $(cat "$work/out")"
  run restore "$card_dump" || fail "the card restore failed: $(cat "$work/out")"
  rows "$hotel" >"$work/hotel-after.txt"
  catalog "$hotel" >"$work/hotel-schema-after.txt"
  rows "$cards" >"$work/cards-after.txt"
  same "the restored hotel differs" "$work/hotel-before.txt" "$work/hotel-after.txt"
  same "the restored schema differs" "$work/hotel-schema-before.txt" "$work/hotel-schema-after.txt"
  same "the restored card database differs" "$work/cards-before.txt" "$work/cards-after.txt"
}

case_rotation() {
  vdb init >/dev/null 2>&1 || { fail "init failed"; return; }
  local dir=$work/backups stamp
  mkdir -p "$dir"
  for stamp in 20240101-000001 20240101-000002 20240102-000000 20240103-000000 20240104-000000; do
    : >"$dir/$hotel-$stamp.dump"
  done
  : >"$dir/$hotel-20240101-000000-before-upgrade.dump"
  : >"$dir/.$hotel-20240105-000000.dump.partial"
  run backup --keep 3 || fail "the backup failed: $(cat "$work/out")"
  local new
  new=$(find "$dir" -name "$hotel-2*.dump" -newer "$dir/.$hotel-20240105-000000.dump.partial" -printf '%f\n')
  [[ -n $new ]] || { fail "no new backup"; return; }
  [[ $(find "$dir" -name "$hotel-*.dump" -printf '%f\n' | sort | paste -sd' ') == \
    "$hotel-20240101-000000-before-upgrade.dump $hotel-20240103-000000.dump $hotel-20240104-000000.dump $new" ]] ||
    fail "kept: $(find "$dir" -name "$hotel-*.dump" -printf '%f ')"
  run backup --keep 0 && fail "--keep 0 was taken"
}

case_audit() {
  vdb init >/dev/null 2>&1 || { fail "init failed"; return; }
  # The server's own lock on the hotel database, as its source defines it.
  local key
  key=$(grep -o 'kHotelDatabaseLockKey = 0x[0-9A-Fa-f]*' "$src/server/window/DatabaseLock.cpp" |
    grep -o '0x.*')
  [[ -n $key ]] || { fail "no lock key in DatabaseLock.cpp"; return; }
  q "$hotel" "insert into AuditJournal (ysdate, seq, code, state) values ('2030-01-01', 0, 'start', 'done')" >/dev/null
  # A cut-off audit with no server to resume it holds nothing up.
  VOSK_BACKUP_POLL=1 VOSK_BACKUP_WAIT=5 run backup --dir "$work/b1" || fail "a cut-off audit held the backup"

  # A server runs it.
  PGAPPNAME=vdb_locker psql -X -q -d "$hotel" -c "select pg_advisory_lock($((key)))" \
    -c "select pg_sleep(300)" >/dev/null 2>&1 &
  locker=$!
  local i held=0
  for i in $(seq 100); do
    held=$(q "$hotel" "select count(*) from pg_locks l join pg_stat_activity a using (pid)
                       where l.locktype = 'advisory' and a.application_name = 'vdb_locker'")
    [[ $held == 1 ]] && break
    sleep 0.1
  done
  [[ $held == 1 ]] || { fail "the server's lock was not taken"; return; }
  VOSK_BACKUP_POLL=1 VOSK_BACKUP_WAIT=2 run backup --dir "$work/b2" && fail "a backup did not wait for the audit"
  said "the night audit of 2030-01-01 has not ended after 2s: no backup taken"
  [[ -z $(find "$work/b2" -name '*.dump' 2>/dev/null) ]] || fail "a backup was taken during the audit"

  VOSK_BACKUP_POLL=1 "$src/packaging/vosk-db" backup --dir "$work/b3" >"$work/waiting" 2>&1 &
  local backup=$!
  for i in $(seq 100); do
    grep -q "waits for its end" "$work/waiting" && break
    sleep 0.1
  done
  sleep 2
  kill -0 "$backup" 2>/dev/null || fail "the backup did not wait: $(cat "$work/waiting")"
  [[ -z $(find "$work/b3" -name '*.dump' 2>/dev/null) ]] || fail "a backup was taken during the audit"
  q "$hotel" "insert into AuditJournal (ysdate, seq, code, state) values ('2030-01-01', 99, 'end', 'done')" >/dev/null
  wait "$backup" || fail "the backup failed after the audit: $(cat "$work/waiting")"
  [[ -n $(find "$work/b3" -name "$hotel-*.dump") ]] || fail "no backup after the audit"
}

case_drop() {
  vdb init --cards >/dev/null 2>&1 || { fail "init failed"; return; }
  local db
  # A program still connected to either database: nothing is dropped, and it says what to stop.
  for db in "$hotel" "$cards"; do
    PGAPPNAME=vdb_locker_$tag psql -X -q -d "$db" -c "select pg_sleep(300)" >/dev/null 2>&1 &
    locker=$!
    wait_for_locker || return
    run drop --yes && fail "drop went ahead while $db was in use"
    said "$db is in use (1 sessions): stop the services (systemctl stop vosk-server vosk-phonebridge vosk-policebridge)"
    [[ $(q postgres "select count(*) from pg_database where datname in ('$hotel', '$cards')") == 2 ]] ||
      fail "a refused drop dropped a database"
    q postgres "select pg_terminate_backend(pid) from pg_stat_activity
                where application_name = 'vdb_locker_$tag'" >/dev/null
    wait "$locker" 2>/dev/null
    locker=
  done
  run drop && fail "drop without --yes went ahead"
  run drop --yes || fail "drop failed: $(cat "$work/out")"
  [[ $(q postgres "select count(*) from pg_database where datname in ('$hotel', '$cards')
                   union all select count(*) from pg_roles where rolname = '$role'" | paste -sd,) == 0,0 ]] ||
    fail "drop left a database or the role"
}
# Waits until the background session $locker opened is there (its name is this case's alone:
# cases run side by side).
wait_for_locker() {
  local i
  for i in $(seq 100); do
    [[ $(q postgres "select count(*) from pg_stat_activity where application_name = 'vdb_locker_$tag'") == 1 ]] &&
      return 0
    sleep 0.1
  done
  fail "the other session did not connect"
  return 1
}

case $case_name in
  upgrade | init | backup | rotation | audit | drop) "case_$case_name" ;;
  *) echo "usage: vosk_db_test.sh <source root> upgrade|init|backup|rotation|audit|drop" >&2; exit 2 ;;
esac
[[ $failures -eq 0 ]] && echo "PASS ($case_name)"
exit $((failures > 0))
