#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when some
# are missing, and any others named as arguments (CI's own tools). Needs
# root (or sudo) only if something is missing.
set -euo pipefail

packages=(g++ cmake make pkg-config libncurses-dev libgtest-dev libbenchmark-dev tmux python3 python3-pyte librsvg2-bin
          librsvg2-dev libcairo2-dev fonts-dejavu-core nlohmann-json3-dev libxlsxwriter-dev chromium poppler-utils
          gzip groff-base man-db bash-completion
          emscripten chromium-driver python3-selenium python3-pil python3-openpyxl
          clang libclang-rt-dev "$@")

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
