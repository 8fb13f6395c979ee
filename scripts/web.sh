#!/usr/bin/env bash
# Installs what is missing, builds the web version of the game into
# build-web/site/ (all that a web host needs) and serves that folder on
# http://127.0.0.1:8000/, on loopback only, until stopped with Ctrl-C.
#   scripts/web.sh [--build-only]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVORA_WEB_BUILD_DIR:-$root/build-web}"
port="${KELVORA_WEB_PORT:-8000}"

bash "$root/scripts/deps.sh" web
# Debian's emcc finds the JavaScript modules it needs (acorn) only here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
toolchain="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=MinSizeRel \
  >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
[ "${1:-}" = --build-only ] && exit 0

echo "Kelvora is at http://127.0.0.1:$port/ (Ctrl-C stops it)"
exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build/site"
