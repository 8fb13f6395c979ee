#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test. The builds go side
# by side: the game for the desktop (build/), with its tests; the web
# version (build-web/), as scripts/web.sh builds it; the Windows version
# with its tools and unit tests (build-win/), as scripts/windows.sh builds
# it; the Linux on ARM packages with a build of each architecture's tools
# and unit tests (build-arm/), as scripts/arm.sh builds them; the Windows
# picture loader natively for the sanitizers and libFuzzer
# (build-fuzz/); the unit tests with AddressSanitizer and UBSan
# (build-sanitize/). Then the tests go side by side too, each test class on
# its own (CONTRIBUTING.md says how to run one): the unit tests and the
# end-to-end suite in real X windows, on classic SDL 1.2 and on
# sdl12-compat (SDL 1.2 over SDL2), the web version in Chromium, Firefox and
# WebKit, the Windows version under Wine, the ARM packages' games under
# qemu-user, the Debian package (which it installs and purges again);
# beside them the Windows unit tests under Wine, the ARM builds' unit tests
# under qemu-user, the picture loader's fuzzing and the sanitizer build's
# unit tests.
# Last, briefly, the launch latency benchmark, for the record.
#   scripts/test.sh [--build-only]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVORA_TEST_BUILD_DIR:-$root/build}"
web="${KELVORA_WEB_BUILD_DIR:-$root/build-web}"
win="${KELVORA_WIN_BUILD_DIR:-$root/build-win}"
arm="${KELVORA_ARM_BUILD_DIR:-$root/build-arm}"
fuzz="${KELVORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
san="${KELVORA_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
jobs="$(nproc)"
logs="$build/test-logs"
started=$SECONDS

bash "$root/scripts/deps.sh" test
# The ARM architectures' own packages, before the builds start: apt may bring
# some of this machine's libraries up to the archive's version with them.
bash "$root/scripts/arm.sh" --with-tests --install-only
mkdir -p "$logs"

# Jobs side by side, each with a log of its own (start, finish).
source "$root/scripts/jobs.sh"
# Each build takes a share of the machine; they overlap where one waits.
share=$(( jobs > 3 ? jobs / 2 : 2 ))

echo "== the builds (logs in $logs)"
start web env KELVORA_WEB_BUILD_DIR="$web" bash "$root/scripts/web.sh" --build-only
start windows env KELVORA_WIN_BUILD_DIR="$win" bash "$root/scripts/windows.sh" --with-tests
start arm env KELVORA_ARM_BUILD_DIR="$arm" bash "$root/scripts/arm.sh" --with-tests
# The desktop, fuzzing and sanitizer builds are CMakePresets.json's "all",
# "fuzz" and "sanitize", in this run's folders (a fuzzing build made from
# tests/fuzz alone, as it once was, starts afresh).
grep -qxF "CMAKE_HOME_DIRECTORY:INTERNAL=$root" "$fuzz/CMakeCache.txt" 2>/dev/null ||
  rm -rf "$fuzz/CMakeCache.txt" "$fuzz/CMakeFiles"
start desktop sh -c "cd '$root' && cmake --preset all -B '$build' -DKELVORA_WEB_BUILD_DIR='$web' \
  -DKELVORA_WINDOWS_BUILD_DIR='$win' -DKELVORA_ARM_BUILD_DIR='$arm' &&
  cmake --build '$build' -j $share"
start fuzz sh -c "cd '$root' && cmake --preset fuzz -B '$fuzz' && cmake --build '$fuzz' -j $share"
start sanitize sh -c "cd '$root' && cmake --preset sanitize -B '$san' && cmake --build '$san' -j $share \
  --target kelvora_unit_tests frame_timer_tests picture_file_tests"
finish
echo "== built in $(( SECONDS - started )) s"
[ "${1:-}" = --build-only ] && exit 0

export SDL_AUDIODRIVER=dummy
# Every test is bounded by its own TIMEOUT, set where it is registered.
echo "== the tests, side by side (logs in $logs)"
# The Windows unit tests under Wine, the picture loader under the
# sanitizers with a minute of fuzzing, and the unit tests built with the
# sanitizers, with a long random game of millions of frames, beside the
# desktop build's tests.
start windows-unit sh -c "cd '$win/tests' && ctest --output-on-failure -j 4 -L unit"
for arch in arm64 armhf; do
  start "$arch-unit" sh -c "cd '$arm/tests-$arch' && ctest --output-on-failure -j 2 -L unit"
done
start fuzzing sh -c "cd '$fuzz' && ctest --output-on-failure -L fuzz"
start sanitizers env ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 KELVORA_GAME_FRAMES=2000000 \
  sh -c "cd '$san' && ctest --output-on-failure -j 4 -L unit -LE sdl12-compat"
status=0
# Many tests mostly wait (for a browser, a paced game, Wine or qemu starting):
# on a small machine more of them go side by side than it has cores.
tests_jobs=$(( jobs < 4 ? 4 : jobs ))
# Each test's result as it ends (the lines that say one has started, left
# out), what a failing one printed, and the summary.
(cd "$build" && ctest --output-on-failure -j "$tests_jobs") | grep --line-buffered -v '^ *Start ' ||
  status=1
finish || status=1
for name in windows-unit arm64-unit armhf-unit fuzzing sanitizers; do
  grep -E "tests passed|tests failed" "$logs/$name.log" | sed "s/^/$name: /" || true
done
echo "== tested in $(( SECONDS - started )) s"
[ "$status" -eq 0 ] || exit 1

# How soon a key shows, briefly, on both runtimes beside the floor program:
# printed for the record, never a failure, since a busy machine moves it.
echo "== launch latency (a short run of bench/launch_latency.py)"
/usr/bin/python3 "$root/bench/launch_latency.py" "$build" --rounds 3 --presses 3 ||
  echo "the launch latency benchmark did not finish"
