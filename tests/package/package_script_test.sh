#!/usr/bin/env bash
# scripts/package when what it needs is missing: it names every missing package, installs them
# where it may, and never ends without a line that says why. The Debian tools it asks are
# stand-ins on PATH (nothing is installed, nothing is built):
#
#   dpkg-query            every package installed, so that only the build dependencies are missing
#   dpkg-checkbuilddeps   says what $FAKE_UNMET holds, as Debian's does, or fails otherwise
#   apt-get               records its arguments and fails
#   id, sudo              a user that is not root and may not use sudo, when $FAKE_USER is set
#
#   package_script_test.sh <source root>
set -uo pipefail
src=$(cd "${1:?source root}" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() {
  echo "FAIL ($name): $*"
  failures=$((failures + 1))
}

fakes=$work/bin
mkdir -p "$fakes"
cat >"$fakes/dpkg-query" <<'SH'
#!/bin/sh
printf 'install ok installed'
SH
cat >"$fakes/dpkg-checkbuilddeps" <<'SH'
#!/bin/sh
case $FAKE_UNMET in
  '') exit 0 ;;
  broken) echo "dpkg-checkbuilddeps: error: cannot read debian/control" >&2; exit 255 ;;
  *) echo "dpkg-checkbuilddeps: error: Unmet build dependencies: $FAKE_UNMET" >&2; exit 1 ;;
esac
SH
cat >"$fakes/apt-get" <<'SH'
#!/bin/sh
echo "$*" >>"$FAKE_APT_LOG"
echo "E: Unable to locate package" >&2
exit 100
SH
cat >"$fakes/id" <<'SH'
#!/bin/sh
if [ -n "$FAKE_USER" ] && [ "$1" = -u ]; then echo 1000; else exec /usr/bin/id "$@"; fi
SH
cat >"$fakes/sudo" <<'SH'
#!/bin/sh
[ -z "$FAKE_USER" ] && exec "$@"
echo "sudo: a password is required" >&2
exit 1
SH
chmod +x "$fakes"/*

# name; unmet build dependencies; user; output folder; what the last line says (words that must
# be in it, and "!" before those that must not); what apt-get was asked for
cases=(
  "missing, installed as root;vosk-fake-one (>= 2) vosk-fake-alt-a | vosk-fake-alt-b vosk-fake-two;;.;could not be installed vosk-fake-one vosk-fake-alt-a vosk-fake-two !vosk-fake-alt-b !|;install -y -q --no-install-recommends vosk-fake-alt-a vosk-fake-one vosk-fake-two"
  "missing, no root and no sudo;vosk-fake-one (>= 2) vosk-fake-two;user;.;as root: apt-get install vosk-fake-one vosk-fake-two;"
  "the check itself fails;broken;;.;dpkg-checkbuilddeps failed: cannot read debian/control;"
  "no output folder;;;$work/no-such-folder;stopped;"
)
for row in "${cases[@]}"; do
  IFS=';' read -r name unmet user out says asked <<<"$row"
  : >"$work/apt.log"
  status=0
  (cd "$work" && PATH=$fakes:$PATH FAKE_UNMET=$unmet FAKE_USER=$user FAKE_APT_LOG=$work/apt.log \
    BUILD_DIR=$work/build "$src/scripts/package" "$out" >"$work/out" 2>"$work/err") || status=$?
  last=$(tail -1 "$work/err")
  [[ $status -ne 0 ]] || fail "ended with status 0"
  [[ $last == package:* ]] || fail "the last line does not say why: $(cat "$work/err")"
  read -ra words <<<"$says"
  wrong=()
  for word in "${words[@]}"; do
    if [[ $word == '!'* ]]; then [[ $last != *"${word#!}"* ]] || wrong+=("$word")
    else [[ $last == *"$word"* ]] || wrong+=("$word"); fi
  done
  [[ ${#wrong[@]} -eq 0 ]] || fail "the last line fails on ${wrong[*]}: $last"
  [[ $(cat "$work/apt.log") == "$asked" ]] || fail "apt-get was asked for \"$(cat "$work/apt.log")\", not \"$asked\""
done

[[ $failures -eq 0 ]] && echo "package script test passed"
exit $((failures > 0))
