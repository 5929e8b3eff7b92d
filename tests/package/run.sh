#!/usr/bin/env bash
# The Debian package on this machine, as a hotel's IT person installs it: built by
# scripts/package, checked by lintian, installed with apt-get, the hotel database made by
# `vosk-db init --demo` in a throw-away PostgreSQL cluster, the installed VoskServer started as
# its unit's ExecStart line says until its login gate answers on UDP 3139, stopped, and the
# package purged. Nothing of it stays behind.
#
#   tests/package/run.sh <source root>
#
# It installs a package system-wide, so it runs only where that is wanted: as root (or with
# sudo) and with VOSK_PACKAGE_TEST=1 (the CI entry point sets it); otherwise it says so and
# reports itself skipped (status 77). It never touches a vosk-hotel that was installed before.
set -uo pipefail
src=$(cd "${1:?source root}" && pwd)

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

work=$(mktemp -d)
chmod 755 "$work"
cluster=
server=
user_existed=0
getent passwd vosk >/dev/null && user_existed=1
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }
cleanup() {
  [[ -n "$server" ]] && as_root kill -KILL "$server" 2>/dev/null
  if dpkg-query -W -f='${Status}' vosk-hotel 2>/dev/null | grep -q 'install ok'; then
    as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q vosk-hotel >/dev/null 2>&1
  fi
  [[ $user_existed -eq 0 ]] && getent passwd vosk >/dev/null && as_root userdel vosk 2>/dev/null
  [[ -n "$cluster" ]] && "$src/scripts/pg-cluster" stop "$cluster" >/dev/null 2>&1
  rm -rf "$work"
}
trap cleanup EXIT

# VOSK_PACKAGE_DEB names a package built already (by scripts/package) to test instead.
if [[ -n ${VOSK_PACKAGE_DEB:-} ]]; then
  cp "$VOSK_PACKAGE_DEB" "$work/" && deb=$work/$(basename "$VOSK_PACKAGE_DEB")
else
  deb=$("$src/scripts/package" "$work" | tail -1)
fi
[[ -f "$deb" ]] || { echo "FAIL: no package built"; exit 1; }
echo "built $(basename "$deb")"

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
unit=/lib/systemd/system/vosk-server.service
[[ -f $unit ]] || { fail "no unit $unit"; exit 1; }
systemd-analyze verify /lib/systemd/system/vosk-*.service || fail "systemd-analyze verify"
# Installing starts nothing: the database is not there yet.
pgrep -x VoskServer >/dev/null && fail "installing started VoskServer"

# A throw-away cluster whose socket the service's user may reach, as Debian's own cluster's is.
cluster=$("$src/scripts/pg-cluster" start) || { fail "no cluster"; exit 1; }
as_root chmod 711 "$cluster" "$cluster/sock"
# shellcheck disable=SC1091
source "$cluster/env"
unset PGUSER PGDATABASE
export PGHOST PGPORT
vosk-db init --demo >"$work/init.log" 2>&1 || { cat "$work/init.log"; fail "vosk-db init --demo"; }
vosk-db init --demo >"$work/init2.log" 2>&1 || { cat "$work/init2.log"; fail "a second vosk-db init"; }
grep -q "nothing loaded" "$work/init2.log" || fail "a second init loaded again: $(cat "$work/init2.log")"
rooms=$(as_root runuser -u postgres -- psql -X -At -h "$PGHOST" -p "$PGPORT" -d ziduvev \
  -c 'select count(*) > 0 from sysinfo')
[[ $rooms == t ]] || fail "the demo hotel is not loaded"

# The unit's command, its environment and user, as the service manager would start it.
exec_start=$(sed -n 's/^ExecStart=//p' "$unit")
run_user=$(sed -n 's/^User=//p' "$unit")
env_args=()
while read -r line; do
  for pair in $line; do env_args+=("$pair"); done
done < <(sed -n 's/^Environment=//p' "$unit")
while IFS= read -r pair; do env_args+=("$pair"); done < <(grep -E '^[A-Z_]+=' /etc/vosk/vosk.conf)
# What the unit forbids that the process itself can be made to honour: memory that is written
# and then run (MemoryDenyWriteExecute=yes), through the kernel's own switch for it.
launcher=()
if grep -qx 'MemoryDenyWriteExecute=yes' "$unit"; then
  cc -O2 -o "$work/mdwe" "$src/tests/package/mdwe.c" || fail "mdwe.c does not build"
  # Kernels before 6.3 lack the switch; systemd then uses a system-call filter instead.
  if "$work/mdwe" true 2>/dev/null; then
    launcher=("$work/mdwe")
  else
    echo "note: this kernel cannot refuse writable code to a process; the server starts without"
  fi
fi
state=/var/lib/vosk/server
as_root install -d -o "$run_user" -g "$run_user" -m 750 /var/lib/vosk "$state"
log_start=$(as_root stat -c %s "$cluster/server.log")
# shellcheck disable=SC2086
as_root runuser -u "$run_user" -- env -i PATH=/usr/bin:/bin "${env_args[@]}" PGHOST="$PGHOST" \
  PGPORT="$PGPORT" STATE_DIRECTORY="$state" CONFIGURATION_DIRECTORY=/etc/vosk \
  "${launcher[@]}" $exec_start >"$work/server.log" 2>&1 &
server=$!

gate_answers() {
  local reply
  reply=$(exec 3<>/dev/udp/127.0.0.1/3139 && printf 'VoskHandHotelxxx' >&3 &&
    timeout 0.5 head -c 16 <&3 2>/dev/null)
  [[ "$reply" == VoskHandHotelyyy ]]
}
deadline=$((SECONDS + 120))
until gate_answers; do
  if ((SECONDS > deadline)) || ! kill -0 "$server" 2>/dev/null; then
    fail "the installed server's gate did not answer"; cat "$work/server.log"; break
  fi
  sleep 0.2
done
as_root pkill -TERM -u "$run_user" -x VoskServer 2>/dev/null
status=0
wait "$server" || status=$?
server=
[[ $status -eq 0 ]] || { fail "the server ended with $status on SIGTERM"; cat "$work/server.log"; }
as_root test -s "$state/log.txt" || fail "no log.txt in $state"
grep -q '^<[346]>' "$work/server.log" || fail "no journal priorities on stderr"
# The start wrote no error about its login to the server's log.
errors=$(as_root tail -c +"$((log_start + 1))" "$cluster/server.log" | grep -E 'ERROR|STATEMENT' || true)
[[ -z "$errors" ]] || fail "the start wrote errors to PostgreSQL's log: $errors"

as_root env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q vosk-hotel >/dev/null 2>&1 ||
  fail "apt-get purge failed"
for left in /usr/lib/vosk-hotel /usr/share/vosk-hotel /etc/vosk /var/lib/vosk /usr/bin/vosk-db \
  /lib/systemd/system/vosk-server.service /usr/include/vosk-hotel; do
  [[ -e $left ]] && fail "$left is left behind"
done
dpkg-query -W -f='${Status}' vosk-hotel 2>/dev/null | grep -q 'installed' &&
  fail "the package is still known to dpkg"
pgrep -u "$run_user" -x VoskServer >/dev/null && fail "VoskServer still runs"

[[ $failures -eq 0 ]] && echo "package test passed"
exit $((failures > 0))
