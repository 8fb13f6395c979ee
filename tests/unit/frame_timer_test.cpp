// The frame timer against a stand-in tick counter: this test program defines
// SDL_GetTicks itself, so the timer reads the ticks the test sets.
#include "platform/frame_timer.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>

namespace {
Uint32 now = 0;
}

extern "C" Uint32 SDL_GetTicks(void) { return now; }

TEST(FrameTimer, NewAndStoppedReadZero) {
  FrameTimer t;
  EXPECT_EQ(t.elapsed(), 0);
  EXPECT_FALSE(t.is_started());
  EXPECT_FALSE(t.is_paused());
  now = 100;
  t.start();
  now = 150;
  EXPECT_EQ(t.elapsed(), 50);
  t.stop();
  EXPECT_EQ(t.elapsed(), 0);
  EXPECT_FALSE(t.is_started());
}

TEST(FrameTimer, PauseAndResumeCountOnlyRunningTime) {
  FrameTimer t;
  now = 100;
  t.start();
  now = 115;
  EXPECT_EQ(t.elapsed(), 15);
  now = 120;
  t.pause();
  EXPECT_TRUE(t.is_paused());
  now = 500;
  EXPECT_EQ(t.elapsed(), 20);
  now = 600;
  t.resume();
  EXPECT_FALSE(t.is_paused());
  now = 610;
  EXPECT_EQ(t.elapsed(), 30);
}

TEST(FrameTimer, OperationsThatDoNotApplyDoNothing) {
  FrameTimer t;
  now = 1000;
  t.pause();  // stopped: stays stopped
  EXPECT_FALSE(t.is_started());
  EXPECT_FALSE(t.is_paused());
  EXPECT_EQ(t.elapsed(), 0);
  t.start();
  now = 1010;
  t.resume();  // running: nothing
  EXPECT_EQ(t.elapsed(), 10);
  t.pause();
  now = 1050;
  t.pause();  // paused already: the reading stays
  EXPECT_EQ(t.elapsed(), 10);
}

TEST(FrameTimer, StartOnPausedRunsFromZero) {
  FrameTimer t;
  now = 10;
  t.start();
  now = 40;
  t.pause();
  now = 90;
  t.start();
  EXPECT_TRUE(t.is_started());
  EXPECT_FALSE(t.is_paused());
  EXPECT_EQ(t.elapsed(), 0);
  now = 95;
  EXPECT_EQ(t.elapsed(), 5);
}

TEST(FrameTimer, StopOnPausedThenResumeDoesNothing) {
  FrameTimer t;
  now = 10;
  t.start();
  now = 30;
  t.pause();
  t.stop();
  EXPECT_EQ(t.elapsed(), 0);
  now = 60;
  t.resume();
  EXPECT_FALSE(t.is_started());
  EXPECT_EQ(t.elapsed(), 0);
}

TEST(FrameTimer, ReadingsSurviveTheTickCounterWrap) {
  FrameTimer t;
  now = UINT32_MAX - 5;  // 6 ms before the counter wraps to 0
  t.start();
  now = 4;
  EXPECT_EQ(t.elapsed(), 10);

  // Pausing and resuming across the wrap.
  now = UINT32_MAX - 1;
  t.start();
  now = 3;
  t.pause();
  EXPECT_EQ(t.elapsed(), 5);
  now = 1000;
  t.resume();
  now = 1007;
  EXPECT_EQ(t.elapsed(), 12);

  // Ticks above 2^31 read as negative start values, still right.
  now = 0x80000010u;
  t.start();
  now = 0x80000030u;
  EXPECT_EQ(t.elapsed(), 0x20);
}

// Halfway round, at 2^31 ms (24.8 days), the tick count read as a signed
// value jumps from the largest to the smallest int: a span across that
// point must come out right and must not overflow on the way.
TEST(FrameTimer, SpansAcrossTheSignBoundaryOfTheTicks) {
  struct Case {
    Uint32 start;
    Uint32 read;
    std::int32_t want;
  };
  for (const Case& c :
       {Case{0x7FFFFFF0u, 0x80000010u, 0x20}, Case{0x7FFFFFFFu, 0x80000000u, 1},
        Case{0x00000010u, 0x80000005u, 0x7FFFFFF5}, Case{0xFFFFFFF0u, 0x7FFFFFE0u, 0x7FFFFFF0}}) {
    FrameTimer t;
    now = c.start;
    t.start();
    now = c.read;
    EXPECT_EQ(t.elapsed(), c.want) << std::hex << c.start << " to " << c.read;
    t.pause();
    EXPECT_EQ(t.elapsed(), c.want);
  }
  // A resume across it: 20 ms counted, then a pause from before the
  // boundary to after it.
  FrameTimer t;
  now = 0x7FFFFF00u;
  t.start();
  now = 0x7FFFFF14u;
  t.pause();
  now = 0x80000100u;
  t.resume();
  now = 0x80000105u;
  EXPECT_EQ(t.elapsed(), 25);
}
