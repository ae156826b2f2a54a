#!/usr/bin/env bash
# Builds the console host and runs it with the given arguments, e.g.
#   scripts/run.sh 7.3.2005
# Its boxes appear in the terminal; DIAR.TXT is read from the current folder.
# The build says nothing when there is nothing to build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build/native"

"$root/scripts/install_native_tools.sh" >&2
# Once configured, the build itself configures again when a CMake file changes.
if [[ ! -f $build/build.ninja ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
fi
cmake --build "$build" -j "${KX_JOBS:-$(nproc)}" --target console_edition 2>&1 | { grep -v '^ninja: no work to do\.$' || true; } >&2
exec "$build/kx5" "$@"
