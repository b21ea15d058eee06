#!/usr/bin/env bash
# Installs what the browser tests take from the npm registry (axe-core,
# which checks the page's accessibility) into tests/browser/node_modules,
# exactly as tests/browser/package-lock.json pins it. Does nothing when
# that is there already.
set -euo pipefail
cd "$(dirname "$0")/../tests/browser"

installed() {
  node -e 'const want = require("./package-lock.json").packages["node_modules/axe-core"].version;
           process.exit(require("./node_modules/axe-core/package.json").version === want ? 0 : 1)' \
    2>/dev/null
}
installed && exit 0

if ! command -v npm >/dev/null; then
  echo "npm is missing: scripts/install-deps.sh --tests installs it" >&2
  exit 1
fi
npm ci --no-audit --no-fund
