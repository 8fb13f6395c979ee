#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it from the folder of
# its pictures. A non-zero exit of the game is explained in one line.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVORA_BUILD_DIR:-$root/build-game}"

bash "$root/scripts/deps.sh" build
cmake -S "$root" -B "$build" -DKELVORA_TESTS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" --target kelvora -j "$(nproc)" >/dev/null

cd "$root/assets"
status=0
"$build/kelvora" "$@" || status=$?
case $status in
  0) ;;
  1) echo "kelvora: the window could not be opened (is there a display?)" >&2 ;;
  2) echo "kelvora: a picture could not be loaded from $root/assets" >&2 ;;
  3) echo "kelvora: a frame could not be shown" >&2 ;;
  *) echo "kelvora: ended with status $status" >&2 ;;
esac
exit $status
