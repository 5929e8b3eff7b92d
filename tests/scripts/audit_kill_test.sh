#!/usr/bin/env bash
# A real VoskServer killed (SIGKILL) in the middle of the night audit, and started again:
#
#   audit_kill_test.sh <source root> <build folder> <table>...
#
# (AUDIT_KILL_KEEP=1 keeps the two databases for a look afterwards.)
#
# Two copies of the demo hotel, each with an audit due when the server starts (its clock is a
# day ahead, and the journal says the audit began). The first is audited straight through. In
# the second, for each table named, another session holds the table locked until a step of
# the audit waits on it; the server is killed there, the lock let go, the server started
# again, and so on; the last start finishes the audit. The two databases must then agree row
# for row (every table but the log's and the journal's, without time stamps and the numbers a
# sequence hands out) and in each account's money.
#
# Runs against the test run's cluster (the PG* variables of scripts/test).
set -uo pipefail
src=$1
build=$2
shift 2
tables=("$@")
work=$(mktemp -d)
straight=audit_kill_a_$$
cut=audit_kill_b_$$
server_pid=
locker_pid=
cleanup() {
  [[ -n $server_pid ]] && kill -KILL "$server_pid" 2>/dev/null
  [[ -n $locker_pid ]] && kill "$locker_pid" 2>/dev/null
  for db in $straight $cut; do
    [[ -n ${AUDIT_KILL_KEEP:-} ]] && continue
    psql -X -q -d postgres -c "drop database if exists $db with (force)" >/dev/null 2>&1
  done
  rm -rf "$work"
}
trap cleanup EXIT
deadline=$((SECONDS + ${AUDIT_KILL_TEST_LIMIT:-600}))
failures=0
fail() {
  echo "FAIL: $1"
  failures=$((failures + 1))
}
wait_until() {
  until "$@"; do
    ((SECONDS < deadline)) || return 1
    sleep 0.1
  done
}
q() { psql -X -q -At -v ON_ERROR_STOP=1 -d "$1" -c "$2"; }

# The demo hotel, its audit of the demo's day begun: a server started now resumes it.
for db in $straight $cut; do
  psql -X -q -d postgres -c "create database $db template ${TEST_TEMPLATE_DB:-ziduvev_template}" ||
    exit 1
  psql -X -q -v ON_ERROR_STOP=1 -d "$db" -1 -f "$src/db/demo/10-codes.sql" \
    -f "$src/db/demo/20-settings.sql" -f "$src/db/demo/30-rooms.sql" \
    -f "$src/db/demo/40-orders.sql" -f "$src/db/demo/50-postings.sql" >/dev/null || exit 1
  q "$db" "insert into AuditJournal (ysdate, seq, code, state, started, ended)
           select sysdes::date, 0, 'start', 'done', localtimestamp, localtimestamp
           from sysinfo where sysname = 'YSDate'" || exit 1
done

# The server as a hotel runs it, offscreen, its clock one day ahead of the database's (so
# that the demo's day is the day it closes), its state folder its own, and its program folder,
# which takes its log.txt and the month's log file, too: a copy of the program (a hard link where
# the file system allows one), so that the build folder's log is left to scripts/run's server.
mkdir -p "$work/server"
ln "$build/server/VoskServer" "$work/server/VoskServer" 2>/dev/null ||
  cp "$build/server/VoskServer" "$work/server/VoskServer"
start_server() {
  mkdir -p "$work/home"
  HOME=$work/home XDG_STATE_HOME=$work/home/state XDG_CONFIG_HOME=$work/home/config \
    QT_QPA_PLATFORM=offscreen PGDATABASE=$1 VOSK_DATABASE=$1 VOSK_CLOCK_SHIFT=86400 \
    LD_PRELOAD="$build/tests/libvosk_clock_shift.so" \
    "$work/server/VoskServer" >>"$work/server.log" 2>&1 &
  server_pid=$!
}
finished() { [[ $(q "$1" "select count(*) from AuditJournal where code = 'end'") == 1 ]]; }
gone() { [[ $(q postgres "select count(*) from pg_stat_activity where datname = '$1'") == 0 ]]; }
stop_server() {
  kill -TERM "$server_pid" 2>/dev/null
  wait "$server_pid" 2>/dev/null
  server_pid=
}

