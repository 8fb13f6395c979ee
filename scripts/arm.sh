#!/usr/bin/env bash
# Installs what is missing, cross-builds the desktop game for Linux on ARM
# with Debian's own cross build of debian/ (dpkg-buildpackage -a), and writes
# for players, printing their paths:
#   build-arm/kelvora_VERSION_arm64.deb   64-bit ARM (Raspberry Pi 3 and later
#                                         on a 64-bit system, ARM laptops)
#   build-arm/kelvora_VERSION_armhf.deb   32-bit ARM (Raspberry Pi 2 and later
#                                         on a 32-bit system)
#   scripts/arm.sh [--with-tests] [--install-only]
# --with-tests also builds build-arm/tests-ARCH: the game, its tools and unit
# tests, which ctest runs there under qemu-user; --install-only installs what
# is missing and builds nothing.
# KELVORA_ARM_BUILD_DIR names another folder than build-arm/.
#
# What it installs: Debian's cross compilers and qemu-user-static; the two
# architectures, added to dpkg (multiarch), with the libraries the game
# runs on (SDL 1.2, SDL_image, the C++ runtime) and their cross pkg-config.
# SDL's -dev packages of another architecture cannot be installed beside
# the build machine's own (they are not Multi-Arch: same), so they are
# unpacked into a folder of the build's own, build-arm/sysroot-ARCH, which
# pkg-config reads first; nothing installed is removed, and apt is asked
# first that it would remove nothing.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${KELVORA_ARM_BUILD_DIR:-$root/build-arm}"
# The two architectures build side by side, each on half the machine.
jobs=$(( $(nproc) > 3 ? $(nproc) / 2 : 2 ))
tests=OFF
install_only=
for arg in "$@"; do
  case $arg in
    --with-tests) tests=ON ;;
    --install-only) install_only=1 ;;
    *) echo "usage: $0 [--with-tests] [--install-only]" >&2; exit 2 ;;
  esac
done
arches=(arm64 armhf)

bash "$root/scripts/deps.sh" arm
mkdir -p "$out"
out="$(cd "$out" && pwd)"
version="$(dpkg-parsechangelog -l "$root/debian/changelog" -S Version)"

source "$root/scripts/apt.sh"

# step LOG COMMAND...: runs COMMAND with its output in LOG; if it fails,
# says which command it was, shows the end of its log and stops.
step() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "arm.sh: this step failed:" >&2
    echo "  $*" >&2
    echo "arm.sh: the end of its log, $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# The architectures' own packages: what the game runs on, and what builds
# for it. Foreign packages must be of the same version as the build
# machine's own, so apt may bring some of those up to the archive's version;
# it may remove none.
foreign=()
for arch in "${arches[@]}"; do
  foreign+=("libc6:$arch" "libstdc++6:$arch" "libsdl1.2debian:$arch" "libsdl-image1.2:$arch"
            "pkgconf:$arch")
  [ "$tests" = ON ] && foreign+=("libgtest-dev:$arch")
