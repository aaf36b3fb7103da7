#!/usr/bin/env bash
# Installs what is missing, builds everything in build/ and runs every test.
# Arguments go to ctest (e.g. -L host, -R Store). TT_BUILD_DIR picks another build folder,
# TT_JOBS the number of parallel jobs (default: all cores), TT_WERROR=ON makes warnings errors.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TT_BUILD_DIR:-$root/build}"
jobs="${TT_JOBS:-$(nproc)}"

"$root/tools/deps.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo ${TT_WERROR:+-DTT_WERROR=$TT_WERROR}
cmake --build "$build" -j "$jobs"
cd "$build"
ctest --output-on-failure -j"$jobs" "$@"
