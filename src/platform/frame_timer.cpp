#include "platform/frame_timer.h"

#include <SDL.h>

namespace {
// now - then modulo 2^32, read as signed: the subtraction is done unsigned so
// that the counter's wrap neither overflows nor loses the span.
std::int32_t ticks_since(std::int32_t then) {
  return static_cast<std::int32_t>(SDL_GetTicks() - static_cast<std::uint32_t>(then));
}
}  // namespace

void FrameTimer::start() {
  started = true;
  paused = false;
  start_ticks = static_cast<std::int32_t>(SDL_GetTicks());
}

void FrameTimer::stop() {
  started = false;
  paused = false;
}

void FrameTimer::pause() {
  if (started && !paused) {
    paused = true;
    paused_ticks = ticks_since(start_ticks);
  }
}

void FrameTimer::resume() {
  if (paused) {
    paused = false;
    start_ticks = ticks_since(paused_ticks);
    paused_ticks = 0;
  }
}

std::int32_t FrameTimer::elapsed() const {
  if (!started) {
    return 0;
  }
  if (paused) {
    return paused_ticks;
  }
  return ticks_since(start_ticks);
}
