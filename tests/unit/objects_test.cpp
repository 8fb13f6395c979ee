#include <gtest/gtest.h>

#include <cstdlib>
#include <list>
#include <vector>

#include "keys.h"
#include "objects/ball.h"
#include "objects/block.h"
#include "objects/board.h"
#include "platform/video.h"

using kelvora_test::set_event;
using kelvora_test::set_focus_lost;

namespace {
bool same(const Block& a, const Block& b) {
  return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h;
}

}  // namespace

TEST(Playfield, ListsAfterStartUp) {
  // Drawing needs no window here: a blit onto a null screen is ignored.
  std::list<Block> solid;
  std::list<Block> fragile;
  build_playfield(Board().bounds(), solid, fragile);

  const std::vector<Block> want_solid{
      {190, 580, 100, 20}, {0, 0, 0, 640}, {0, 0, 480, 0}, {480, 0, 0, 640}};
  ASSERT_EQ(solid.size(), want_solid.size());
  auto it = solid.begin();
  for (const Block& b : want_solid) {
    EXPECT_TRUE(same(*it++, b));
  }

  ASSERT_EQ(fragile.size(), 12u);
  int n = 0;
  for (const Block& b : fragile) {
    const int i = n / 4;
    const int j = n % 4;
    EXPECT_TRUE(same(b, {80 + 80 * j, 100 + 40 * i, 80, 40})) << "brick " << n;
    ++n;
  }
  EXPECT_TRUE(same(*std::next(fragile.begin(), 4), {80, 140, 80, 40}));
}

TEST(Board, StartsCentredAtRest) {
  Board b;
  EXPECT_TRUE(same(b.bounds(), {190, 580, 100, 20}));
  EXPECT_EQ(b.velocity_now(), 0);
}

TEST(Board, MovesAreUndoneWholeAtTheEdges) {
  struct Case {
    int x;
    int velocity;
    int want_x;
  };
  for (const Case& c :
       {Case{0, -5, 0}, Case{380, 5, 380}, Case{3, -5, 3}, Case{378, 5, 378}, Case{5, -5, 0},
        Case{375, 5, 380}, Case{190, 5, 195}, Case{190, -10, 180}}) {
    Board b(c.x, c.velocity);
    b.step();
    EXPECT_EQ(b.bounds().x, c.want_x) << c.x << " by " << c.velocity;
    EXPECT_EQ(b.bounds().y, 580);
  }
}

TEST(Board, ArrowKeysChangeTheVelocity) {
  Board b;
  set_event(SDL_KEYDOWN, SDLK_RIGHT);
  b.on_event();
  EXPECT_EQ(b.velocity_now(), 5);
  set_event(SDL_KEYDOWN, SDLK_LEFT);
  b.on_event();
  EXPECT_EQ(b.velocity_now(), 0);
  b.step();
  EXPECT_EQ(b.bounds().x, 190);
  set_event(SDL_KEYUP, SDLK_RIGHT);
  b.on_event();
  EXPECT_EQ(b.velocity_now(), -5);
  b.step();
  EXPECT_EQ(b.bounds().x, 185);
  set_event(SDL_KEYUP, SDLK_LEFT);
  b.on_event();
  EXPECT_EQ(b.velocity_now(), 0);
}

namespace {
// The paddle's key tables: each case a sequence of events handed to a new
// paddle, and the velocity it must have after them.
struct Key {
  Uint8 type;
  SDLKey sym;
};
const Key right_down{SDL_KEYDOWN, SDLK_RIGHT};
const Key right_up{SDL_KEYUP, SDLK_RIGHT};
const Key left_down{SDL_KEYDOWN, SDLK_LEFT};
const Key left_up{SDL_KEYUP, SDLK_LEFT};
const Key focus_lost{SDL_ACTIVEEVENT, SDLK_UNKNOWN};
struct KeyCase {
  const char* what;
  std::vector<Key> keys;
  int want_velocity;
};

// Plays each case on a new paddle, which then steps once from 190.
void expect_velocities(const std::vector<KeyCase>& cases) {
  for (const KeyCase& c : cases) {
    SCOPED_TRACE(c.what);
    Board b;
    for (const Key& k : c.keys) {
      if (k.type == SDL_ACTIVEEVENT) {
        set_focus_lost();
      } else {
        set_event(k.type, k.sym);
      }
      b.on_event();
    }
    EXPECT_EQ(b.velocity_now(), c.want_velocity);
    b.step();
    EXPECT_EQ(b.bounds().x, 190 + c.want_velocity);
  }
}
}  // namespace

// Every press and release changes the velocity by 5 from what it was, in
// whatever order the keys come: the table holds the orders a player's two
// hands give, each of which a press or release that set the velocity would
// get wrong.
TEST(Board, ArrowKeyCombinationsAddUp) {
  expect_velocities({
      {"left held, then right pressed: stands", {left_down, right_down}, 0},
      {"right held, then left pressed: stands", {right_down, left_down}, 0},
      {"both held, left released: goes right", {left_down, right_down, left_up}, 5},
      {"both held, right released: goes left", {right_down, left_down, right_up}, -5},
      {"both pressed and released", {left_down, right_down, right_up, left_up}, 0},
      {"right tapped while left is held", {left_down, right_down, right_up}, -5},
      {"left tapped while right is held", {right_down, left_down, left_up}, 5},
      {"both held, both released in turn, pressed again",
       {right_down, left_down, right_up, left_up, left_down},
       -5},
  });
}

