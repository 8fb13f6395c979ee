#!/usr/bin/env bash
# Installs what is missing, fetches the sources of SDL 1.2, libpng and
# libjpeg-turbo from the Debian archive that this machine's apt uses, and
# cross-builds them once per machine into a cache outside the tree (see
# below), builds the game for Windows x86_64 with MinGW-w64, and writes for
# players, printing the paths:
#   build-win/kelvora-VERSION-windows-x86_64.zip         the game in a folder
#   build-win/kelvora-VERSION-windows-x86_64-setup.exe   its installer
#   scripts/windows.sh [--with-tests]   (the tools and unit tests too)
# KELVORA_WIN_BUILD_DIR names another folder than build-win/, and
# KELVORA_CACHE_DIR another cache than ~/.cache/kelvora (XDG_CACHE_HOME is
# honoured).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${KELVORA_WIN_BUILD_DIR:-$root/build-win}"
cache="${KELVORA_CACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/kelvora}/windows-deps"
jobs="$(nproc)"
tests=OFF
[ "${1:-}" = --with-tests ] && tests=ON

bash "$root/scripts/deps.sh" windows
version="$(sed -n 's/^project(kelvora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
toolchain="$root/cmake/platform/windows-toolchain.cmake"
host=x86_64-w64-mingw32
packages=(libsdl1.2 libpng1.6 libjpeg-turbo)
mkdir -p "$out" "$cache"

# step FOLDER LOG COMMAND...: runs COMMAND in FOLDER with its output in LOG;
# if it fails, says which command it was, shows the end of its log and stops.
step() {
  local folder=$1 log=$2
  shift 2
  if ! (cd "$folder" && "$@") >"$log" 2>&1; then
    echo "windows.sh: this step failed, in $folder:" >&2
    echo "  $*" >&2
    echo "windows.sh: the end of its log, $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# The source packages of this machine's own Debian archive (scripts/apt.sh),
# their lists in the cache, for all clones.
source "$root/scripts/apt.sh"
apt_source_options "$cache/apt"
(
  flock 9
  apt_source_update "$cache/apt"
  # The newest version of each source package that the archive serves: a
  # mirror may list a version before it has its files. Found once for each
  # state of the lists, by fetching, and remembered.
  listed="$(apt-get "${apt_src[@]}" source --print-uris -qq "${packages[@]}" | awk '{print $2, $4}')"
  resolved="$cache/apt/resolved-$(echo "$listed" | sha256sum | cut -c1-16)"
  if [ ! -f "$resolved" ]; then
    try="$(mktemp -d "$cache/.fetch-XXXXXX")"
    for package in "${packages[@]}"; do
      found=
      for v in $(apt_source_versions "$package"); do
        if (cd "$try" && apt-get "${apt_src[@]}" source --download-only -qq "$package=$v") \
            >"$out/fetch-$package.log" 2>&1; then
          found="$package=$v"
          break
        fi
      done
      if [ -z "$found" ]; then
        rm -rf "$try"
        echo "windows.sh: no version of the source package $package could be fetched:" >&2
        tail -n 20 "$out/fetch-$package.log" >&2
        exit 1
      fi
      echo "$found"
    done >"$resolved.part"
    rm -rf "$try"
    mv "$resolved.part" "$resolved"
  fi
  mapfile -t wanted <"$resolved"
  # Their names and checksums, which the cache's key holds.
  apt-get "${apt_src[@]}" source --print-uris -qq "${wanted[@]}" | awk '{print $2, $4}' \
    >"$out/deps-sources.txt"
  printf '%s\n' "${wanted[@]}" >"$out/deps-wanted.txt"
) 9>"$cache/apt.lock"

# SDL's version resource (src/main/win32/version.rc) still names the
# release before its source's (1.2.14 in 1.2.15): it is given the version
# that the source's configure.in holds, so that SDL.dll says what it is.
sdl_version_resource() {
  local major minor micro
  major="$(sed -n 's/^SDL_MAJOR_VERSION=\([0-9]*\)$/\1/p' configure.in)"
  minor="$(sed -n 's/^SDL_MINOR_VERSION=\([0-9]*\)$/\1/p' configure.in)"
  micro="$(sed -n 's/^SDL_MICRO_VERSION=\([0-9]*\)$/\1/p' configure.in)"
  if [ -z "$major" ] || [ -z "$minor" ] || [ -z "$micro" ]; then
    echo "configure.in names no version of SDL"
    return 1
  fi
  sed -i -E "/(FILE|PRODUCT)VERSION|\"(File|Product)Version\"/ {
    s/[0-9]+,[0-9]+,[0-9]+,0/$major,$minor,$micro,0/
    s/[0-9]+, [0-9]+, [0-9]+, 0/$major, $minor, $micro, 0/
  }" src/main/win32/version.rc
  [ "$(grep -cE "$major,$minor,$micro,0|$major, $minor, $micro, 0" src/main/win32/version.rc)" = 4 ] ||
    { echo "version.rc does not take the version $major.$minor.$micro"; return 1; }
}

