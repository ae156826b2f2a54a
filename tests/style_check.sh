#!/usr/bin/env bash
# The house style, checked on every tracked file: C++ as .clang-format has
# it, and shell scripts free of shellcheck's warnings. Run by the native
# tier; `clang-format -i FILE` mends a C++ file.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

status=0
mapfile -d '' cxx < <(git ls-files -z -- '*.cc' '*.h')
if ! clang-format --dry-run -Werror "${cxx[@]}"; then
  echo "style_check: the files above differ from .clang-format (clang-format -i FILE)" >&2
  status=1
fi

mapfile -d '' shell < <(git ls-files -z -- '*.sh' .ci/run)
if ! shellcheck -S warning -x -P SCRIPTDIR "${shell[@]}"; then
  echo "style_check: shellcheck found the warnings above" >&2
  status=1
fi
exit "$status"
