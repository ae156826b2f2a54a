#!/usr/bin/env bash
# Configures the project afresh with install folders that the manual page
# names: one that holds a line feed (which would start a request of its
# own on the page, a heading say) or another control character is refused
# at configure time, with a message that names it; one with a backslash,
# which would begin an escape, gives a page that names the folder as it is
# and passes the manual tools' checks.
#
#   install_prefix_test.sh C_COMPILER CXX_COMPILER
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
cc=${1:?usage: install_prefix_test.sh C_COMPILER CXX_COMPILER} cxx=${2:?}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

configure() {  # configure BUILD SETTING...
  local build=$1
  shift
  cmake -S "$root" -B "$build" -G Ninja "-DCMAKE_C_COMPILER=$cc" "-DCMAKE_CXX_COMPILER=$cxx" "$@" \
    >"$work/configure.log" 2>&1
}

failed=0
for prefix in $'/opt/x\n.SH INJECTED' $'/opt/tab\there' $'/opt/esc\e[2J' $'/opt/del\x7f'; do
  shown=$(printf '%q' "$prefix")
  if configure "$work/refused" "-DCMAKE_INSTALL_PREFIX=$prefix"; then
    echo "FAILED the prefix $shown was taken"
    failed=1
  elif ! grep -q 'CMAKE_INSTALL_PREFIX holds a control character' "$work/configure.log"; then
    echo "FAILED the prefix $shown was refused without saying why:"
    cat "$work/configure.log"
    failed=1
  else
    echo "ok     the prefix $shown is refused"
  fi
  rm -rf "$work/refused"
done
if configure "$work/docdir" $'-DCMAKE_INSTALL_DOCDIR=share/doc/x\ny'; then
  echo "FAILED a CMAKE_INSTALL_DOCDIR with a line feed was taken"
  failed=1
elif ! grep -q 'CMAKE_INSTALL_FULL_DOCDIR holds a control character' "$work/configure.log"; then
  echo "FAILED a CMAKE_INSTALL_DOCDIR with a line feed was refused without saying why"
  failed=1
else
  echo "ok     a CMAKE_INSTALL_DOCDIR with a line feed is refused"
fi

# CMake writes a backslash in a folder given as a path as a slash; one
# given as text stays, and reaches the page.
if configure "$work/backslash" '-DCMAKE_INSTALL_DOCDIR:STRING=share/doc/a\fBb'; then
  for page in "$work"/backslash/man/*.1 "$work"/backslash/man/cs/*.1; do
    rendered=$(groff -k -man -T utf8 -rLL=200n -P -cbou "$page" 2>/dev/null)
    if ! grep -qF '/usr/local/share/doc/a\fBb/examples/DIAR.TXT' <<<"$rendered"; then
      echo "FAILED ${page#"$work"/} does not name the folder share/doc/a\\fBb as it is"
      failed=1
    fi
  done
  bash "$root/tests/linux/lint_pages.sh" "$work"/backslash/man/*.1 "$work"/backslash/man/cs/*.1 ||
    failed=1
else
  echo "FAILED the folder share/doc/a\\fBb was refused:"
  cat "$work/configure.log"
  failed=1
fi
exit "$failed"
