#include "app/game_loop.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <atomic>

#include "keys.h"
#include "objects/ball.h"
#include "objects/board.h"
#include "platform/frame_timer.h"
#include "platform/video.h"
#include "sdl_fixture.h"

TEST(Caption, FrameRateTexts) {
  struct Case {
    int frames;
    int elapsed;
    const char* want;
  };
  for (const Case& c :
       {Case{50, 1000, "Kelvora  (FPS: 50)"}, Case{50, 1001, "Kelvora  (FPS: 49.9501)"},
        Case{1, 5000, "Kelvora  (FPS: 0.2)"}, Case{49, 1000, "Kelvora  (FPS: 49)"},
        Case{51, 1019, "Kelvora  (FPS: 50.0491)"}, Case{0, 1000, "Kelvora  (FPS: 0)"},
        Case{200000, 1000, "Kelvora  (FPS: 200000)"},
        Case{2000000, 1000, "Kelvora  (FPS: 2e+06)"}}) {
    EXPECT_EQ(fps_caption(c.frames, c.elapsed), c.want);
  }
}

TEST(Pacing, SleepsWhatIsLeftOfTwentyMilliseconds) {
  struct Case {
    int elapsed;
    Uint32 delay;
  };
  for (const Case& c : {Case{7, 13}, Case{0, 20}, Case{19, 1}, Case{20, 0}, Case{21, 0},
                        Case{5000, 0}, Case{-3, 23}}) {
    EXPECT_EQ(pacing_delay(c.elapsed), c.delay) << c.elapsed;
  }
}

namespace {
void push_key(Uint8 type, SDLKey sym) { ASSERT_TRUE(kelvora_test::push_key(type, sym)); }
void push_quit() {
  SDL_Event e{};
  e.type = SDL_QUIT;
  ASSERT_EQ(SDL_PushEvent(&e), 0);
}

// A fault that leaves the event step waiting for ever (a quit that does not
// end the wait, an event lost on its way to the handlers) would hang the
// test until ctest gives up on it. The step is bounded instead: after this
// long, far beyond what a correct step takes on any machine, a key press of
// the test's own ends the wait, and the test fails saying why.
constexpr Uint32 kWaitBoundMs = 20000;

Uint32 end_the_wait(Uint32, void* fired) {
  static_cast<std::atomic<bool>*>(fired)->store(true);
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_PAUSE;
  SDL_PushEvent(&e);
  return 0;
}

// handle_events, ended by the test after kWaitBoundMs; false when it was.
bool step_within_bound(Ball& perl, Board& player, bool& quit) {
  std::atomic<bool> fired{false};
  SDL_TimerID bound = SDL_AddTimer(kWaitBoundMs, end_the_wait, &fired);
  handle_events(perl, player, quit);
  SDL_RemoveTimer(bound);
  return !fired.load();
}

constexpr const char* kUnending =
    "the event step did not end by itself: the test ended it after its bound";
}  // namespace

using EventStep = DummyDisplay;

TEST_F(EventStep, QuitWhileWaitingEndsTheWaitWithoutLaunching) {
  Ball perl;
  Board player;
  bool quit = false;
  // Right is held already; its release, queued before the quit, is handled.
  kelvora_test::set_event(SDL_KEYDOWN, SDLK_RIGHT);
  player.on_event();
  push_key(SDL_KEYUP, SDLK_RIGHT);
  push_quit();
  ASSERT_TRUE(step_within_bound(perl, player, quit)) << kUnending;
  EXPECT_TRUE(quit);
  EXPECT_TRUE(perl.is_waiting());
  EXPECT_EQ(player.velocity_now(), 0);
}

TEST_F(EventStep, EveryEventReachesBothHandlersOnceInOrder) {
  Ball perl;
  Board player;
  bool quit = false;
  // The launching arrow also starts the paddle; the events behind it in the
  // queue are taken in the same step.
  push_key(SDL_KEYDOWN, SDLK_RIGHT);
  push_key(SDL_KEYDOWN, SDLK_LEFT);
  push_key(SDL_KEYUP, SDLK_RIGHT);
  ASSERT_TRUE(step_within_bound(perl, player, quit)) << kUnending;
  EXPECT_FALSE(quit);
  EXPECT_FALSE(perl.is_waiting());
  EXPECT_EQ(player.velocity_now(), -5);
  // Once launched, an empty queue ends the step at once.
  ASSERT_TRUE(step_within_bound(perl, player, quit)) << kUnending;
  EXPECT_EQ(player.velocity_now(), -5);
}

TEST_F(EventStep, QuitDuringFlightTakesTheEventsBehindIt) {
  Ball perl;
  Board player;
  bool quit = false;
  push_key(SDL_KEYDOWN, SDLK_a);
  ASSERT_TRUE(step_within_bound(perl, player, quit)) << kUnending;
  push_quit();
  push_key(SDL_KEYDOWN, SDLK_LEFT);
  ASSERT_TRUE(step_within_bound(perl, player, quit)) << kUnending;
  EXPECT_TRUE(quit);
  EXPECT_EQ(player.velocity_now(), -5);
}

namespace {
Uint32 press_later(Uint32, void*) {
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_SPACE;
  SDL_PushEvent(&e);
  return 0;
}
}  // namespace

TEST_F(EventStep, WaitsForTheLaunchingKeyPress) {
  Ball perl;
  Board player;
  bool quit = false;
  FrameTimer waited;
  waited.start();
  SDL_TimerID timer = SDL_AddTimer(150, press_later, nullptr);
  ASSERT_NE(timer, nullptr);
  ASSERT_TRUE(step_within_bound(perl, player, quit)) << kUnending;
  EXPECT_GE(waited.elapsed(), 140);
  EXPECT_FALSE(perl.is_waiting());
  EXPECT_FALSE(quit);
  SDL_RemoveTimer(timer);
}

TEST_F(EventStep, EventFloodIsHandledWithoutHarm) {
  Ball perl;
  Board player;
  bool quit = false;
  // Far more than the queue holds: what does not fit is dropped by SDL.
  for (int i = 0; i < 5000; ++i) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = SDLK_UP;
    SDL_PushEvent(&e);
  }
  ASSERT_TRUE(step_within_bound(perl, player, quit)) << kUnending;
  EXPECT_FALSE(perl.is_waiting());
  EXPECT_EQ(player.velocity_now(), 0);
  push_quit();
  ASSERT_TRUE(step_within_bound(perl, player, quit)) << kUnending;
  EXPECT_TRUE(quit);
}