done
mapfile -t missing < <(apt_missing "${foreign[@]}")
if [ ${#missing[@]} -gt 0 ]; then
  added="$(dpkg --print-foreign-architectures)"
  new_arches=()
  for arch in "${arches[@]}"; do
    grep -qx "$arch" <<<"$added" || new_arches+=("$arch")
  done
  if [ -z "$apt_root_ok" ]; then
    echo "kelvora: some Debian packages of the ARM architectures are missing; as root, run:" >&2
    for arch in "${new_arches[@]}"; do
      echo "  dpkg --add-architecture $arch" >&2
    done
    echo "  apt-get update && apt-get install ${missing[*]}" >&2
    exit 1
  fi
  for arch in "${new_arches[@]}"; do
    "${apt_root[@]}" dpkg --add-architecture "$arch"
  done
  apt_install arm.sh "${missing[@]}"
fi

[ -z "$install_only" ] || exit 0

# sysroot ARCH: the folder that holds SDL's and SDL_image's -dev packages of
# ARCH (headers, .pc files, the .so links) with the libraries they link to,
# unpacked at the versions installed; made again when those change.
sysroot() {
  local arch=$1 folder="$out/sysroot-$1"
  local sdl image
  sdl="$(dpkg-query -W -f='${Version}' "libsdl1.2debian:$arch")"
  image="$(dpkg-query -W -f='${Version}' "libsdl-image1.2:$arch")"
  local wanted=("libsdl1.2-dev:$arch=$sdl" "libsdl1.2debian:$arch=$sdl"
                "libsdl-image1.2-dev:$arch=$image" "libsdl-image1.2:$arch=$image")
  if [ "$(cat "$folder/unpacked" 2>/dev/null)" != "${wanted[*]}" ]; then
    rm -rf "$folder"
    mkdir -p "$folder/debs"
    step "$out/sysroot-$arch.log" bash -c 'cd "$1" && shift && apt-get download "$@"' \
      _ "$folder/debs" "${wanted[@]}"
    for deb in "$folder"/debs/*.deb; do
      dpkg-deb -x "$deb" "$folder"
    done
    echo "${wanted[*]}" >"$folder/unpacked"
  fi
  echo "$folder"
}

# A clean copy of the tree for the package build: the files git tracks, as
# they are, and nothing built (from an unpacked release, every file but the
# build folders).
clean_tree() {
  local target=$1
  rm -rf "$target"
  mkdir -p "$target"
  if git -C "$root" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    (cd "$root" && git ls-files -z | xargs -0 cp --parents -t "$target")
  else
    (cd "$root" && tar -c --exclude='./build*' . | tar -x -C "$target")
  fi
}

# triplet ARCH: the GNU system type that Debian names ARCH's compilers by.
triplet() {
  dpkg-architecture -a"$1" -qDEB_HOST_GNU_TYPE 2>/dev/null
}

# package ARCH: Debian's cross build of debian/ for ARCH, into $out.
package() {
  local arch=$1 root_dir gnu work
  root_dir="$(sysroot "$arch")"
  gnu="$(triplet "$arch")"
  work="$out/package-$arch"
  clean_tree "$work/kelvora-$version"
  # The build dependencies that dpkg would check are the -dev packages that
  # cannot be installed here (-d): pkg-config finds them in the sysroot,
  # whose folder the debug information names as / (the package is the same
  # from whichever folder it is built in).
  local map="-ffile-prefix-map=$root_dir=/"
  step "$out/package-$arch.log" env -C "$work/kelvora-$version" \
    DEB_CFLAGS_APPEND="$map" DEB_CXXFLAGS_APPEND="$map" \
    PKG_CONFIG_PATH="$root_dir/usr/lib/$gnu/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$root_dir" \
    CC="$gnu-gcc" CXX="$gnu-g++" DEB_BUILD_OPTIONS="nocheck parallel=$jobs" \
    dpkg-buildpackage -a"$arch" -Pcross,nocheck -d -us -uc -b
  rm -f "$out"/kelvora*_"$version"_"$arch".*
  mv "$work"/kelvora*_"$version"_"$arch".* "$out/"
  rm -rf "$work"
}

# tests ARCH: the game with its tools and unit tests for ARCH, which ctest
# runs under qemu-user, and the test shim that the suites preload into the
# game there.
test_build() {
  local arch=$1 root_dir
  root_dir="$(sysroot "$arch")"
  local toolchain="$root/cmake/platform/linux-$arch-toolchain.cmake" dir="$out/tests-$arch"
  # A build folder made with the toolchain at another path starts afresh.
  if [ -f "$dir/CMakeCache.txt" ] &&
     ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
  # CMakePresets.json's build of ARCH, with this run's folders.
  step "$out/tests-$arch.log" env -C "$root" cmake --preset "$arch" -B "$dir" \
    -DKELVORA_ARM_SYSROOT="$root_dir"
  step "$out/tests-$arch.log" cmake --build "$dir" -j "$jobs"
}

# The unpacked -dev packages first, one architecture at a time; then each
# architecture's builds beside the other's.
for arch in "${arches[@]}"; do
  sysroot "$arch" >/dev/null
done
pids=()
for arch in "${arches[@]}"; do
  (
    package "$arch"
    [ "$tests" = OFF ] || test_build "$arch"
  ) &
  pids+=($!)
done
failed=0
for pid in "${pids[@]}"; do
  wait "$pid" || failed=1
done
[ "$failed" = 0 ] || exit 1
# What a packager is pointed at, written beside the packages too, as printed,
# for the package test to hold against the packages there.
for arch in "${arches[@]}"; do
  echo "$out/kelvora_${version}_$arch.deb"
done | tee "$out/packages.txt"
