#!/usr/bin/env bash
# Installs what bench/run.py needs beyond the build: Google Benchmark (for
# results_bench, built when the build finds it), pyte (the screens read
# back), strace (the writes and the idle system calls), dialog and whiptail
# (the peers), ngspice (the report's peer), hyperfine and GNU time (its
# timing and memory). Root or sudo only when something is missing.
set -euo pipefail
exec "$(dirname "$0")/../scripts/install-deps.sh" libbenchmark-dev python3 python3-pyte strace dialog whiptail \
  ngspice hyperfine time