// What the paddle is handed need not pair up: a release whose press went to
// another window or came before the game's, a press seen twice. Whatever
// comes, it moves only while it holds an arrow, and a later press and
// release of that arrow leave it standing again.
TEST(Board, UnpairedKeysNeverLeaveItRunning) {
  expect_velocities({
      {"lone right release", {right_up}, 0},
      {"lone left release", {left_up}, 0},
      {"right released twice", {right_down, right_up, right_up}, 0},
      {"right pressed twice", {right_down, right_down}, 5},
      {"right pressed twice, released once", {right_down, right_down, right_up}, 0},
      {"left pressed twice, right held", {right_down, left_down, left_down}, 0},
      {"lone release, then a tap", {right_up, right_down, right_up}, 0},
      {"lone release, then held", {right_up, right_down}, 5},
      {"focus lost while right is held", {right_down, focus_lost}, 0},
      {"focus lost with both held, one released", {right_down, left_down, focus_lost, left_up}, 0},
      {"focus lost, back and released", {right_down, focus_lost, right_up}, 0},
      {"focus lost, then pressed anew", {left_down, focus_lost, left_down}, -5},
  });
}

// Only the keyboard's focus going away lets go of the arrows: the focus
// coming back, or the mouse or the window's visibility changing, does not.
TEST(Board, OnlyLosingTheKeyboardFocusLetsGo) {
  struct Case {
    Uint8 gain;
    Uint8 state;
    int want_velocity;
  };
  for (const Case& c :
       {Case{0, SDL_APPINPUTFOCUS, 0}, Case{0, SDL_APPINPUTFOCUS | SDL_APPACTIVE, 0},
        Case{1, SDL_APPINPUTFOCUS, 5}, Case{0, SDL_APPMOUSEFOCUS, 5}, Case{0, SDL_APPACTIVE, 5}}) {
    Board b;
    set_event(SDL_KEYDOWN, SDLK_RIGHT);
    b.on_event();
    set_event(SDL_ACTIVEEVENT);
    event.active.gain = c.gain;
    event.active.state = c.state;
    b.on_event();
    EXPECT_EQ(b.velocity_now(), c.want_velocity) << int(c.gain) << " " << int(c.state);
  }
}

TEST(Board, OtherEventsChangeNothing) {
  struct Case {
    Uint8 type;
    SDLKey key;
  };
  for (const Case& c :
       {Case{SDL_KEYDOWN, SDLK_SPACE}, Case{SDL_KEYUP, SDLK_UP}, Case{SDL_KEYDOWN, SDLK_DOWN},
        Case{SDL_QUIT, SDLK_UNKNOWN}, Case{SDL_MOUSEMOTION, SDLK_UNKNOWN},
        Case{SDL_MOUSEBUTTONDOWN, SDLK_UNKNOWN}, Case{SDL_ACTIVEEVENT, SDLK_UNKNOWN}}) {
    Board b(100, 5);
    set_event(c.type, c.key);
    b.on_event();
    EXPECT_EQ(b.velocity_now(), 5) << int(c.type) << " " << c.key;
  }
}

TEST(Ball, StartsRestingOnThePaddle) {
  Ball ball;
  EXPECT_EQ(ball.pos_x(), 240);
  EXPECT_EQ(ball.pos_y(), 570);
  EXPECT_EQ(ball.ball_radius(), 10);
  EXPECT_EQ(ball.ball_speed(), 0);
  EXPECT_EQ(ball.heading(), 0.0);
  EXPECT_TRUE(ball.is_waiting());
}

TEST(Ball, LaunchAngleOfEachRandomResult) {
  const double per_degree = 0.017453333333333335;
  struct Case {
    int random;
    int degrees;
  };
  for (const Case& c : {Case{0, 30}, Case{120, 30}, Case{119, 149}, Case{60, 90},
                        Case{RAND_MAX, RAND_MAX % 120 + 30}}) {
    EXPECT_EQ(launch_angle(c.random), c.degrees * per_degree) << c.random;
  }
  EXPECT_GT(launch_angle(60), 1.5708);  // a hair left of straight up
}

TEST(Ball, NonKeyPressEventsDoNotLaunch) {
  for (Uint8 type : {Uint8{SDL_KEYUP}, Uint8{SDL_QUIT}, Uint8{SDL_MOUSEBUTTONDOWN},
                     Uint8{SDL_ACTIVEEVENT}, Uint8{SDL_NOEVENT}}) {
    Ball ball;
    set_event(type, SDLK_SPACE);
    ball.on_event();
    EXPECT_TRUE(ball.is_waiting()) << int(type);
    EXPECT_EQ(ball.ball_speed(), 0);
    EXPECT_EQ(ball.heading(), 0.0);
  }
}

TEST(Ball, FirstKeyPressOfAnyKeyLaunchesWithTheNextRandomNumber) {
  for (SDLKey key : {SDLK_a, SDLK_LEFT, SDLK_SPACE}) {
    std::srand(1234);
    const int r = std::rand();
    std::srand(1234);
    Ball ball;
    set_event(SDL_KEYDOWN, key);
    ball.on_event();
    EXPECT_FALSE(ball.is_waiting());
    EXPECT_EQ(ball.ball_speed(), 10);
    EXPECT_EQ(ball.heading(), launch_angle(r));
    EXPECT_EQ(ball.pos_x(), 240);
    EXPECT_EQ(ball.pos_y(), 570);
  }
}

TEST(Ball, KeyPressAfterLaunchChangesNothing) {
  Ball ball;
  set_event(SDL_KEYDOWN, SDLK_a);
  ball.on_event();
  const double angle = ball.heading();
  for (int i = 0; i < 5; ++i) {
    set_event(SDL_KEYDOWN, SDLK_b);
    ball.on_event();
  }
  EXPECT_EQ(ball.heading(), angle);
  EXPECT_EQ(ball.ball_speed(), 10);
  EXPECT_FALSE(ball.is_waiting());
}
