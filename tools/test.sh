#!/usr/bin/env bash
# Installs what is missing, builds everything in build/ and runs every test.
# Arguments go to ctest (e.g. -L host, -R Store). TT_BUILD_DIR picks another build folder.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TT_BUILD_DIR:-$root/build}"

"$root/tools/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build "$build"
cd "$build"
ctest --output-on-failure -j"$(nproc)" "$@"
