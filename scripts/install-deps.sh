#!/usr/bin/env bash
# Installs the Debian packages that building and running the programs need,
# with --tests also those that only the tests need, and any others named as
# arguments (CI's own tools), when some are missing. Needs root (or sudo)
# only if something is missing. Recommended packages stay out: they would
# bring a desktop's services (systemd, avahi, polkit) to a build machine.
set -euo pipefail

build=(g++ cmake make pkg-config libncurses-dev librsvg2-dev libcairo2-dev libpng-dev nlohmann-json3-dev libxlsxwriter-dev
       fonts-dejavu-core gzip)
# chromium-sandbox lets Chromium sandbox itself for a user where user
# namespaces are not to be had (containers, chroots).
tests=(libgtest-dev python3 python3-pyte tmux librsvg2-bin poppler-utils groff-base man-db bash-completion
       chromium chromium-sandbox chromium-driver python3-selenium python3-pil python3-openpyxl emscripten
       clang libclang-rt-dev)

packages=("${build[@]}")
tests_wanted=
if [ "${1-}" = --tests ]; then
  packages+=("${tests[@]}")
  # axe-core for the browser tests comes from the npm registry, through
  # Debian's npm unless there is one already.
  command -v npm >/dev/null || packages+=(npm)
  tests_wanted=1
  shift
fi
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  [ "$(dpkg-query -W -f '${db:Status-Status}' "$p" 2>/dev/null)" = installed ] || missing+=("$p")
done
install_missing() {
  install=(--no-install-recommends "${missing[@]}")
  as_root=()
  if [ "$(id -u)" -ne 0 ]; then
    if ! command -v sudo >/dev/null; then
      echo "missing: ${missing[*]}" >&2
      echo "Installing them needs root, and sudo is not installed. As root, run" >&2
      echo "    apt-get update && apt-get install ${install[*]}" >&2
      echo "and then this command again." >&2
      exit 1
    fi
    as_root=(sudo)
  fi
  echo "installing: ${missing[*]}"
  "${as_root[@]}" apt-get update -q
  # Through env: sudo clears the caller's environment.
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q "${install[@]}"
}
[ ${#missing[@]} -eq 0 ] || install_missing
[ -z "$tests_wanted" ] || "$(dirname "$0")/install-browser-test-deps.sh"