start_server $straight
wait_until finished $straight || fail "the straight audit did not finish"
stop_server

# The next statement of the audit that writes this table waits for the lock; kill it there.
locked() {
  [[ $(q postgres "select count(*) from pg_locks l join pg_stat_activity a using (pid)
                     where a.application_name = 'audit_kill_locker' and l.granted
                       and l.mode = 'ExclusiveLock' and a.datname = '$cut'") -ge 1 ]]
}
# A step of the audit (not the server's start) waits on the lock.
waiting() {
  [[ $(q postgres "select count(*) from pg_stat_activity where datname = '$cut'
                     and wait_event_type = 'Lock' and application_name <> 'audit_kill_locker'") -ge 1 &&
     $(q $cut "select count(*) from AuditJournal where state = 'running'") -ge 1 ]]
}
for table in "${tables[@]}"; do
  rm -f "$work/lock"
  mkfifo "$work/lock"
  PGAPPNAME=audit_kill_locker psql -X -q -d $cut <"$work/lock" >/dev/null &
  locker_pid=$!
  exec 5>"$work/lock"
  echo "begin; lock table $table in exclusive mode;" >&5
  wait_until locked || fail "no lock on $table"
  start_server $cut
  if wait_until waiting; then
    step=$(q $cut "select seq || ' ' || code from AuditJournal where state = 'running'")
    kill -KILL "$server_pid"
    wait "$server_pid" 2>/dev/null
    server_pid=
    echo "killed while step $step waited on $table"
    [[ -n $step ]] || fail "no step was running when the server was killed at $table"
  else
    fail "no step of the audit waited on $table"
    q postgres "select query from pg_stat_activity where datname = '$cut' and wait_event_type = 'Lock'"
    stop_server
  fi
  echo "commit;" >&5
  exec 5>&-
  wait "$locker_pid"
  locker_pid=
  # The killed server's session ends once its statement gets the lock and finds no one there.
  wait_until gone $cut || fail "the killed server's session stayed"
done
start_server $cut
wait_until finished $cut || fail "the resumed audit did not finish"
stop_server

# Every table as rows of text, without the log's and the journal's, time stamps and numbers a
# sequence hands out (a step taken back has used some).
dump() {
  psql -X -q -At -v ON_ERROR_STOP=1 -d "$1" <<'SQL'
select format('select %L || '': '' || r from (select row(%s)::text as r from %I) x order by r',
              c.table_name,
              string_agg(quote_ident(c.column_name), ', ' order by c.ordinal_position),
              c.table_name)
from information_schema.columns c
join information_schema.tables t using (table_schema, table_name)
where c.table_schema = 'public' and t.table_type = 'BASE TABLE'
  and c.table_name not in ('yslogtext', 'logtext', 'auditjournal')
  and c.data_type not like 'timestamp%' and c.data_type not like 'time %'
  and coalesce(c.column_default, '') not like 'nextval%' and c.is_identity = 'NO'
  and c.column_name <> 'autoid'
group by c.table_name order by c.table_name
\gexec
SQL
}
money() {
  q "$1" "select account || '=' || sum(amount) from (select account, amount from Cashier
            union all select account, amount from HisCashier h
            where not exists (select from Cashier c where c.autoid = h.autoid)) p
          group by account order by account"
}
dump $straight >"$work/straight.txt"
dump $cut >"$work/cut.txt"
[[ -s $work/straight.txt ]] || fail "nothing dumped"
if ! diff "$work/straight.txt" "$work/cut.txt" >"$work/diff.txt"; then
  fail "the killed and resumed audit left another database:"
  head -40 "$work/diff.txt"
fi
[[ "$(money $straight)" == "$(money $cut)" ]] || fail "an account's money differs"
echo "journal of the resumed audit:"
q $cut "select seq || ' ' || code || ' ' || state || ' attempt ' || attempt from AuditJournal
        where attempt > 1 order by seq"
if [[ $failures -gt 0 ]]; then
  echo "--- server output"
  tail -30 "$work/server.log"
  exit 1
fi
echo "PASS"
