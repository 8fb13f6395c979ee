#!/usr/bin/env bash
# Installs what is missing, builds the game, installs it into the build
# folder and starts it there through its launcher, as an installed game
# starts: from the folder of its pictures, with a failure explained in one
# line. Options go to the launcher (--help, --version).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVORA_BUILD_DIR:-$root/build-game}"

bash "$root/scripts/deps.sh" build
# CMakePresets.json's "desktop", in this run's folder.
(cd "$root" && cmake --preset desktop -B "$build") >/dev/null
cmake --build "$build" --target kelvora -j "$(nproc)" >/dev/null
env -u DESTDIR cmake --install "$build" --prefix "$build/installed" >/dev/null
exec "$build/installed/bin/kelvora" "$@"
