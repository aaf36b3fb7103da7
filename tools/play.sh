#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it on the town. Arguments go to the
# program and come after the defaults, so they win (e.g. --seconds 600).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TT_BUILD_DIR:-$root/build}"

"$root/tools/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build" --target tickettown
cd "$root"
exec "$build/tickettown" sim --seconds 60 "$@"
