#!/usr/bin/env bash
# Installs what is missing, fetches the sources of SDL 1.2, libpng and
# libjpeg-turbo from Debian's archive and cross-builds them once into
# build-win/deps/ (a second run only rebuilds the game), builds the game for
# Windows x86_64 with MinGW-w64, and writes for players, printing the paths:
#   build-win/kelvora-VERSION-windows-x86_64.zip         the game in a folder
#   build-win/kelvora-VERSION-windows-x86_64-setup.exe   its installer
#   scripts/windows.sh [--with-tests]   (the tools and unit tests too)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${KELVORA_WIN_BUILD_DIR:-$root/build-win}"
deps="$out/deps"
sources="$out/sources"
jobs="$(nproc)"
tests=OFF
[ "${1:-}" = --with-tests ] && tests=ON

bash "$root/scripts/deps.sh" windows
version="$(sed -n 's/^project(kelvora VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
toolchain="$root/cmake/platform/windows-toolchain.cmake"
export KELVORA_WIN_DEPS="$deps"
host=x86_64-w64-mingw32

if [ ! -f "$deps/.built" ]; then
  echo "Fetching and building SDL 1.2, libpng and libjpeg-turbo for Windows (once)" >&2
  rm -rf "$deps" "$sources"
  mkdir -p "$sources/apt/lists/partial" "$sources/apt/sources"
  # Debian's archive, as this machine's own sources name it, for source
  # packages only, through a list of our own: the machine's stays untouched.
  cat >"$sources/apt/sources/debian-src.sources" <<'SOURCES'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
  apt=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$sources/apt/sources"
       -o "Dir::State::Lists=$sources/apt/lists")
  apt-get "${apt[@]}" update -qq
  (cd "$sources" && apt-get "${apt[@]}" source -qq libsdl1.2 libpng1.6 libjpeg-turbo >/dev/null 2>&1)

  # SDL as a DLL, which a player may replace (it is LGPL). Debian's patch
  # that keeps -lpthread and the start-up module out of sdl-config would
  # leave the game without WinMain: it goes.
  (cd "$sources"/libsdl1.2-*/ &&
    patch -R -p1 -s <debian/patches/dont_propagate_lpthread.diff &&
    ./configure -q --host=$host --prefix="$deps" --enable-shared --disable-static \
      LDFLAGS="-Wl,--no-insert-timestamp" >/dev/null &&
    make -s -j "$jobs" >/dev/null 2>&1 && make -s install >/dev/null)
  (cd "$sources"/libpng1.6-*/ &&
    ./configure -q --host=$host --prefix="$deps" --disable-shared --enable-static \
      CPPFLAGS="-I/usr/$host/include" LDFLAGS="-L/usr/$host/lib" >/dev/null &&
    make -s -j "$jobs" >/dev/null 2>&1 && make -s install >/dev/null)
  cmake -S "$(echo "$sources"/libjpeg-turbo-*/)" -B "$sources/jpeg-build" \
    -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_INSTALL_PREFIX="$deps" -DCMAKE_BUILD_TYPE=Release \
    -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF >/dev/null
  cmake --build "$sources/jpeg-build" -j "$jobs" --target install >/dev/null
  # Symbols are no use to a player.
  $host-strip --strip-unneeded "$deps/bin/SDL.dll"
  touch "$deps/.built"
fi

# A build folder made with the toolchain at another path starts afresh:
# CMake keeps the path it was first given.
for dir in "$out/game" "$out/tests"; do
  if [ -f "$dir/CMakeCache.txt" ] &&
     ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$dir/CMakeCache.txt"; then
    rm -rf "$dir"
  fi
done

# The game as it ships: no tests in its build.
cmake -S "$root" -B "$out/game" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DKELVORA_TESTS=OFF >/dev/null
cmake --build "$out/game" -j "$jobs" >/dev/null

if [ "$tests" = ON ]; then
  # The unit tests and tools, which ctest runs under Wine in this build,
  # with the compilers whose C++ library has std::mutex for GoogleTest,
  # linked static so that they need no extra DLL.
  KELVORA_MINGW_THREADS=posix cmake -S "$root" -B "$out/tests" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DKELVORA_TESTS=ON -DCMAKE_EXE_LINKER_FLAGS=-static >/dev/null
  KELVORA_MINGW_THREADS=posix cmake --build "$out/tests" -j "$jobs" >/dev/null
fi

sdl_source="$(cd "$sources" && ls libsdl1.2_*.dsc | sed 's/\.dsc$//; s/_/ /')"
/usr/bin/python3 "$root/packaging/windows/package.py" --build "$out/game" --deps "$deps" \
  --sources "$sources" --out "$out" --version "$version" --sdl-source "$sdl_source"
setup="$out/kelvora-$version-windows-x86_64-setup.exe"
makensis -V2 -DVERSION="$version" -DSTAGE="$out/Kelvora" -DOUT="$setup" \
  -DICON="$root/packaging/icons/kelvora.ico" "$root/packaging/windows/kelvora.nsi" >/dev/null
echo "$setup"
