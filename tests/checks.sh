# shellcheck shell=bash
# The checks of the suite's shell tests, sourced by each: every check prints
# "ok" or "FAILED" with what it checks and the run goes on; `failures`
# counts the failed ones for the test's own end.
failures=0
fail() {
  echo "FAILED $*"
  failures=$((failures + 1))
}
ok() { echo "ok     $*"; }
check() {  # check WHAT COMMAND...: passes when the command succeeds
  local what=$1
  shift
  if "$@"; then ok "$what"; else fail "$what"; fi
}
