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
command -v npm >/dev/null || bash "$root/scripts/deps.sh" npm
# Debian's emcc finds the JavaScript modules it needs (acorn) only here.
export NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}"
# The Closure Compiler, which minifies the game's script: from npm, once per
# build folder, at the one release that works with Debian's emcc 3.1.6.
closure_version=20220104.0.0
closure="$build/tools/closure-$closure_version"
if [ ! -x "$closure/node_modules/.bin/google-closure-compiler" ]; then
  npm install --prefix "$closure" --no-audit --no-fund --no-save --loglevel=error \
    "google-closure-compiler@$closure_version" >/dev/null
fi
toolchain="$(em-config EMSCRIPTEN_ROOT)/cmake/Modules/Platform/Emscripten.cmake"
cmake -S "$root" -B "$build" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DKELVORA_CLOSURE="$closure/node_modules/.bin/google-closure-compiler" >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
[ "${1:-}" = --build-only ] && exit 0

echo "Kelvora is at http://127.0.0.1:$port/ (Ctrl-C stops it)"
exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build/site"
