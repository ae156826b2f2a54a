#!/usr/bin/env bash
# The names read from CONFIG below are set through printf -v, which
# the linter cannot follow.
# shellcheck disable=SC2154
# One step of the installers' tests under Wine (see CMakeLists.txt here).
#
#   installer_test.sh CONFIG STEP
#
# CONFIG names the built files and the work folder; STEP is one of start,
# no_documents, install_first, run_installed, install_second, startup_choice,
# program_running, uninstall_newest, uninstall_last, stop. Each step checks
# what the user would find.
set -euo pipefail

config=${1:?usage: installer_test.sh CONFIG STEP}
step=${2:?usage: installer_test.sh CONFIG STEP}
# The configuration's name='value' lines, read as data, never run.
while IFS= read -r line; do
  [[ -n $line ]] || continue
  [[ $line =~ ^([a-z_]+)=(.*)$ ]] || { echo "installer_test: $config: '$line'" >&2; exit 2; }
  name=${BASH_REMATCH[1]} value=${BASH_REMATCH[2]}
  if [[ $value =~ ^\'(.*)\'$ ]]; then value=${BASH_REMATCH[1]}; fi
  printf -v "$name" '%s' "$value"
done <"$config"
here=$(cd "$(dirname "$0")" && pwd)
session_script="$here/../wine/wine_session.sh"
export HOME="$home"

# shellcheck source=../checks.sh
source "$(dirname "${BASH_SOURCE[0]}")/../checks.sh"
finish() {
  if ((failures)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "all as expected"
}

win() { "$session_script" run "$session" "$@"; }
probe() { win "path:$probe" "$@" | tr -d '\r'; }

# The user's folders, as Windows paths, and the ones the installer makes.
load_folders() {
  local line
  while IFS='=' read -r name value; do
    case $name in
    documents) documents=$value ;;
    local-app-data) local_app_data=$value ;;
    programs) programs=$value ;;
    startup) startup=$value ;;
    windows) windows=$value ;;
    esac
  done < <(probe folders)
  install_dir="$local_app_data\\Programs\\Korvana"
  menu="$programs\\Korvana"
}

