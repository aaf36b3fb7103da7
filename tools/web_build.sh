#!/usr/bin/env bash
# Builds the browser version into build/web/ (index.html, tickettown.js, .wasm, .data, manifest,
# icons): a static folder that works from any web server. Debian's emscripten, no downloads, no
# emscripten ports. Incremental: the compile steps run through a generated ninja file.
# Usage: tools/web_build.sh [OUT_DIR]      (default: $TT_BUILD_DIR/web, TT_BUILD_DIR defaults to build)
#   TT_WEB_SCENE=FILE     the scene to ship (default scenes/town.json)
#   TT_WEB_FONT=FILE      the font to ship (default DejaVu Sans Bold)
#   TT_WEB_TEST_HOOKS=1   the browser test's build: adds app/web/probe.cpp (compiled with
#                         TT_TEST_HOOKS) and the test hooks section of web/page.js. A player's
#                         build has neither.
#   TT_WERROR=ON          warnings are errors (CI)
#   TT_JOBS=N             parallel compile jobs (default: all cores)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TT_BUILD_DIR:-$root/build}"
out="$(mkdir -p "${1:-$build/web}" && cd "${1:-$build/web}" && pwd)"
work="$out.obj"  # objects and the ninja file, next to (not inside) the folder that gets served

scene="${TT_WEB_SCENE:-$root/scenes/town.json}"
font="${TT_WEB_FONT:-/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf}"
for f in "$scene" "$font"; do
  [[ -f $f ]] || { echo "web build: missing $f" >&2; exit 1; }
done
hooks="${TT_WEB_TEST_HOOKS:-0}"
[[ $hooks == 0 || $hooks == 1 ]] || { echo "web build: TT_WEB_TEST_HOOKS must be 0 or 1, not '$hooks'" >&2; exit 2; }
for tool in em++ ninja python3 gzip; do
  command -v "$tool" >/dev/null || { echo "web build: $tool not found (tools/deps.sh installs it)" >&2; exit 1; }
done

# Debian's emscripten finds its node modules only through NODE_PATH. Header-only libraries come in
# through a staging folder: /usr/include itself would drag glibc's headers into the browser build.
export NODE_PATH=/usr/share/nodejs
mkdir -p "$work/include" "$work/obj"
for lib in nlohmann stb; do
  if [[ -e /usr/include/$lib ]]; then ln -sfn "/usr/include/$lib" "$work/include/$lib"; fi
done

# The text atlas holds ASCII only, so the font ships cut down to those glyphs (a tenth of the size).
packed_font="$work/font-ascii.ttf"
python3 "$root/web/subset_font.py" "$font" "$packed_font.new"
if cmp -s "$packed_font.new" "$packed_font"; then rm "$packed_font.new"; else mv "$packed_font.new" "$packed_font"; fi

