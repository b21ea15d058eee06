#!/usr/bin/env bash
# Checks that the C++ sources are formatted as .clang-format says: lists
# every file that is not and exits 1. With --fix, formats them in place.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t files < <(git ls-files '*.cpp' '*.h')
if [ "${1:-}" = "--fix" ]; then
  clang-format -i "${files[@]}"
  exit 0
fi

unformatted=0
for f in "${files[@]}"; do
  if ! clang-format --dry-run --Werror "$f" 2>/dev/null; then
    changed=$(clang-format "$f" | diff "$f" - | grep -c '^<' || true)
    echo "$f: $changed lines to reformat"
    unformatted=$((unformatted + 1))
  fi
done
echo "${#files[@]} files, $unformatted not formatted (scripts/check-format.sh --fix formats them)"
[ "$unformatted" -eq 0 ]
