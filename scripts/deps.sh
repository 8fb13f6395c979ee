#!/usr/bin/env bash
# Installs the Debian packages that building the game (deps.sh build), its
# web version (deps.sh web; deps.sh npm where node came without npm), its
# Windows version (deps.sh windows), its Linux on ARM packages (deps.sh arm:
# the build machine's part; scripts/arm.sh adds the ARM architectures' own)
# or testing everything (deps.sh test) needs, and only those that are
# missing. Runs apt-get as root, or through sudo for a
# user; a user who has neither is told the one command to run as root
# (scripts/apt.sh, which arm.sh and windows.sh share).
set -euo pipefail

build_packages=(cmake make g++ pkg-config libsdl1.2-dev libsdl-image1.2-dev)
web_packages=(cmake make emscripten nodejs python3 g++)  # g++: the look at the packed pictures
windows_packages=(cmake make pkg-config dpkg-dev patch g++-mingw-w64-x86-64 mingw-w64-x86-64-dev
                  libz-mingw-w64-dev nasm nsis python3 python3-apt)
arm_packages=(cmake make pkg-config dpkg-dev debhelper crossbuild-essential-arm64
              crossbuild-essential-armhf qemu-user-static)
test_packages=(googletest libgtest-dev libbenchmark-dev xvfb xauth xdotool x11-utils
               python3 python3-pil python3-xlib libsdl1.2-compat valgrind procps
               chromium python3-websocket firefox-esr webkit2gtk-driver
               build-essential debhelper dpkg-dev lintian appstream appstream-compose
               desktop-file-utils wine python3-pefile
               clang libclang-rt-14-dev libpng-dev libjpeg-dev clang-format)

case "${1:-build}" in
  build) wanted=("${build_packages[@]}") ;;
  web) wanted=("${web_packages[@]}") ;;
  windows) wanted=("${windows_packages[@]}") ;;
  arm) wanted=("${arm_packages[@]}") ;;
  npm) wanted=(npm) ;;
  test) wanted=("${build_packages[@]}" "${web_packages[@]}" "${windows_packages[@]}"
                "${arm_packages[@]}" "${test_packages[@]}") ;;
  *) echo "usage: $0 build|web|npm|windows|arm|test" >&2; exit 2 ;;
esac

source "$(dirname "${BASH_SOURCE[0]}")/apt.sh"
mapfile -t missing < <(apt_missing "${wanted[@]}")
apt_install kelvora "${missing[@]}"
