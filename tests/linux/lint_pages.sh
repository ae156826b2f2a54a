#!/usr/bin/env bash
# Checks manual pages as their readers' tools read them: mandoc's lint and
# groff with every warning, on UTF-8 input; any message fails the check.
#
#   lint_pages.sh PAGE...
set -euo pipefail
(($#)) || { echo "usage: lint_pages.sh PAGE..." >&2; exit 2; }
failed=0
for page in "$@"; do
  messages=$(
    mandoc -T lint -W warning -K utf-8 "$page" 2>&1 || true
    groff -ww -z -man -k -T utf8 "$page" 2>&1 || true
  )
  if [[ -n $messages ]]; then
    printf 'FAILED %s:\n%s\n' "$page" "$messages"
    failed=1
  else
    echo "ok     $page"
  fi
done
exit "$failed"