# The Linux path of a path on Wine's drive C:.
linux() {
  local path=${1#[Cc]:}
  printf '%s/prefix/drive_c%s\n' "$session" "${path//\\//}"
}

# shortcut_is LINK TARGET ARGUMENTS FOLDER
shortcut_is() {
  local seen expected
  seen=$(probe shortcut "$1") || { fail "$1 can be read as a shortcut"; return; }
  expected=$(printf 'target=%s\narguments=%s\nfolder=%s' "$2" "$3" "$4")
  if [[ $seen == "$expected" ]]; then
    ok "$1 starts $2 $3 in $4"
  else
    fail "$1: expected"$'\n'"$expected"$'\n'"read"$'\n'"$seen"
  fi
}

# The shared shortcuts, all pointing at the edition EXE.
shortcuts_start() {
  shortcut_is "$menu\\Korvana.lnk" "$install_dir\\$1" "" "$documents"
  shortcut_is "$startup\\Korvana.lnk" "$install_dir\\$1" "" "$documents"
  shortcut_is "$menu\\Diář.lnk" "$windows\\notepad.exe" "\"$documents\\DIAR.TXT\"" "$documents"
}

uninstaller() { echo "Odinstalovat Korvanu $1.exe"; }

# startup_is on|off EXE: the Startup shortcut starts EXE, or there is none.
startup_is() {
  if [[ $1 == on ]]; then
    shortcut_is "$startup\\Korvana.lnk" "$install_dir\\$2" "" "$documents"
  else
    check "there is no Startup shortcut" test ! -e "$(linux "$startup\\Korvana.lnk")"
  fi
}

# drive WHAT INSTALLER ACTION...: an installer's run through its pages (see
# installer_driver.cc), what it offered and did compared with the lines on
# the standard input.
drive() {
  local what=$1 expected seen
  shift
  expected=$(cat)
  seen=$(win "path:$driver" "$@" | tr -d '\r') || true
  if [[ $seen == "$expected" ]]; then
    ok "$what"
  else
    fail "$what: expected"$'\n'"$expected"$'\n'"read"$'\n'"$seen"
  fi
}

# The finish page's two offers, the program to start ticked.
finish_offers() {
  printf '%s\n' "finish-run=Spustit program Korvana|on" \
    "finish-diary=Otevřít diář (DIAR.TXT v Dokumentech)|off"
}
running_box="box=Instalace programu Korvana $first_year|Korvana je spuštěná: zavřete její okénko s heslem nebo připomínkou a klikněte na Opakovat."

# edition_installed EXE YEAR VERSION PROGRAM: its file, its uninstaller, its
# entry.
edition_installed() {
  local exe=$1 year=$2 version=$3 program=$4 entry size
  check "$exe is installed, byte for byte" cmp -s "$(linux "$install_dir\\$exe")" "$program"
  check "its uninstaller is beside it" test -f "$(linux "$install_dir\\$(uninstaller "$year")")"
  # The size is that of the edition's own two files, in KB rounded up.
  size=$(($(stat -c %s "$(linux "$install_dir\\$exe")" \
    "$(linux "$install_dir\\$(uninstaller "$year")")" | paste -sd+) + 1023))
  entry=$(probe entry "Korvana $year")
  local expected
  expected=$(printf '%s\n' "DisplayName=Korvana $year" "DisplayVersion=$version" \
    "Publisher=Korvana" "DisplayIcon=$install_dir\\$exe,0" "InstallLocation=$install_dir" \
    "UninstallString=\"$install_dir\\$(uninstaller "$year")\"" \
    "QuietUninstallString=\"$install_dir\\$(uninstaller "$year")\" /S" \
    "URLInfoAbout=$home_address" "HelpLink=$home_address" \
    "Comments=Licence MIT; hesla z Bible kralické (1613), volné dílo" \
    "EstimatedSize=$((size / 1024))" "NoModify=1" "NoRepair=1")
  if [[ $entry == "$expected" ]]; then
    ok "the Add/Remove entry of Korvana $year"
  else
    fail "the Add/Remove entry of Korvana $year: expected"$'\n'"$expected"$'\n'"read"$'\n'"$entry"
  fi
}

edition_removed() {
  local exe=$1 year=$2
  check "$exe is removed" test ! -e "$(linux "$install_dir\\$exe")"
  check "its uninstaller is removed" test ! -e "$(linux "$install_dir\\$(uninstaller "$year")")"
  check "its Add/Remove entry is removed" test "$(probe entry "Korvana $year")" == none
}

# The diary is the one kept in the state folder, untouched.
diary_kept() {
  check "Documents\\DIAR.TXT is still the user's diary" cmp -s "$home/DIAR.TXT" "$state/diary"
}

# Runs an edition's uninstaller silently, as its entry says, and waits for
# the copy of itself that it hands over to.
uninstall() {
  local year=$1 command
  command=$(probe entry "Korvana $year" | sed -n 's/^QuietUninstallString=//p')
  [[ -n $command ]] || { fail "Korvana $year has a silent uninstall command"; return; }
  check "the uninstaller of Korvana $year runs" win "path:$probe" wait "$command"
}

# robot CASE: runs the program as the Start-menu shortcut starts it.
run_as_shortcut() {
  local target folder
  target=$(probe shortcut "$menu\\Korvana.lnk" | sed -n 's/^target=//p')
  folder=$(probe shortcut "$menu\\Korvana.lnk" | sed -n 's/^folder=//p')
  # The case runs the installed program itself (in-place) in the shortcut's
  # working folder.
  check "$(basename "$1"): the program shows its boxes in $folder" \
    win "path:$robot" "path:$1" "$folder" "$target" "path:$stand_in" "path:$watchwords" \
    "$home_address"
}

case $step in
start)
  rm -rf "$home" "$state"
  mkdir -p "$home" "$state"
  "$session_script" start "$session"
  load_folders
  check "Documents is HOME" test "$(realpath "$(linux "$documents")")" == "$(realpath "$home")"
  finish
  ;;
