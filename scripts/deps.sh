#!/usr/bin/env bash
# Installs the Debian packages that building (deps.sh build) or testing
# (deps.sh test) needs, and only those that are missing. Runs apt-get as
# root, or through sudo for a user.
set -euo pipefail

build_packages=(cmake make g++ pkg-config libsdl1.2-dev libsdl-image1.2-dev)
test_packages=(googletest libgtest-dev libbenchmark-dev xvfb xdotool x11-utils imagemagick
               python3 python3-pil python3-xlib libsdl1.2-compat valgrind procps)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  test) wanted=("${build_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 build|test" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then sudo=(); else sudo=(sudo); fi
echo "Installing: ${missing[*]}" >&2
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends \
  "${missing[@]}" >/dev/null
