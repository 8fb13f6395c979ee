// Many random games through the real paddle, ball and lists: random launch
// angles, a paddle steered at random.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <list>
#include <random>

#include "app/game_loop.h"
#include "keys.h"
#include "objects/ball.h"
#include "objects/block.h"
#include "objects/board.h"
#include "platform/video.h"
#include "playfield.h"

namespace {
// Distance from a point to a rectangle (0 inside it).
double gap(double px, double py, const Block& b) {
  const double dx = std::max({b.x - px, 0.0, px - (b.x + b.w)});
  const double dy = std::max({b.y - py, 0.0, py - (b.y + b.h)});
  return std::sqrt(dx * dx + dy * dy);
}

struct Stats {
  long frames = 0;
  long bricks_broken = 0;
  long paddle_hits = 0;
};

// Plays one game until the ball is lost or max_frames have run, checking
// every frame; returns what happened.
void play(unsigned seed, long max_frames, Stats& stats) {
  std::mt19937 rng(seed);
  std::srand(seed);
  Board player;
  Ball perl;
  kelvora_test::Playfield field;
  std::list<Block>& solid = field.solid;
  std::list<Block>& fragile = field.fragile;
  kelvora_test::hand(perl, player, SDL_KEYDOWN, SDLK_SPACE);
  ASSERT_FALSE(perl.is_waiting());

  bool right = false;
  bool left = false;
  // Tolerance for truncation: the centre may end a frame up to about one
  // pixel in each axis inside the grown outline.
  const double slack = 2.0;
  const int r = perl.ball_radius();
  for (long frame = 0; frame < max_frames; ++frame) {
    if (rng() % 8 == 0) {
      const bool press_right = rng() % 2;
      bool& held = press_right ? right : left;
      kelvora_test::hand(perl, player, held ? SDL_KEYUP : SDL_KEYDOWN,
                         press_right ? SDLK_RIGHT : SDLK_LEFT);
      held = !held;
    }
    const int x0 = perl.pos_x();
    const int y0 = perl.pos_y();
    const double angle0 = perl.heading();
    const std::list<Block> before = fragile;

    update_frame(player, perl, solid, fragile);
    ++stats.frames;

    // The paddle the ball met this frame: where it moved to first.
    const Block paddle = solid.front();
    const bool inside_paddle_before = gap(x0, y0, paddle) < r;

    const int x = perl.pos_x();
    const int y = perl.pos_y();
    ASSERT_LE(fragile.size(), before.size());
    ASSERT_EQ(perl.ball_speed(), 10);
    // A brick goes only in a frame in which the ball bounced off it: the
    // heading changed and the brick lay within the frame's reach.
    if (fragile.size() < before.size()) {
      ASSERT_NE(perl.heading(), angle0) << "seed " << seed << " frame " << frame;
      for (const Block& b : before) {
        const bool kept = std::any_of(fragile.begin(), fragile.end(),
                                      [&](const Block& k) { return k.x == b.x && k.y == b.y; });
        if (!kept) {
          ASSERT_LE(gap(x0, y0, b), r + 10.1 + slack) << "seed " << seed << " frame " << frame;
          ++stats.bricks_broken;
        }
      }
    }
    if (y <= kScreenHeight) {
      // Within the walls' height: not through a wall, not inside a brick.
      // (Below it the ball is on its way out and may pass the walls' ends.)
      ASSERT_GE(x, r - slack) << "seed " << seed << " frame " << frame;
      ASSERT_LE(x, kScreenWidth - r + slack) << "seed " << seed << " frame " << frame;
      ASSERT_GE(y, r - slack) << "seed " << seed << " frame " << frame;
      for (const Block& b : fragile) {
        ASSERT_GE(gap(x, y, b), r - slack) << "seed " << seed << " frame " << frame;
      }
      // The paddle can move sideways into the ball, and a ball that starts a
      // frame inside an outline passes through it: only a ball that began
      // the frame clear of the paddle must stay clear.
      if (!inside_paddle_before && gap(x, y, paddle) < r - slack) {
        FAIL() << "into the paddle: seed " << seed << " frame " << frame << " from " << x0 << ","
               << y0 << " heading " << angle0 << " at " << x << "," << y << " paddle " << paddle.x;
      }
      if (y >= kBoardTop - r - 1 && y <= kBoardTop - r + 1 && perl.heading() != angle0) {
        ++stats.paddle_hits;
      }
    } else if (y > kScreenHeight + 4 * r) {
      return;  // lost for good: nothing below the window to meet
    }
  }
}
}  // namespace

// KELVORA_GAME_FRAMES sets how many frames to play in all; the sanitizer
// run of the test script plays millions.
TEST(GameProperty, RandomGamesKeepTheBallOutOfEverything) {
  long frames = 120000;
  if (const char* wanted = std::getenv("KELVORA_GAME_FRAMES")) {
    frames = std::atol(wanted);
  }
  Stats stats;
  for (unsigned seed = 1; stats.frames < frames; ++seed) {
    play(seed, 20000, stats);
    if (HasFatalFailure()) {
      return;
    }
  }
  RecordProperty("frames", static_cast<int>(stats.frames));
  EXPECT_GT(stats.bricks_broken, 100);
  EXPECT_GT(stats.paddle_hits, 10);
}