no_documents)
  load_folders
  # Without a Documents folder, or with a file in its place, there is
  # nowhere for the diary nor for the shortcuts to start in: the installer
  # stops before it writes anything, with a box, or silently with exit
  # code 3.
  link=$(linux "$documents")
  check "Documents is a link, to be put back" test -L "$link"
  target=$(readlink "$link")
  for spoilt in missing "a file"; do
    rm -f "$link"
    [[ $spoilt == missing ]] || printf 'not a folder' >"$link"
    drive "Documents $spoilt: a silent install stops with exit code 3" \
      "path:$first_installer" silent <<EOF
exit=3
EOF
    drive "Documents $spoilt: the installer says why and stops" "path:$first_installer" box=ok <<EOF
box=Instalace programu Korvana $first_year|Složka Dokumenty chybí nebo je na jejím místě soubor. Instalátor do ní ukládá ukázkový diář DIAR.TXT a Korvana se v ní spouští, a proto teď program nelze nainstalovat. Nic se nezměnilo.
exit=3
EOF
    if [[ $spoilt == missing ]]; then
      check "... and makes no Documents folder" test ! -e "$link"
    else
      check "... and leaves the file as it was" test "$(cat "$link")" == "not a folder"
    fi
    check "... no program folder" test ! -e "$(linux "$install_dir")"
    check "... no Start-menu folder" test ! -e "$(linux "$menu")"
    check "... no Startup shortcut" test ! -e "$(linux "$startup\\Korvana.lnk")"
    check "... no Add/Remove entry" test "$(probe entry "Korvana $first_year")" == none
    check "... no settings" bash -c "! '$session_script' run '$session' reg query 'HKCU\\Software\\Korvana' >/dev/null 2>&1"
  done
  rm -f "$link"
  ln -s "$target" "$link"
  check "Documents is HOME again" test "$(realpath "$link")" == "$(realpath "$home")"
  finish
  ;;
install_first)
  load_folders
  check "the installer of $first_year runs silently" win "path:$first_installer" /S
  edition_installed "$first_exe" "$first_year" "$first_version" "$first_program"
  check "the sample diary is in Documents, byte for byte" cmp -s "$home/DIAR.TXT" "$sample"
  shortcuts_start "$first_exe"
  check "no menu entries were written into HOME" test ! -e "$home/.local/share/applications"
  finish
  ;;
run_installed)
  load_folders
  run_as_shortcut "$cases/installed_sample.case"
  run_as_shortcut "$cases/installed_diary.case"
  check "the diary is still in Documents" test -f "$home/DIAR.TXT"
  cp "$home/DIAR.TXT" "$state/diary"
  finish
  ;;
install_second)
  load_folders
  check "the installer of $second_year runs silently" win "path:$second_installer" /S
  edition_installed "$second_exe" "$second_year" "$second_version" "$second_program"
  edition_installed "$first_exe" "$first_year" "$first_version" "$first_program"
  diary_kept
  shortcuts_start "$second_exe"
  finish
  ;;
startup_choice)
  load_folders
  # Unticked in one edition's installer, the choice holds for the next
  # installer of any edition, a silent one too, until it is ticked again.
  drive "the Startup choice is offered ticked, and unticked" "path:$first_installer" \
    startup=off <<EOF
startup-offered=on
$(finish_offers)
exit=0
EOF
  startup_is off "$second_exe"
  check "the installer of $second_year runs silently" win "path:$second_installer" /S
  startup_is off "$second_exe"
  drive "another edition's installer offers it unticked; it starts the newest edition" \
    "path:$second_installer" finish=run <<EOF
