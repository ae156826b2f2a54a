#!/usr/bin/env bash
# Takes a picture of what a user sees: the boxes of one day, 24 December
# 2005, with two reminders from a diary, shown by the Windows edition under
# Wine on a virtual screen at twice the usual pixel density (192 dpi), each
# box taken as it comes and the pictures set two by two. The web page shows
# it at half its pixel size, sharp on a screen of twice the density, and
# links to it at full size, where it can be read on a phone.
#
#   scripts/screenshot.sh [PROGRAM [OUTPUT]]
#
# PROGRAM defaults to build/win32/KX5.EXE (made by scripts/test.sh), OUTPUT
# to docs/screenshot.png. Installs ImageMagick, xdotool and Wine's fonts
# when missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
program=$(realpath "${1:-$root/build/win32/KX5.EXE}")
output=$(realpath -m "${2:-$root/docs/screenshot.png}")
boxes=4

fail() {
  echo "screenshot: $*" >&2
  exit 1
}
[[ -f $program ]] || fail "no program at $program (scripts/test.sh builds build/win32/KX5.EXE)"

"$root/scripts/install_windows_tools.sh"
# The title bars' buttons are glyphs of the Marlett font, which Debian's
# Wine keeps in fonts-wine.
marlett=/usr/share/wine/fonts/marlett.ttf
missing=()
for tool in import:imagemagick xdotool:xdotool; do
  command -v "${tool%%:*}" >/dev/null || missing+=("${tool#*:}")
done
[[ -f $marlett ]] || missing+=(fonts-wine)
# shellcheck source=packages.sh
source "$root/scripts/packages.sh"
install_packages "${missing[@]}"

work=$(mktemp -d)
xvfb=""
cleanup() {
  WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true
  [[ -z $xvfb ]] || kill "$xvfb" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

Xvfb -displayfd 3 -screen 0 2048x1536x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
for _ in $(seq 100); do [[ -s $work/display ]] && break; sleep 0.1; done
[[ -s $work/display ]] || fail "Xvfb did not start"
display=$(tr -dc 0-9 <"$work/display")
export DISPLAY=:$display
export WINEPREFIX=$work/prefix WINEARCH=win32 WINEDEBUG=-all LC_ALL=C.UTF-8 HOME=$work/home
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
mkdir -p "$HOME" "$work/folder"
wineboot -i >/dev/null 2>&1
# A fresh prefix does not find Debian's Marlett by itself, and its close
# buttons then show the letter "r": the font goes where Windows has it.
cp "$marlett" "$WINEPREFIX/drive_c/windows/Fonts/marlett.ttf"
# Without a window manager, Wine draws the boxes' frames itself.
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f >/dev/null 2>&1
# Twice the pixels a point, as on a screen set to 200 %.
wine reg add 'HKCU\Control Panel\Desktop' /v LogPixels /t REG_DWORD /d 192 /f >/dev/null 2>&1
wineserver -w

cp "$program" "$work/folder/KX5.EXE"
printf '24.12. Koupit kapra\r\nZal\xedt kv\xectiny na balkon\xec\r\n' >"$work/folder/DIAR.TXT"
(cd "$work/folder" && wine KX5.EXE 24.12.2005 >/dev/null 2>&1) &

shots=()
for i in $(seq "$boxes"); do
  window=""
  for _ in $(seq 300); do
    window=$(xdotool search --onlyvisible --class "kx5.exe" 2>/dev/null | tail -1 || true)
    [[ -n $window && " ${seen:-} " != *" $window "* ]] && break
    window=""
    sleep 0.1
  done
  [[ -n $window ]] || fail "box $i did not appear"
  seen="${seen:-} $window"
  sleep 1  # let it paint
  import -window "$window" "$work/box$i.png"
  shots+=("$work/box$i.png")
  xdotool windowfocus --sync "$window" key Return 2>/dev/null ||
    xdotool key --window "$window" Return
done

mkdir -p "$(dirname "$output")"
# Two rows of two boxes, each row's boxes side by side.
convert \( "${shots[0]}" "${shots[1]}" -bordercolor '#3a6ea5' -border 16 -background '#3a6ea5' \
  -gravity north +append \) \( "${shots[2]}" "${shots[3]}" -bordercolor '#3a6ea5' -border 16 \
  -background '#3a6ea5' -gravity north +append \) -background '#3a6ea5' -gravity northwest \
  -append -bordercolor '#3a6ea5' -border 16 +repage "$output"
echo "wrote $output"
