#!/usr/bin/env bash
# One Wine session for the whole Windows suite: a virtual X display, a fresh
# Wine prefix inside the build tree and a Wine server that stays up until
# the suite ends, so that only the first start pays for setting up Wine.
#
#   wine_session.sh start DIR        sets the session up in DIR
#   wine_session.sh run DIR PROGRAM ARGUMENT...
#                                    runs a Windows program in the session
#                                    (KX_DLL_OVERRIDES: load orders to add)
#   wine_session.sh stop DIR         ends it and removes the prefix
#
# The X display is any free one, or the one KX_DISPLAY names (:99, say).
# Missing tools are a failure, never a reason to skip.
set -euo pipefail

action=${1:?usage: wine_session.sh start|run|stop DIR ...}
dir=${2:?usage: wine_session.sh start|run|stop DIR ...}
shift 2

fail() {
  echo "wine_session: $*" >&2
  exit 1
}

# The folder is removed at both ends: only one made for a session will do.
[[ $(basename "$dir") == wine_session ]] || fail "$dir is not a folder named wine_session"

load() {
  [[ -f $dir/session.env ]] || fail "no session in $dir (the suite's setup test failed or did not run)"
  # shellcheck source=/dev/null
  source "$dir/session.env"
  kill -0 "$KX_XVFB_PID" 2>/dev/null || fail "the session's X server (pid $KX_XVFB_PID) is gone"
}

case $action in
start)
  for tool in wine wineserver wineboot Xvfb; do
    command -v "$tool" >/dev/null ||
      fail "$tool is not installed; scripts/install_windows_tools.sh installs it"
  done
  if [[ -f $dir/session.env ]]; then "$0" stop "$dir" || true; fi
  rm -rf "$dir"
  mkdir -p "$dir"

  # Xvfb picks a free display, or takes the one asked for, and writes its
  # number to the descriptor once it listens.
  asked=()
  if [[ -n ${KX_DISPLAY:-} ]]; then
    [[ $KX_DISPLAY =~ ^:?[0-9]+$ ]] || fail "KX_DISPLAY=$KX_DISPLAY is not an X display such as :99"
    asked=(":${KX_DISPLAY#:}")
  fi
  Xvfb "${asked[@]}" -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset \
    3>"$dir/display" </dev/null >"$dir/xvfb.log" 2>&1 &
  xvfb=$!
  for _ in $(seq 100); do
    [[ -s $dir/display ]] && break
    if ! kill -0 "$xvfb" 2>/dev/null; then
      ((${#asked[@]} == 0)) || echo "wine_session: is display ${asked[0]} (KX_DISPLAY) taken?" >&2
      fail "Xvfb did not start: $(cat "$dir/xvfb.log")"
    fi
    sleep 0.1
  done
  [[ -s $dir/display ]] || fail "Xvfb gave no display number"
  display=$(tr -dc 0-9 <"$dir/display")

  {
    echo "export DISPLAY=:$display"
    echo "export WINEPREFIX='$dir/prefix'"
    echo "export WINEARCH=win32"
    echo "export WINEDEBUG=-all"
    # One locale whatever the developer's: Wine's own button labels stay the
    # same, and the ANSI code page is 1252, so a box that showed its bytes
    # without converting them from Windows-1250 would show.
    echo "export LC_ALL=C.UTF-8"
    # No prompts to install Mono or Gecko, no menu entries in the user's home.
    echo "export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'"
    echo "export KX_XVFB_PID=$xvfb"
  } >"$dir/session.env"
  load

  # The server outlives each program until the session is stopped.
  mkdir -p "$WINEPREFIX"
  wineserver -p </dev/null >>"$dir/wine.log" 2>&1 ||
    fail "the Wine server did not start: $(tail -20 "$dir/wine.log")"
  wineboot -i </dev/null >>"$dir/wine.log" 2>&1 ||
    fail "wineboot failed: $(tail -20 "$dir/wine.log")"
  # Xvfb has no window manager: Wine's windows must not wait for one, or
  # every box that closes holds the program up for two seconds.
  wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f \
    </dev/null >>"$dir/wine.log" 2>&1 || fail "cannot set up Wine's X11 driver"

  echo "Wine session on display :$display, prefix $WINEPREFIX"
  ;;
run)
  load
  # KX_DLL_OVERRIDES: further DLL load orders for this run, as in
  # WINEDLLOVERRIDES (e.g. version=n,b).
  if [[ -n ${KX_DLL_OVERRIDES:-} ]]; then
    export WINEDLLOVERRIDES="$WINEDLLOVERRIDES;$KX_DLL_OVERRIDES"
  fi
  # An argument "path:/linux/path" is given to the program as a Windows
  # path: Wine sees the Linux root as drive Z:.
  arguments=()
  for argument in "$@"; do
    if [[ $argument == path:* ]]; then
      path=$(realpath -m "${argument#path:}")
      argument="Z:${path//\//\\}"
    fi
    arguments+=("$argument")
  done
  exec wine "${arguments[@]}"
  ;;
stop)
  if [[ -f $dir/session.env ]]; then
    # shellcheck source=/dev/null
    source "$dir/session.env"
    wineserver -k 2>/dev/null || true
    wineserver -w 2>/dev/null || true
    kill "$KX_XVFB_PID" 2>/dev/null || true
  fi
  rm -rf "$dir"
  echo "Wine session ended"
  ;;
*)
  fail "unknown action $action"
  ;;
esac
