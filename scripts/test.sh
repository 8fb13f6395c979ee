#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the unit tests and
# the end-to-end suite in a real X window, first on classic SDL 1.2; then the
# web version in Chromium, Firefox and WebKit, the Windows version under
# Wine, the Linux on ARM packages and games under qemu-user, and the Debian
# package (which it installs and purges again), the
# Windows picture loader natively under the sanitizers and libFuzzer; then the
# same desktop binaries on sdl12-compat (SDL 1.2 over SDL2); last the unit
# tests again in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${KELVORA_TEST_BUILD_DIR:-$root/build}"
jobs="$(nproc)"

bash "$root/scripts/deps.sh" test
# The web version as scripts/web.sh builds it, and the library's random
# games built for node and the sprite probe's page, which the web tests
# compare with this build's.
web="${KELVORA_WEB_BUILD_DIR:-$root/build-web}"
KELVORA_WEB_BUILD_DIR="$web" bash "$root/scripts/web.sh" --build-only
NODE_PATH="/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}" \
  cmake --build "$web" -j "$jobs" --target kelvora_paths kelvora_sprite_probe >/dev/null
# The Windows version as scripts/windows.sh builds it, and beside it a
# build of its tools and unit tests, which run under Wine.
win="${KELVORA_WIN_BUILD_DIR:-$root/build-win}"
KELVORA_WIN_BUILD_DIR="$win" bash "$root/scripts/windows.sh" --with-tests >/dev/null
# The Linux on ARM packages as scripts/arm.sh writes them, and beside them a
# build of each architecture's tools and unit tests, which run under qemu.
arm="${KELVORA_ARM_BUILD_DIR:-$root/build-arm}"
KELVORA_ARM_BUILD_DIR="$arm" bash "$root/scripts/arm.sh" --with-tests >/dev/null
cmake -S "$root" -B "$build" -DKELVORA_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DKELVORA_WEB_BUILD_DIR="$web" -DKELVORA_WINDOWS_BUILD_DIR="$win" \
  -DKELVORA_ARM_BUILD_DIR="$arm" >/dev/null
cmake --build "$build" -j "$jobs"

export SDL_AUDIODRIVER=dummy
# Every test is bounded by its own TIMEOUT, set where it is registered.
# The unit tests in parallel; the end-to-end tests one at a time, since each
# plays the game in real time.
run_suites() {
  (cd "$build" && ctest --output-on-failure -j "$jobs" -L unit)
  (cd "$build" && ctest --output-on-failure -L e2e)
}
echo "== classic SDL 1.2"
run_suites
# How soon a key shows, briefly, on both runtimes beside the floor program:
# printed for the record, never a failure, since a busy machine moves it.
echo "== launch latency (a short run of bench/launch_latency.py)"
/usr/bin/python3 "$root/bench/launch_latency.py" "$build" --rounds 3 --presses 3 ||
  echo "the launch latency benchmark did not finish"
# The web version once, beside the desktop build on classic SDL.
echo "== the web version in Chromium, Firefox and WebKit"
(cd "$build" && ctest --output-on-failure -L web)
# The Windows version once, under Wine, beside the desktop build.
echo "== the Windows version under Wine"
(cd "$win/tests" && ctest --output-on-failure -j "$jobs" -L unit)
(cd "$build" && ctest --output-on-failure -L windows)
# Linux on ARM once, under qemu-user: the unit tests in each architecture's
# build, then its packages and games beside the desktop build. qemu is slow
# but nothing here is timed, so the suites run side by side.
echo "== Linux on ARM under qemu-user"
for arch in arm64 armhf; do
  (cd "$arm/tests-$arch" && ctest --output-on-failure -j "$jobs" -L unit)
done
(cd "$build" && ctest --output-on-failure -j "$jobs" -L arm)
# The Windows build's picture loader once more, natively under the
# sanitizers: every broken picture, the files that claim vast sizes, and a
# minute of fuzzing.
fuzz="${KELVORA_FUZZ_BUILD_DIR:-$root/build-fuzz}"
cmake -S "$root/tests/fuzz" -B "$fuzz" -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$fuzz" -j "$jobs" >/dev/null
echo "== the picture loader under AddressSanitizer, UBSan and libFuzzer"
(cd "$fuzz" && ctest --output-on-failure -L fuzz)
# The Debian package once: built, checked, installed, played and purged.
echo "== the Debian package"
(cd "$build" && ctest --output-on-failure -L package)

compat="$(/usr/bin/python3 "$root/tests/kit/facts.py" sdl12-compat)"
echo "== sdl12-compat ($compat)"
(export LD_LIBRARY_PATH="$compat" KELVORA_EXPECT_COMPAT=1 && run_suites)

# The unit tests again, built with AddressSanitizer and UBSan, with a long
# random game of millions of frames.
san="${KELVORA_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
cmake -S "$root" -B "$san" -DKELVORA_TESTS=ON -DKELVORA_SANITIZE=ON \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$san" -j "$jobs" --target kelvora_unit_tests frame_timer_tests picture_file_tests
echo "== AddressSanitizer and UndefinedBehaviorSanitizer"
(cd "$san" && \
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 \
  LSAN_OPTIONS="suppressions=$root/tests/lsan.supp:print_suppressions=0" \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
  KELVORA_GAME_FRAMES=2000000 \
  ctest --output-on-failure -j "$jobs" -L unit)
