#!/usr/bin/env bash
# Builds the console host and runs it with the given arguments, e.g.
#   scripts/run.sh 7.3.2005
# Its boxes appear in the terminal; DIAR.TXT is read from the current folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

"$root/scripts/install_native_tools.sh" >&2
cmake -S "$root" -B "$root/build/native" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$root/build/native" --target kx5 >&2
exec "$root/build/native/kx5" "$@"
