#!/usr/bin/env bash
# Compiles the engine layer and the game with the browser toolchain (compile only), so code the
# browser build cannot take (glibc headers, <coroutine>, <format>, ...) shows up at once.
# Usage: tools/emcc_check.sh [OUT_DIR]     TT_WERROR=ON: warnings fail it too. TT_JOBS=N: parallel jobs.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build/emcc-check}"

export NODE_PATH=/usr/share/nodejs
# Header-only libraries come in through a staging folder: /usr/include itself would drag glibc's
# headers into the browser build.
mkdir -p "$out/include" "$out/obj"
for lib in nlohmann stb; do
  if [[ -e /usr/include/$lib ]]; then ln -sfn "/usr/include/$lib" "$out/include/$lib"; fi
done

shopt -s nullglob
sources=("$root"/host/*.cpp)
for dir in core buypoints busline paperwork rooms scene; do sources+=("$root/$dir"/*.cpp); done
((${#sources[@]} > 0)) || { echo "emcc check: no sources"; exit 1; }

werror=""
if [[ ${TT_WERROR:-OFF} == ON ]]; then werror=-Werror; fi
compile() {
  local src="$1" out="$2" root="$3" werror="$4"
  local obj="$out/obj/$(basename "$(dirname "$src")")_$(basename "$src" .cpp).o"
  if ! em++ -std=c++20 -Wall -Wextra $werror -I"$root" -I"$out/include" -c "$src" -o "$obj" \
      >"$obj.log" 2>&1; then
    echo "FAILED: ${src#"$root"/}"
    cat "$obj.log"
    return 1
  fi
  if [[ -s "$obj.log" ]]; then echo "warnings in ${src#"$root"/}:"; cat "$obj.log"; fi
}
export -f compile

status=0
printf '%s\n' "${sources[@]}" | xargs -P "${TT_JOBS:-$(nproc)}" -I{} bash -c 'compile "$@"' _ {} "$out" "$root" "$werror" \
  || status=1
if ((status == 0)); then
  echo "emcc check: ${#sources[@]} files compile for the browser"
else
  echo "emcc check: some files do not compile for the browser" >&2
fi
exit "$status"
