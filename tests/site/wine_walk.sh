#!/usr/bin/env bash
# The way from one year's edition to the next, walked under Wine as a user
# walks it, against the site served on 127.0.0.1:
#
#   wine_walk.sh WORK WIN32_BUILD HOST INSTALLER WATCHWORDS SECOND_WATCHWORDS PORTABLE
#
# A fresh Wine prefix and a fresh HOME; only the first edition installed,
# from INSTALLER (built for http://HOST/), with /S, and the user's own diary
# in Documents. Run as the Startup shortcut runs it, on a day of the site's
# newest year, the program asks to open its web page; on Yes the stand-in
# browser (tests/site/stand_in_browser.py, the one browser winebrowser is
# given) writes down the address, takes the newest installer from the
# page's download section, checks it against the page's SHA-256 and runs it
# with /S. The Startup shortcut then starts the new edition, which shows its
# year's texts; the diary is unchanged byte for byte. Then the first
# edition's portable ZIP, PORTABLE, unpacked into a folder of its own and
# started there, shows its texts and the diary beside it.
set -euo pipefail
(($# == 7)) || {
  echo "usage: wine_walk.sh WORK WIN32_BUILD HOST INSTALLER WATCHWORDS SECOND_WATCHWORDS PORTABLE" >&2
  exit 2
}
work=$1/walk win32=$2 host=$3 installer=$4 watchwords=$5 second_watchwords=$6 portable=$7
here=$(cd "$(dirname "$0")" && pwd)
session_script=$here/../wine/wine_session.sh
session=$work/wine_session
robot=$win32/tests/wine/ui_robot.exe
stand_in=$win32/tests/wine/edition_stand_in.exe
probe=$win32/tests/install/install_probe.exe
home_address="http://$host/tavra.htm"

# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
win() { "$session_script" run "$session" "$@"; }
probe() { win "path:$probe" "$@" | tr -d '\r'; }
linux() {
  local path=${1#[Cc]:}
  printf '%s/prefix/drive_c%s\n' "$session" "${path//\\//}"
}
startup_shortcut() { probe shortcut "$startup\\Korvana.lnk" | sed -n "s/^$1=//p"; }

rm -rf "$work"
mkdir -p "$work/home" "$work/record" "$work/bin"
export HOME=$work/home
"$session_script" start "$session"
trap '"$session_script" stop "$session" >/dev/null' EXIT

# The stand-in browser, the only one winebrowser is given.
browser=$work/bin/stand_in_browser.py
cp "$here/stand_in_browser.py" "$browser"
printf '{"record": "%s", "session_script": "%s", "session": "%s"}\n' \
  "$work/record" "$session_script" "$session" >"$work/bin/stand_in_browser.json"
win reg add 'HKCU\Software\Wine\WineBrowser' /v Browsers /d "$browser" /f >/dev/null 2>&1

while IFS='=' read -r name value; do
  case $name in
  documents) documents=$value ;;
  startup) startup=$value ;;
  esac
done < <(probe folders)
check "Documents is the fresh HOME" \
  test "$(realpath "$(linux "$documents")")" == "$(realpath "$HOME")"

check "the first edition installs silently" win "path:$installer" /S
target=$(startup_shortcut target)
folder=$(startup_shortcut folder)
check "the Startup shortcut starts $target" test "${target##*\\}" == KX5.EXE

# The user's own diary, in place of the sample the installer wrote.
printf '%s\r\n' '; Můj diář' '7.3. Narozeniny Jany' '7.3.2008 Zubař v deset' '8.3. Zítra ne' \
  'Zalít květiny' | iconv -f UTF-8 -t CP1250 >"$HOME/DIAR.TXT"
cp "$HOME/DIAR.TXT" "$work/diary"

check "the 2005 edition asks to open $home_address, and on Yes opens it" \
  win "path:$robot" "path:$here/cases/before_update.case" "$folder" "$target" \
  "path:$stand_in" "path:$watchwords" "$home_address"

for _ in $(seq 600); do
  [[ -f $work/record/done ]] && break
  sleep 0.2
done
[[ -f $work/record/log ]] && sed 's/^/       browser: /' "$work/record/log"
check "the stand-in browser was asked to open exactly $home_address#download" \
  test "$(cat "$work/record/address" 2>/dev/null)" == "$home_address#download"
check "it took the newest installer from the download section" \
  test "$(cat "$work/record/installer" 2>/dev/null)" == Korvana-2008-instalace.exe
check "its SHA-256 matched the page's, and it ran with /S: $(cat "$work/record/done" 2>/dev/null)" \
  test "$(cat "$work/record/done" 2>/dev/null)" == ok

target=$(startup_shortcut target)
folder=$(startup_shortcut folder)
check "the Startup shortcut now starts $target" test "${target##*\\}" == KX8.EXE
check "the new edition shows the texts of 2008 and the reminders" \
  win "path:$robot" "path:$here/cases/after_update.case" "$folder" "$target" \
  "path:$stand_in" "path:$watchwords" "$home_address" "$target" "path:$second_watchwords"
check "the diary is unchanged, byte for byte" cmp -s "$HOME/DIAR.TXT" "$work/diary"

# The portable edition, unpacked as Windows' own "Extract all" does (every
# entry into one folder), with a line of the user's own added to the
# sample diary, and started from there.
unpacked=$(linux 'C:\Prenosna')
mkdir -p "$unpacked"
check "the portable ZIP unpacks, whole, into KX5.EXE, DIAR.TXT, CTIMNE.TXT and LICENSE" \
  bash -c "unzip -q -d '$unpacked' '$portable' &&
    [[ \$(cd '$unpacked' && ls | paste -sd ' ') == 'CTIMNE.TXT DIAR.TXT KX5.EXE LICENSE' ]]"
printf '%s\r\n' 'Koupit kapra' | iconv -f UTF-8 -t CP1250 >>"$unpacked/DIAR.TXT"
check "started in its folder, it shows the day's texts and the diary beside it" \
  win "path:$robot" "path:$here/cases/portable.case" 'C:\Prenosna' 'C:\Prenosna\KX5.EXE' \
  "path:$stand_in" "path:$watchwords" "$home_address"

if ((failures)); then
  echo "$failures check(s) failed; the walk's folder is kept: $work"
  exit 1
fi
echo "all as expected"
