#!/usr/bin/env bash
# .ci/second-runs on what ctest --repeat until-pass:2 prints: only the
# tests that failed or timed out once and then passed are named, once each.
set -euo pipefail
second_runs=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cat > "$scratch/out.txt" <<'OUT'
Test project build
    Start 1: e2e.session.Results.screen
    Start 2: Keyboard.TrappedKey
    Start 3: e2e.test_program.Suspend
    Start 4: FormatMask.Table
1/4 Test #1: e2e.session.Results.screen .......***Failed    5.21 sec
[ RUN      ] Test #9: not a result line
    Start 1: e2e.session.Results.screen
2/4 Test #2: Keyboard.TrappedKey ..............   Passed    0.01 sec
3/4 Test #3: e2e.test_program.Suspend .........***Timeout 180.02 sec
    Start 3: e2e.test_program.Suspend
4/4 Test #4: FormatMask.Table .................***Failed    0.00 sec
    Start 4: FormatMask.Table
    Test #1: e2e.session.Results.screen .......   Passed    3.10 sec
    Test #3: e2e.test_program.Suspend .........   Passed   12.40 sec
    Test #4: FormatMask.Table .................***Failed    0.00 sec
OUT
got=$("$second_runs" "$scratch/out.txt")
want="warning: e2e.session.Results.screen passed only on its second run
warning: e2e.test_program.Suspend passed only on its second run"
if [ "$got" != "$want" ]; then
  printf 'got:\n%s\nwant:\n%s\n' "$got" "$want"
  exit 1
fi
