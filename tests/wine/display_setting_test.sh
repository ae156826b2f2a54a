#!/usr/bin/env bash
# KX_DISPLAY pins the Wine session's X display: a session asked for a free
# display runs on it (":N" or "N"), one asked for a display that another X
# server holds fails and says which, and a value that is no display is
# refused before anything starts.
#
#   display_setting_test.sh WORK
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=${1:?usage: display_setting_test.sh WORK}
session_script=$here/wine_session.sh

fail() {
  echo "display_setting_test: $*" >&2
  exit 1
}

rm -rf "$work"
mkdir -p "$work"
session=$work/wine_session
holder=
cleanup() {
  "$session_script" stop "$session" >/dev/null 2>&1 || true
  [[ -z $holder ]] || kill "$holder" 2>/dev/null || true
}
trap cleanup EXIT

# Another X server on a display of its own choosing: that one is taken.
Xvfb -displayfd 3 -nolisten tcp 3>"$work/held" </dev/null >"$work/holder.log" 2>&1 &
holder=$!
for _ in $(seq 100); do
  [[ -s $work/held ]] && break
  sleep 0.1
done
held=$(tr -dc 0-9 <"$work/held")
[[ -n $held ]] || fail "Xvfb gave no display number: $(cat "$work/holder.log")"

if KX_DISPLAY=":$held" "$session_script" start "$session" >"$work/taken.log" 2>&1; then
  fail "a session started on display :$held, which another X server holds"
fi
grep -qF "is display :$held (KX_DISPLAY) taken?" "$work/taken.log" ||
  fail "a taken display was not named: $(cat "$work/taken.log")"
echo "ok     KX_DISPLAY=:$held, held by another X server: refused, named"

# Freed, the same display is the session's, asked for without the colon.
kill "$holder"
wait "$holder" 2>/dev/null || true
holder=
for _ in $(seq 50); do
  [[ -e /tmp/.X11-unix/X$held ]] || break
  sleep 0.1
done
KX_DISPLAY=$held "$session_script" start "$session" >"$work/free.log" 2>&1 ||
  fail "no session on the free display :$held: $(tail -n 20 "$work/free.log")"
grep -qx "export DISPLAY=:$held" "$session/session.env" ||
  fail "the session is not on :$held: $(grep DISPLAY "$session/session.env")"
"$session_script" stop "$session" >/dev/null
echo "ok     KX_DISPLAY=$held, free: the session runs on :$held"

for value in x ':1.0' ' 7' '-1'; do
  if KX_DISPLAY=$value "$session_script" start "$session" >"$work/bad.log" 2>&1; then
    fail "KX_DISPLAY='$value' was taken for a display"
  fi
  grep -qF "KX_DISPLAY=$value is not an X display" "$work/bad.log" ||
    fail "KX_DISPLAY='$value' refused without saying why: $(cat "$work/bad.log")"
done
echo "ok     values that are no display are refused"
echo "display setting as expected"
