#!/usr/bin/env bash
# Runs clang-tidy with .clang-tidy over the program's sources (not the
# tests or benchmarks) and exits 1 if it finds anything.
#   scripts/tidy.sh [BUILD_DIR]   (default build-tidy, configured here)
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build-tidy}
# Configuring is enough: clang-tidy needs the compile commands and the
# generated version header, not a build.
cmake -S . -B "$build" -DCMAKE_EXPORT_COMPILE_COMMANDS=ON -DTHREEPHASE_TESTS=OFF \
  -DTHREEPHASE_BENCH=OFF >/dev/null

# The web edition's own files are compiled by Emscripten, in another tree.
mapfile -t files < <(git ls-files 'base/*.cpp' 'platform/*.cpp' 'screen/*.cpp' 'model/*.cpp' 'calc/*.cpp' \
  'help/*.cpp' 'entry/*.cpp' 'results/*.cpp' 'report/*.cpp' 'shell/*.cpp' \
  ':!platform/browser/' ':!shell/web_main.cpp')
out=$(mktemp)
trap 'rm -f "$out"' EXIT
printf '%s\n' "${files[@]}" |
  xargs -P "$(nproc)" -n 1 clang-tidy -p "$build" --quiet 2>/dev/null >"$out" || true
# A header's finding comes once for every file that includes it.
findings=$(grep -E ': (warning|error): ' "$out" | sed "s|^$PWD/||" | sort -u || true)
if [ -n "$findings" ]; then
  echo "$findings"
  echo "clang-tidy: $(echo "$findings" | wc -l) findings in ${#files[@]} files"
  exit 1
fi
echo "clang-tidy: nothing found in ${#files[@]} files"
