#!/usr/bin/env bash
# Starts the game. With a display: builds it and opens the town in a window (arguments go to
# `tickettown play`, e.g. --fresh). Without one (or with --web first): builds the browser version,
# serves it and prints the address to open, also from a phone on the same network.
#   tools/play.sh [--fresh] [--save FILE] [--scene FILE]     window
#   tools/play.sh --web [PORT]                               browser, on this machine and the phone
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${TT_BUILD_DIR:-$root/build}"

"$root/tools/deps.sh"
port=8080
if [[ ${1:-} == --web ]]; then
  web=true
  port="${2:-8080}"
elif [[ -z ${DISPLAY:-} && -z ${WAYLAND_DISPLAY:-} ]]; then
  web=true
  echo "No display here: starting the browser version instead of a window."
  (($# == 0)) || echo "(The arguments $* are for the window; the browser version ignores them.)"
else
  web=false
fi

if ! $web; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  cmake --build "$build" --target tickettown
  cd "$root"
  exec "$build/tickettown" play "$@"
fi

TT_BUILD_DIR="$build" "$root/tools/web_build.sh" "$build/web"
exec "$root/tools/web_serve.sh" "$build/web" "$port"
