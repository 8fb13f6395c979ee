#include <gtest/gtest.h>

#include <climits>
#include <iterator>
#include <list>

#include "objects/ball.h"
#include "objects/block.h"
#include "objects/board.h"
#include "playfield.h"

namespace {
double degrees(int k) { return k * (PI / 180.0); }

using kelvora_test::Playfield;
}  // namespace

TEST(BallStep, OneFrame) {
  struct Case {
    const char* what;
    int x;
    int y;
    double angle;
    int want_x;
    int want_y;
    double want_angle;
    size_t want_bricks;
  };
  const double a30 = degrees(30);
  const double a90 = degrees(90);
  const Case cases[] = {
      {"free flight, each axis truncated", 240, 300, a30, 248, 295, a30, 12},
      {"straight up climbs 9 pixels", 240, 570, a90, 240, 561, a90, 12},
      {"right wall", 465, 300, a30, 467, 295, -PI - a30, 12},
      {"already touching the right wall", 470, 300, a30, 462, 295, -PI - a30, 12},
      {"brick from below", 200, 235, a90, 199, 234, -a90, 11},
      {"shared edge of two bricks", 240, 235, 1.5, 240, 234, -1.5, 11},
      {"contact just out of reach", 240, 20, a90, 240, 11, a90, 12},
      // The left wall lies exactly the frame's path away: it is bounced off
      // in this frame, not passed by, and the path is used up there.
      {"contact at exactly the path left", 20, 300, PI, 10, 300, -PI - PI, 12},
      {"paddle", 240, 565, degrees(-30), 248, 570, a30, 12},
      {"below the window", 240, 700, degrees(-90), 240, 709, degrees(-90), 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playfield field;
    Ball ball = Ball::in_flight(c.x, c.y, c.angle);
    ball.step(field.solid, field.fragile);
    EXPECT_EQ(ball.pos_x(), c.want_x);
    EXPECT_EQ(ball.pos_y(), c.want_y);
    EXPECT_EQ(ball.heading(), c.want_angle);
    EXPECT_EQ(field.fragile.size(), c.want_bricks);
    EXPECT_EQ(ball.ball_speed(), 10);
    EXPECT_EQ(field.solid.size(), 4u);
  }
}

TEST(BallStep, BrickFromBelowErasesOnlyThatBrick) {
  Playfield field;
  Ball ball = Ball::in_flight(200, 235, degrees(90));
  ball.step(field.solid, field.fragile);
  EXPECT_FALSE(field.has_brick(160, 180));
  EXPECT_EQ(field.fragile.size(), 11u);
  // The others keep their order.
  EXPECT_EQ(field.fragile.front().x, 80);
  EXPECT_EQ(std::next(field.fragile.begin(), 9)->x, 240);
  EXPECT_EQ(std::next(field.fragile.begin(), 9)->y, 180);
}

TEST(BallStep, SharedEdgeBreaksTheEarlierBrick) {
  struct Case {
    int x;
    int broken_x;
    int kept_x;
  };
  for (const Case& c : {Case{240, 160, 240}, Case{160, 80, 160}}) {
    Playfield field;
    Ball ball = Ball::in_flight(c.x, 235, 1.5);
    ball.step(field.solid, field.fragile);
    EXPECT_FALSE(field.has_brick(c.broken_x, 180)) << c.x;
    EXPECT_TRUE(field.has_brick(c.kept_x, 180)) << c.x;
    EXPECT_EQ(field.fragile.size(), 11u);
  }
}

TEST(BallStep, ContactJustOutOfReachBouncesNextFrame) {
  Playfield field;
  Ball ball = Ball::in_flight(240, 20, degrees(90));
  ball.step(field.solid, field.fragile);
  EXPECT_EQ(ball.pos_x(), 240);
  EXPECT_EQ(ball.pos_y(), 11);
  ball.step(field.solid, field.fragile);
  EXPECT_EQ(ball.pos_x(), 239);
  EXPECT_EQ(ball.pos_y(), 18);
  EXPECT_EQ(ball.heading(), -degrees(90));
}

TEST(BallStep, CornerOfTheFirstBrick) {
  Playfield field;
  Ball ball = Ball::in_flight(70, 85, -PI / 4);
  ball.step(field.solid, field.fragile);
  EXPECT_EQ(ball.pos_x(), 75);
  EXPECT_EQ(ball.pos_y(), 89);
  EXPECT_NEAR(ball.heading(), 1.63, 0.01);
  EXPECT_FALSE(field.has_brick(80, 100));
  EXPECT_EQ(field.fragile.size(), 11u);
}

TEST(BallStep, EmptyFragileSearchesOnlySolid) {
  Playfield field;
  field.fragile.clear();
  Ball ball = Ball::in_flight(465, 300, degrees(30));
  ball.step(field.solid, field.fragile);
  EXPECT_EQ(ball.pos_x(), 467);
  EXPECT_EQ(ball.pos_y(), 295);
  EXPECT_TRUE(field.fragile.empty());
  Ball free = Ball::in_flight(240, 200, degrees(90));  // where bricks were
  free.step(field.solid, field.fragile);
  EXPECT_EQ(free.pos_y(), 191);
}

TEST(BallStep, WaitingBallStaysPut) {
  Playfield field;
  Ball ball;
  ball.step(field.solid, field.fragile);
  EXPECT_EQ(ball.pos_x(), 240);
  EXPECT_EQ(ball.pos_y(), 570);
  EXPECT_TRUE(ball.is_waiting());
}

// The paddle 20 pixels from a wall, the ball between them on the midline:
// every pass bounces at distance 0. The frame must still end, and the ball
// stays caught where it is, inside the window.
TEST(BallStep, BallCaughtBetweenPaddleAndWallEndsTheFrame) {
  struct Case {
    int paddle_x;
    int ball_x;
    double angle;
  };
  for (const Case& c : {Case{20, 10, PI}, Case{20, 10, 0.0}, Case{360, 470, 0.0},
                        Case{360, 470, PI}, Case{20, 10, PI + 0.3}}) {
    for (int y : {580, 590, 600}) {
      Playfield field(c.paddle_x);
      Ball ball = Ball::in_flight(c.ball_x, y, c.angle);
      for (int frame = 0; frame < 3; ++frame) {
        ball.step(field.solid, field.fragile);
      }
      EXPECT_EQ(ball.pos_x(), c.ball_x) << c.paddle_x << " " << y;
      EXPECT_GE(ball.pos_y(), 570);
      EXPECT_LE(ball.pos_y(), 610);
    }
  }
}

TEST(BallStep, LostBallNeverOverflows) {
  Playfield field;
  // Down to the last pixels before the int range ends: a ball that went on
  // there would wrap round to the top of the range.
  for (int start : {1 << 30, (1 << 30) - 5, (1 << 30) - 9, INT_MAX - 25, INT_MAX - 9, INT_MAX}) {
    Ball ball = Ball::in_flight(240, start, degrees(-90));
    int last = ball.pos_y();
    for (int frame = 0; frame < 100; ++frame) {
      ball.step(field.solid, field.fragile);
      ASSERT_GE(ball.pos_y(), last) << start;  // still below, never wrapped
      last = ball.pos_y();
    }
  }
  // Sideways too: a lost ball drifting left below the window.
  Ball ball = Ball::in_flight(-(1 << 30) + 5, 1000, PI);
  for (int frame = 0; frame < 100; ++frame) {
    ball.step(field.solid, field.fragile);
    ASSERT_LE(ball.pos_x(), 0);
  }
  // And right, to the end of the int range.
  for (int start : {INT_MAX - 25, INT_MAX}) {
    Ball right = Ball::in_flight(start, 1000, 0.0);
    int last = right.pos_x();
    for (int frame = 0; frame < 100; ++frame) {
      right.step(field.solid, field.fragile);
      ASSERT_GE(right.pos_x(), last) << start;
      last = right.pos_x();
    }
  }
}

// Solid is searched before fragile, and a brick goes only when its own
// contact is the one bounced off. Here a brick stands half behind the left
// wall (the playfield never puts one so near a wall): the wall is met first,
// or at the same distance, and the brick must stay.
TEST(BallStep, WallBeforeABrickBehindIt) {
  struct Case {
    const char* what;
    Block brick;
  };
  const Case cases[] = {
      // Its right face, grown by the radius, lies on the wall's line.
      {"level with the wall", {-40, 300, 40, 40}},
      // Its grown face lies 5 pixels behind the wall's, within the reach.
      {"behind the wall", {-45, 300, 40, 40}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Playfield field;
    field.fragile = {c.brick};
    Ball ball = Ball::in_flight(15, 320, PI);
    ball.step(field.solid, field.fragile);
    EXPECT_EQ(field.fragile.size(), 1u);
    EXPECT_EQ(ball.heading(), -PI - PI);  // reflected once, off the wall's face
    EXPECT_EQ(ball.pos_y(), 320);
    EXPECT_GT(ball.pos_x(), 10);
  }
}