shopt -s nullglob
sources=()
for dir in host core buypoints busline paperwork rooms scene app/render app/web; do
  sources+=("$root/$dir"/*.cpp)
done
# The runner of a town, and the town reader (shared with the autopilot) that drives the guide.
sources+=("$root/app/next_step.cpp" "$root/app/scene_kinds.cpp" "$root/app/session.cpp")
# Test-only hooks live in this one file; a player's build leaves it out.
probe="$root/app/web/probe.cpp"
if [[ $hooks == 0 ]]; then
  for i in "${!sources[@]}"; do [[ ${sources[$i]} == "$probe" ]] && unset 'sources[i]'; done
  sources=("${sources[@]}")
fi

# -fwasm-exceptions: the scene loader reports a bad file by exception; native wasm exceptions keep
# that working without the size and speed cost of emulated ones.
cxxflags="-std=c++20 -O2 -fwasm-exceptions -Wall -Wextra -I$root -isystem $work/include"
if [[ ${TT_WERROR:-OFF} == ON ]]; then cxxflags+=" -Werror"; fi
if [[ $hooks == 1 ]]; then cxxflags+=" -DTT_TEST_HOOKS"; fi
# Functions marked EMSCRIPTEN_KEEPALIVE (the page's and the test probes) are exported by that mark.
ldflags="-O2 -fwasm-exceptions -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 \
 -sUSE_WEBGL2=1 -sMIN_WEBGL_VERSION=2 -sMAX_WEBGL_VERSION=2 -lopenal \
 -sEXPORTED_FUNCTIONS=_main \
 -sEXPORTED_RUNTIME_METHODS=UTF8ToString \
 --preload-file $scene@/data/town.json --preload-file $packed_font@/data/font.ttf"

{
  echo "rule cxx"
  echo "  command = em++ $cxxflags -MMD -MF \$out.d -c \$in -o \$out"
  echo "  depfile = \$out.d"
  echo "  deps = gcc"
  echo "  description = em++ \$in"
  echo "rule link"
  echo "  command = em++ \$in -o \$out $ldflags"
  echo "  description = link \$out"
  objects=()
  for src in "${sources[@]}"; do
    rel="${src#"$root"/}"
    obj="obj/${rel//\//_}"
    obj="${obj%.cpp}.o"
    objects+=("$obj")
    echo "build $obj: cxx $src"
  done
  echo "build $out/tickettown.js | $out/tickettown.wasm $out/tickettown.data: link ${objects[*]} | $scene $packed_font"
} >"$work/build.ninja.new"
# Rewriting an unchanged ninja file would only make ninja re-check everything.
if ! cmp -s "$work/build.ninja.new" "$work/build.ninja"; then mv "$work/build.ninja.new" "$work/build.ninja"
else rm "$work/build.ninja.new"; fi
ninja -C "$work" -j "${TT_JOBS:-$(nproc)}"

# page.js: the section between the two marker lines holds the page's test hooks.
begin='// ---- test hooks begin'
end='// ---- test hooks end'
(($(grep -c "^ *$begin" "$root/web/page.js") == 1 && $(grep -c "^ *$end" "$root/web/page.js") == 1)) || {
  echo "web build: web/page.js needs exactly one '$begin' line and one '$end' line around its test hooks" >&2; exit 1; }
cp "$root/web/index.html" "$root/web/settings.js" "$root/web/offline.js" "$root/web/manifest.webmanifest" "$out/"
if [[ $hooks == 1 ]]; then
  cp "$root/web/page.js" "$out/page.js"
else
  sed "\~^ *$begin~,\~^ *$end~d" "$root/web/page.js" >"$out/page.js"
  # Refuse a player's build that still exports a probe (a stale object, a probe moved elsewhere).
  for name in $(sed -n 's/.*EMSCRIPTEN_KEEPALIVE[^(]*[ *]\([a-z_0-9]*\)(.*/\1/p' "$probe"); do
    if grep -q "_$name" "$out/tickettown.js"; then
      echo "web build: the player's build exports the test hook $name: define it in app/web/probe.cpp only" >&2
      exit 1
    fi
  done
fi
for size in 192 512; do
  icon="$out/icon-$size.png"
  if [[ ! -f $icon || $root/web/make_icon.py -nt $icon ]]; then python3 "$root/web/make_icon.py" "$size" "$icon"; fi
done

# The service worker's cache is named after everything it keeps: a new build, a new cache.
build_id="$(cd "$out" && cat index.html page.js settings.js offline.js manifest.webmanifest tickettown.js \
  tickettown.wasm tickettown.data icon-192.png icon-512.png | sha256sum | cut -c1-16)"
sed "s/@BUILD@/$build_id/" "$root/web/sw.js" >"$out/sw.js"

echo "browser build in $out (sizes plain / gzip -9):"
for f in tickettown.wasm tickettown.js tickettown.data; do
  printf '  %-16s %8d bytes  %8d bytes gzip\n' "$f" "$(stat -c %s "$out/$f")" "$(gzip -9c "$out/$f" | wc -c)"
done