# SDL as a DLL, which a player may replace (it is LGPL); libpng and
# libjpeg-turbo to be linked in. Built into PREFIX's place under STAGE
# (DESTDIR), so that the prefix holds its own paths once moved into place.
build_deps() {
  local sources=$1 prefix=$2 stage=$3 logs=$4
  local wanted
  mapfile -t wanted <"$out/deps-wanted.txt"
  step "$sources" "$logs/fetch.log" apt-get "${apt_src[@]}" source -qq "${wanted[@]}"
  # Debian's patch that keeps -lpthread and the start-up module out of
  # sdl-config would leave the game without WinMain: it goes.
  local sdl png jpeg
  sdl="$(echo "$sources"/libsdl1.2-*/)"
  png="$(echo "$sources"/libpng1.6-*/)"
  jpeg="$(echo "$sources"/libjpeg-turbo-*/)"
  step "$sdl" "$logs/sdl-patch.log" patch -R -p1 <"$sdl/debian/patches/dont_propagate_lpthread.diff"
  step "$sdl" "$logs/sdl-version.log" sdl_version_resource
  # The folder the sources are built in stays out of what is built, so
  # that a build elsewhere gives the same files.
  local flags="-O2 -ffile-prefix-map=$sources=."
  step "$sdl" "$logs/sdl-configure.log" ./configure --host=$host --prefix="$prefix" \
    --enable-shared --disable-static CFLAGS="$flags" LDFLAGS="-Wl,--no-insert-timestamp"
  step "$sdl" "$logs/sdl-make.log" make -j "$jobs"
  step "$sdl" "$logs/sdl-install.log" make install DESTDIR="$stage"
  step "$png" "$logs/png-configure.log" ./configure --host=$host --prefix="$prefix" \
    --disable-shared --enable-static CFLAGS="$flags" CPPFLAGS="-I/usr/$host/include" \
    LDFLAGS="-L/usr/$host/lib"
  step "$png" "$logs/png-make.log" make -j "$jobs"
  step "$png" "$logs/png-install.log" make install DESTDIR="$stage"
  step "$sources" "$logs/jpeg-configure.log" cmake -S "$jpeg" -B "$sources/jpeg-build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS="-ffile-prefix-map=$sources=." \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF
  step "$sources" "$logs/jpeg-make.log" cmake --build "$sources/jpeg-build" -j "$jobs"
  step "$sources" "$logs/jpeg-install.log" env DESTDIR="$stage" \
    cmake --install "$sources/jpeg-build"
  # Symbols are no use to a player; strip would stamp the DLL with the time
  # it ran, and the same sources must give the same DLL.
  step "$sources" "$logs/strip.log" env SOURCE_DATE_EPOCH=0 \
    $host-strip --strip-unneeded "$stage$prefix/bin/SDL.dll"
}

# The cache holds one build for each set of what goes into it: the source
# packages the archive serves (names, versions and checksums), the build
# steps above, the toolchain file, the compilers and the MinGW-w64 packages.
key="$(
  {
    cat "$out/deps-sources.txt"
    declare -f build_deps step sdl_version_resource
    cat "$toolchain"
    dpkg-query -W -f='${Package} ${Version}\n' gcc-mingw-w64-x86-64-win32 \
      g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev \
      libz-mingw-w64-dev nasm cmake make patch 2>/dev/null
    $host-gcc -v 2>&1
  } | sha256sum | cut -c1-16
)"
entry="$cache/$key"
(
  flock 9
  if [ ! -f "$entry/complete" ]; then
    echo "Fetching and building SDL 1.2, libpng and libjpeg-turbo for Windows (once, into $entry)" >&2
    work="$(mktemp -d "$cache/.build-XXXXXX")"
    trap 'rm -rf "$work"' EXIT
    logs="$out/deps-logs"
    rm -rf "$logs"
    mkdir -p "$work/sources" "$logs" "$work/stage" "$work/entry/sources"
    build_deps "$work/sources" "$entry/prefix" "$work/stage" "$logs"
    mv "$work/stage$entry/prefix" "$work/entry/prefix"
    # What the packaging takes from the sources: their names and licences.
    (cd "$work/sources" && cp --parents ./*.dsc libsdl1.2-*/COPYING libpng1.6-*/LICENSE \
      libjpeg-turbo-*/LICENSE.md libjpeg-turbo-*/README.ijg "$work/entry/sources/")
    touch "$work/entry/complete"
    rm -rf "$entry"
    mv "$work/entry" "$entry"
  fi
) 9>"$entry.lock"
deps="$entry/prefix"
# Where the build's tests and anyone reading build-win/ find them.
for link in "$out/deps" "$out/sources"; do
  [ -L "$link" ] || rm -rf "$link"
done
ln -sfn "$deps" "$out/deps"
ln -sfn "$entry/sources" "$out/sources"

# A build folder made with the toolchain at another path, or over other
# dependencies, starts afresh: CMake keeps the paths it was first given and
# those of the libraries it found.
for dir in "$out/game" "$out/tests"; do
  if [ -f "$dir/CMakeCache.txt" ] &&
     { ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$dir/CMakeCache.txt" ||
       [ "$(cat "$dir/deps.txt" 2>/dev/null)" != "$deps" ]; }; then
    rm -rf "$dir"
  fi
  mkdir -p "$dir"
  echo "$deps" >"$dir/deps.txt"
done

# The game as it ships, no tests in its build, and what players are handed:
# its build lays out Kelvora/ and writes the zip and the installer here
# (CMakePresets.json's "windows", with this run's folders).
step "$root" "$out/game.log" cmake --preset windows -B "$out/game" -DKELVORA_WIN_DEPS="$deps" \
  -DKELVORA_WIN_PACKAGE_DIR="$out" -DKELVORA_WIN_SOURCES="$entry/sources"
step "$root" "$out/game.log" cmake --build "$out/game" -j "$jobs"

if [ "$tests" = ON ]; then
  # The unit tests and tools, which ctest runs under Wine in this build
  # ("windows-tests": the compilers whose C++ library has std::mutex for
  # GoogleTest, linked static so that they need no extra DLL).
  step "$root" "$out/tests.log" cmake --preset windows-tests -B "$out/tests" \
    -DKELVORA_WIN_DEPS="$deps"
  step "$root" "$out/tests.log" cmake --build "$out/tests" -j "$jobs"
fi

echo "$out/kelvora-$version-windows-x86_64.zip"
echo "$out/kelvora-$version-windows-x86_64-setup.exe"
