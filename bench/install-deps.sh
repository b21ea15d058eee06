#!/usr/bin/env bash
# Installs what bench/run.py needs beyond the build: strace (the writes and
# the idle system calls), pyte (reading screens back), dialog and whiptail
# (the peers), Google Benchmark (results_bench). Debian; root or sudo only
# when something is missing.
set -euo pipefail

packages=(strace python3-pyte dialog whiptail libbenchmark-dev)

missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "installing: ${missing[*]}"
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
"${sudo_cmd[@]}" apt-get update -q
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -q "${missing[@]}"