startup-offered=off
$(finish_offers)
started=$second_exe
exit=0
EOF
  startup_is off "$second_exe"
  drive "ticked again; the finish page opens the diary" "path:$first_installer" \
    startup=on finish=diary <<EOF
startup-offered=off
$(finish_offers)
started=notepad.exe
exit=0
EOF
  startup_is on "$second_exe"
  # With nothing remembered (an installer that did not remember the choice
  # put the editions there) the Startup shortcut, or its absence, tells.
  win reg delete 'HKCU\Software\Korvana' /f >/dev/null 2>&1 || true
  rm -f "$(linux "$startup\\Korvana.lnk")"
  drive "with nothing remembered, no Startup shortcut means unticked" "path:$first_installer" \
    startup=on <<EOF
startup-offered=off
$(finish_offers)
exit=0
EOF
  # Set by hand as text, "0" and "1" count as the numbers do.
  win reg add 'HKCU\Software\Korvana' /v Startup /t REG_SZ /d 0 /f >/dev/null 2>&1
  check "with Startup the text \"0\", the installer of $second_year runs silently" \
    win "path:$second_installer" /S
  startup_is off "$second_exe"
  win reg add 'HKCU\Software\Korvana' /v Startup /t REG_SZ /d 1 /f >/dev/null 2>&1
  rm -f "$(linux "$startup\\Korvana.lnk")"
  check "with Startup the text \"1\", the installer of $second_year runs silently" \
    win "path:$second_installer" /S
  startup_is on "$second_exe"
  shortcuts_start "$second_exe"
  diary_kept
  finish
  ;;
program_running)
  load_folders
  # The edition's program, as a logon run leaves it: its box open, its file
  # in use, which the system will not let anyone write.
  running="running=$install_dir\\$first_exe"
  drive "a silent install over the running program fails, asking nothing" \
    "path:$first_installer" "$running" silent <<EOF
exit=2
EOF
  drive "over the running program: the box says so; Cancel ends the install" \
    "path:$first_installer" "$running" startup=off box=cancel <<EOF
startup-offered=on
$running_box
exit=2
EOF
  # Ended before anything was changed: the Startup choice stays.
  startup_is on "$second_exe"
  drive "the program closed, Retry goes on with the install" \
    "path:$first_installer" "$running" box=retry <<EOF
startup-offered=on
$running_box
$(finish_offers)
exit=0
EOF
  edition_installed "$first_exe" "$first_year" "$first_version" "$first_program"
  # Its uninstaller, run in place, stops short the same way.
  drive "a silent uninstall of the running program fails, removing nothing" \
    "path:$(linux "$install_dir\\$(uninstaller "$first_year")")" "$running" silent \
    "argument=_?=$install_dir" <<EOF
exit=2
EOF
  edition_installed "$first_exe" "$first_year" "$first_version" "$first_program"
  shortcuts_start "$second_exe"
  diary_kept
  finish
  ;;
uninstall_newest)
  load_folders
  uninstall "$second_year"
  edition_removed "$second_exe" "$second_year"
  edition_installed "$first_exe" "$first_year" "$first_version" "$first_program"
  shortcuts_start "$first_exe"
  diary_kept
  finish
  ;;
uninstall_last)
  load_folders
  uninstall "$first_year"
  edition_removed "$first_exe" "$first_year"
  check "the program folder is gone" test ! -e "$(linux "$install_dir")"
  check "the Start-menu folder is gone" test ! -e "$(linux "$menu")"
  check "the Startup shortcut is gone" test ! -e "$(linux "$startup\\Korvana.lnk")"
  diary_kept
  finish
  ;;
stop)
  "$session_script" stop "$session"
  rm -rf "$home" "$state"
  ;;
*)
  echo "installer_test: unknown step $step" >&2
  exit 2
  ;;
esac
