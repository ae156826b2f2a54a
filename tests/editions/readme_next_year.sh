#!/usr/bin/env bash
# Runs the commands of "Making next year's edition" (docs/editions.md) exactly as
# they stand there, as an editor would, in a copy of the project's tracked
# files: so that the steps cannot drift from what makes an edition. The
# listing of 2005 fits 2006 as it is, so the editing step is left out.
# Then checks what the steps promise: the console edition kx6, KX6.EXE with
# its map file and installer, and the release in dist-2006/.
#
#   readme_next_year.sh WORK WATCHWORDS_TOOL
#
# WORK is a scratch folder (emptied first), WATCHWORDS_TOOL a natively
# built watchwords_tool, which the steps expect at build/native/tools/.
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
work=${1:?usage: readme_next_year.sh WORK WATCHWORDS_TOOL}
tool=${2:?usage: readme_next_year.sh WORK WATCHWORDS_TOOL}

fail() {
  echo "readme_next_year: $*" >&2
  exit 1
}

steps=$(awk '/^## Making next year.s edition/ { section = 1; next }
             section && /^## / { exit }
             section && /^```sh$/ { block = 1; next }
             section && block && /^```$/ { exit }
             section && block { print }' "$root/docs/editions.md")
[[ -n $steps ]] || fail "docs/editions.md has no command block under \"Making next year's edition\""

rm -rf "$work"
mkdir -p "$work/project/build/native/tools"
(cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$work/project")
cp "$tool" "$work/project/build/native/tools/watchwords_tool"

echo "--- the documented steps, in $work/project"
printf '%s\n' "$steps"
(cd "$work/project" && bash -euo pipefail -c "$steps" </dev/null) >"$work/steps.log" 2>&1 ||
  { tail -n 40 "$work/steps.log"; fail "a step failed; the whole output is in $work/steps.log"; }

cd "$work/project"
for file in build/kx6/kx6 build/win32-kx6/KX6.EXE build/win32-kx6/KX6.map \
  build/win32-kx6/Korvana-2006-instalace.exe dist-2006/KX6.EXE dist-2006/KX6.map \
  dist-2006/Korvana-2006-instalace.exe dist-2006/SHA256SUMS \
  "dist-2006/korvana-2006_4.1.2006_$(dpkg --print-architecture).deb"; do
  [[ -s $file ]] || fail "the steps did not make $file"
done
grep -q -- "--- Tavra 1.1.2006 SZ ---" "$work/steps.log" || fail "kx6 did not show the texts of 1.1.2006"
(cd dist-2006 && sha256sum --quiet -c SHA256SUMS) || fail "dist-2006/SHA256SUMS does not match"
# The edition is a winget package of its own.
python3 "$root/tests/release/winget_test.py" dist-2006
echo "the documented steps made the edition of 2006 and its release"
rm -rf "$work"
