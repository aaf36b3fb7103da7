#!/usr/bin/env bash
# Fuzzes the scene loader: builds fuzz/scene_fuzz.cpp with Debian's clang 14 (libFuzzer,
# AddressSanitizer, UndefinedBehaviorSanitizer) in build-fuzz and runs it on fuzz/corpus.
# Usage: tools/fuzz.sh [SECONDS] (default 30). Exits non-zero when the fuzzer finds a crash;
# the crashing input is left in build-fuzz/findings. TT_WERROR=ON: warnings are errors.
# TT_JOBS=N: parallel compile jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
seconds="${1:-30}"
[[ "$seconds" =~ ^[0-9]+$ ]] || { echo "usage: tools/fuzz.sh [SECONDS]" >&2; exit 2; }
build="$root/build-fuzz"

mkdir -p "$build"
CC=clang-14 CXX=clang++-14 cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTT_BUILD_FUZZ=ON -DTT_BUILD_TESTS=OFF -DTT_BUILD_BENCH=OFF -DTT_WERROR="${TT_WERROR:-OFF}" >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
ninja -C "$build" -j "${TT_JOBS:-$(nproc)}" scene_fuzz

# New inputs go to build-fuzz/corpus, so the checked-in seeds stay as they are.
mkdir -p "$build/corpus" "$build/findings"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
"$build/scene_fuzz" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
  -dict="$root/fuzz/scene.dict" -artifact_prefix="$build/findings/" "$build/corpus" "$root/fuzz/corpus"
