#!/usr/bin/env bash
# Installs what is missing, builds the web version of the game into
# build-web/site/ (all that a web host needs) and serves that folder on
# http://127.0.0.1:8000/, on loopback only, until stopped with Ctrl-C.
#   scripts/web.sh [--build-only]
# KELVORA_WEB_PORT names another port than 8000, KELVORA_WEB_BUILD_DIR
# another folder than build-web/. A port that is taken is said in one line,
# before the build and after it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVORA_WEB_BUILD_DIR:-$root/build-web}"
port="${KELVORA_WEB_PORT:-8000}"
serve=1
[ "${1:-}" = --build-only ] && serve=

# port_free: whether the server could listen on the port, as it would
# (taking over a port that only old connections still name).
port_free() {
  /usr/bin/python3 -c 'import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))' "$port" 2>/dev/null
}
check_port() {
  if ! [[ "$port" =~ ^[0-9]+$ ]] || [ "$port" -lt 1 ] || [ "$port" -gt 65535 ]; then
    echo "web.sh: KELVORA_WEB_PORT=$port is not a port (1 to 65535)" >&2
    exit 2
  fi
  if ! port_free; then
    echo "web.sh: port $port of 127.0.0.1 is taken; KELVORA_WEB_PORT=PORT bash scripts/web.sh serves on another" >&2
    exit 1
  fi
}
[ -z "$serve" ] || check_port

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
# CMakePresets.json's "web", in this run's folder; a folder first made with
# another toolchain file starts afresh.
toolchain="$root/cmake/platform/web-toolchain.cmake"
fresh=()
if [ -f "$build/CMakeCache.txt" ] &&
   ! grep -qxF "CMAKE_TOOLCHAIN_FILE:FILEPATH=$toolchain" "$build/CMakeCache.txt"; then
  fresh=(--fresh)
fi
(cd "$root" && cmake --preset web -B "$build" "${fresh[@]}" \
  -DKELVORA_CLOSURE="$closure/node_modules/.bin/google-closure-compiler") >/dev/null
cmake --build "$build" -j "$(nproc)" >/dev/null
[ -n "$serve" ] || exit 0

check_port
echo "Kelvora is at http://127.0.0.1:$port/ (Ctrl-C stops it)"
exec /usr/bin/python3 -m http.server "$port" --bind 127.0.0.1 --directory "$build/site"
