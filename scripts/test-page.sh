#!/usr/bin/env bash
# Builds the faceplate page into build-page/index.html and runs its tests
# (node's test runner driving Debian's Chromium through playwright-core).
# Leaves a screenshot in build-page/artifacts/faceplate-1376x768.png.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

chromium=${CHROMIUM:-/usr/bin/chromium}
if [ ! -x "$chromium" ]; then
  if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
    apt-get update -q
    DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends chromium
  else
    echo "test-page.sh: $chromium is missing (apt-get install --no-install-recommends chromium)" >&2
    exit 1
  fi
fi

if [ ! -d page/node_modules/playwright-core ]; then
  npm ci --prefix page --no-audit --no-fund
fi

# The core's control records, which the page's tests hold the page against.
if [ -z "${MVT_CONTROLS_JSON:-}" ]; then
  [ -f build/CMakeCache.txt ] || cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build --target mvt_controls_json
  export MVT_CONTROLS_JSON="$root/build/controls.json"
fi

rm -rf build-page/artifacts
node page/build.mjs --out build-page/index.html
node --test page/test/

shot=build-page/artifacts/faceplate-1376x768.png
if [ ! -s "$shot" ]; then
  echo "test-page.sh: no screenshot at $shot" >&2
  exit 1
fi
echo "test-page.sh: page and screenshot in build-page/"
