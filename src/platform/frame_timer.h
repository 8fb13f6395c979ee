// A millisecond stopwatch over SDL's tick counter. Readings stay right across
// the counter's wrap (every 49.7 days) for spans shorter than 2^31 ms.
#pragma once

#include <cstdint>

class FrameTimer {
 public:
  FrameTimer() = default;  // stopped, reading 0

  void start();   // from any state: running from 0
  void stop();    // from any state: stopped; the tick fields keep their values
  void pause();   // only a running stopwatch; otherwise nothing
  void resume();  // only a paused stopwatch; otherwise nothing

  std::int32_t elapsed() const;  // 0 when stopped, frozen while paused
  bool is_started() const { return started; }
  bool is_paused() const { return paused; }

 private:
  std::int32_t start_ticks = 0;
  std::int32_t paused_ticks = 0;
  bool started = false;
  bool paused = false;
};
