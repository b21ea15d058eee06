#!/usr/bin/env bash
# Builds the web edition into DIR/site (default build-web/site): index.html,
# threephase.js, threephase.wasm, threephase-file.js (the same with the
# .wasm inside, for the page opened from the disk), the page's scripts
# and style, its manifest, icons and service worker. Needs Debian's
# emscripten and rsvg-convert (scripts/install-deps.sh installs them).
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-web}
# Debian's emcc finds Debian's acorn only there when Node.js comes from
# elsewhere.
export NODE_PATH=${NODE_PATH:+$NODE_PATH:}/usr/share/nodejs
emcmake cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release
cmake --build "$dir" -j"$(nproc)"
echo "the page: $dir/site/index.html"
