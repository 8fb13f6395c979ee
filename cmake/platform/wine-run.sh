#!/bin/sh
# Runs a Windows program under Wine as the emulator of a Windows build, for
# ctest and for the build's own use, with no display:
#   wine-run.sh --prefix FOLDER --path FOLDER PROGRAM [ARGUMENT...]
# The prefix is made on first use; programs started at once wait until it
# is ready. The folder given with --path is searched for DLLs.
set -eu
prefix=
path=
while [ $# -gt 0 ]; do
  case $1 in
    --prefix) prefix=$2; shift 2 ;;
    --path) path=$2; shift 2 ;;
    *) break ;;
  esac
done
[ -n "$prefix" ] && [ $# -gt 0 ] || { echo "usage: $0 --prefix FOLDER [--path FOLDER] PROGRAM [ARG...]" >&2; exit 2; }

WINEPREFIX=$prefix
WINEDEBUG=-all
# Neither Mono nor Gecko: a test program needs no .NET and no browser.
WINEDLLOVERRIDES="mscoree,mshtml="
export WINEPREFIX WINEDEBUG WINEDLLOVERRIDES
unset DISPLAY WAYLAND_DISPLAY
[ -z "$path" ] || { WINEPATH=$path; export WINEPATH; }

mkdir -p "$(dirname "$prefix")"
(
  flock 9
  if [ ! -f "$prefix/.ready" ]; then
    rm -rf "$prefix"
    wineboot --init >/dev/null 2>&1
    wineserver -w
    touch "$prefix/.ready"
  fi
) 9>"$prefix.lock"
# Now and then, with many programs starting in the prefix at once on a busy
# machine, Wine ends a program with status 1 before it has run a line of
# its own: no output at all, where every program run here prints. Such a
# start is made again, twice at most, and said; a program that fails once
# it has run is never run again.
out="$(mktemp)"
err="$(mktemp)"
trap 'rm -f "$out" "$err"' EXIT
for try in 1 2 3; do
  status=0
  wine "$@" >"$out" 2>"$err" || status=$?
  if [ "$status" -eq 0 ] || [ -s "$out" ] || [ -s "$err" ] || [ "$try" -eq 3 ]; then
    break
  fi
  echo "wine-run.sh: $1 ended with status $status before it printed anything; started again" >&2
done
cat "$out"
cat "$err" >&2
exit "$status"
