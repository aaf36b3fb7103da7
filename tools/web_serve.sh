#!/usr/bin/env bash
# Serves the browser build on this machine and on the local network, so a phone on the same
# network can open it. Any static web server does; this one is Python's, with the right types for
# .wasm and the manifest and no caching (a rebuild shows at the next reload).
# Usage: tools/web_serve.sh [DIR] [PORT]     (default: build/web, 8080)
#   TT_WEB_BIND=127.0.0.1 keeps it to this machine.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
dir="${1:-${TT_BUILD_DIR:-$root/build}/web}"
port="${2:-8080}"
bind="${TT_WEB_BIND:-0.0.0.0}"
[[ -f $dir/index.html && -f $dir/tickettown.wasm ]] || {
  echo "web serve: no browser build in $dir (tools/web_build.sh makes one)" >&2; exit 1; }
[[ $port =~ ^[0-9]+$ ]] || { echo "web serve: port must be a number, not '$port'" >&2; exit 2; }

echo "Ticket Town is served from $dir"
echo "  on this machine:  http://localhost:$port/"
if [[ $bind != 127.* ]]; then
  for ip in $(hostname -I 2>/dev/null); do
    [[ $ip == *:* ]] && continue  # IPv4 addresses are the ones people type into a phone
    echo "  from a phone:     http://$ip:$port/   (same Wi-Fi; the firewall must let port $port in)"
  done
  echo "  On the phone, 'Add to Home screen' starts it full screen like an app."
fi
echo "Stop with Ctrl+C."

exec python3 - "$dir" "$port" "$bind" <<'PY'
import functools, http.server, sys

directory, port, bind = sys.argv[1], int(sys.argv[2]), sys.argv[3]

class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      ".wasm": "application/wasm", ".webmanifest": "application/manifest+json",
                      ".data": "application/octet-stream"}

    def end_headers(self):
        self.send_header("Cache-Control", "no-cache")
        super().end_headers()

try:
    server = http.server.ThreadingHTTPServer((bind, port), functools.partial(Handler, directory=directory))
except OSError as e:
    sys.exit(f"web serve: cannot listen on {bind}:{port}: {e.strerror} (give another port: tools/web_serve.sh DIR PORT)")
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
PY
