#!/usr/bin/env bash
# Installs what bench/run.py needs beyond the build: strace (the writes and
# the idle system calls), dialog and whiptail (the peers), ngspice (the
# report's peer), hyperfine and GNU time (its timing and memory), on top of the
# project's own packages (pyte, Google Benchmark and the rest), which the
# build it measures needs anyway. Root or sudo only when something is
# missing.
set -euo pipefail
exec "$(dirname "$0")/../scripts/install-deps.sh" strace dialog whiptail ngspice hyperfine time
