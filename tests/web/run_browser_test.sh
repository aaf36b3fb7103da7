#!/usr/bin/env bash
# The browser test, as ctest runs it: builds the browser version with its test hooks into
# BUILD/web-test-build and the player's version (no hooks) into BUILD/web, installs playwright-core
# from the npm registry into BUILD/npm (no browser download: Debian's chromium drives the page),
# runs browser_test.cjs on the first and player_build_test.cjs on the second. Screenshots land in
# BUILD/web-test/. With options (--frame-times) only browser_test.cjs runs, with them.
# Exit 77 (skipped) only when chromium, node or npm cannot be had, and never under CI=true: CI
# must run it.
# Usage: run_browser_test.sh BUILD_DIR [browser_test.cjs options, e.g. --frame-times]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$(cd "${1:?usage: run_browser_test.sh BUILD_DIR}" && pwd)"
shift

skip() {
  if [[ -n ${CI:-} && ${CI:-} != 0 && ${CI:-} != false ]]; then echo "FAILED (CI must run the browser test): $*" >&2; exit 1; fi
  echo "SKIPPED: $*" >&2; exit 77
}
for tool in chromium node npm; do
  command -v "$tool" >/dev/null || skip "$tool is not installed (tools/deps.sh installs it)"
done

web="$build/web-test-build"
TT_WEB_TEST_HOOKS=1 TT_BUILD_DIR="$build" "$root/tools/web_build.sh" "$web"
(($# > 0)) || TT_BUILD_DIR="$build" "$root/tools/web_build.sh" "$build/web"

# The newest playwright-core that runs on this node (1.62 and later want node 20).
if node -e 'process.exit(+process.versions.node.split(".")[0] >= 20 ? 0 : 1)'; then pw=1.66.1; else pw=1.61.1; fi
npm_dir="$build/npm"
if ! grep -qs "\"version\": \"$pw\"" "$npm_dir/node_modules/playwright-core/package.json"; then
  mkdir -p "$npm_dir"
  PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1 npm install --prefix "$npm_dir" --no-audit --no-fund --no-save \
    "playwright-core@$pw" >&2 || skip "playwright-core@$pw could not be installed from the npm registry"
fi

export NODE_PATH="$npm_dir/node_modules"
node "$root/tests/web/browser_test.cjs" --web "$web" --out "$build/web-test" --chromium "$(command -v chromium)" "$@"
(($# > 0)) || node "$root/tests/web/player_build_test.cjs" --web "$build/web" --out "$build/web-test" \
  --chromium "$(command -v chromium)"
