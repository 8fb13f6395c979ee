/*
 * Checks the geometry that tells where a moving ball first touches a rectangle. Tests build a ball
 * in flight from a position and a heading, pass it with a block to find_contact, and compare the
 * returned centre and normal angle. Screen y grows downward while angles grow counter-clockwise,
 * so a positive heading climbs. Flat faces, corners and misses are covered separately, since faces
 * give whole-pixel results and corners do not.
 */
#include "physics/contact.h"

#include <gtest/gtest.h>

#include <cmath>

#include "objects/ball.h"
#include "objects/block.h"

namespace {
constexpr Block kLeftWall{0, 0, 0, 640};
constexpr Block kTopWall{0, 0, 480, 0};
constexpr Block kRightWall{480, 0, 0, 640};
constexpr Block kFirstBrick{80, 100, 80, 40};

// A miss is reported through both sentinel coordinates together; the normal is not looked at.
bool no_contact(const ContactPoint& c) { return c.x == kNoContactX && c.y == kNoContactY; }
}  // namespace

TEST(Distance, IsEuclidean) {
  EXPECT_EQ(distance(0, 0, 3, 4), 5.0);
  EXPECT_EQ(distance(3, 4, 0, 0), 5.0);
  EXPECT_EQ(distance(-1.5, 2, -1.5, 2), 0.0);
  EXPECT_DOUBLE_EQ(distance(248, 570, 240, 565), std::sqrt(89.0));
}

// Contacts whose coordinates are exact: faces give integral crossings.
TEST(FindContact, FaceContacts) {
  struct Case {
    const char* what;
    int x;
    int y;
    double angle;
    Block block;
    double want_x;
    double want_y;
    // For a face this gives only the axis, not the side: both side walls expect 0, and a brick's
    // top and bottom both expect PI / 2.
    double want_normal;
  };
  // The face is met one radius early. For the right wall, 480 - 10 = 470 is 5 pixels from 465; the
  // climb is 5 * tan(30 degrees) = 2.89, and 297.11 truncates to 297.
  const Case cases[] = {
      {"right wall, zero width", 465, 300, PI / 6, kRightWall, 470.0, 297.0, 0.0},
      {"left wall, zero width", 15, 300, 5 * PI / 6, kLeftWall, 10.0, 297.0, 0.0},
      // PI / 2 is a hair left of straight up: the crossing truncates to 239.
      {"top wall, zero height", 240, 20, PI / 2, kTopWall, 239.0, 10.0, PI / 2.0},
      {"already touching, moving in", 120, 90, -PI / 3, kFirstBrick, 120.0, 90.0, PI / 2.0},
      {"angle 0.0: no horizontal face", 60, 120, 0.0, kFirstBrick, 70.0, 120.0, 0.0},
      {"bottom face from below", 200, 235, 90 * (PI / 180.0), Block{160, 180, 80, 40}, 199.0, 230.0,
       PI / 2.0},
      {"face ends are included", 60, 140, 0.0, kFirstBrick, 70.0, 140.0, 0.0},
      {"contact at exactly the speed", 20, 300, PI, kLeftWall, 10.0, 300.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ContactPoint got = find_contact(Ball::in_flight(c.x, c.y, c.angle), c.block);
    EXPECT_EQ(got.x, c.want_x);
    EXPECT_EQ(got.y, c.want_y);
    EXPECT_EQ(got.normal, c.want_normal);
  }
}

TEST(FindContact, NoContact) {
  struct Case {
    const char* what;
    int x;
    int y;
    double angle;
    Block block;
  };
  // Reach is the limit in several rows: from x = 21 the left wall's contact line at x = 10 is 11
  // pixels away, past 10.1.
  const Case cases[] = {
      {"top wall just out of reach", 240, 21, PI / 2, kTopWall},
      {"touching a face but moving away", 120, 90, PI / 3, kFirstBrick},
      {"moving parallel to the wall", 15, 300, PI / 2, kLeftWall},
      {"centre on a corner point", 80, 100, -PI / 4, kFirstBrick},
      {"centre inside the grown rectangle", 120, 95, -PI / 2, kFirstBrick},
      {"contact beyond speed + 0.1", 21, 300, PI, kLeftWall},
      {"far below the window", 240, 700, -90 * (PI / 180.0), kLeftWall},
      // Nearly parallel to the top wall: the crossing lies far beyond the
      // range of an int, which counts as off the face.
      {"crossing outside int range", 240, 20, 1e-12, kTopWall},
      {"crossing outside int range, vertical", 465, 300, std::acos(0.0) - 1e-13, kRightWall},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_TRUE(no_contact(find_contact(Ball::in_flight(c.x, c.y, c.angle), c.block)));
  }
}

// Neither grown face is met within its ends: the path crosses y = 90 at x = 75, left of the
// brick's 80. The corner (80, 100) decides, and its result stays fractional, hence the tolerances.
TEST(FindContact, CornerOfABrick) {
  const Ball ball = Ball::in_flight(70, 85, -PI / 4);
  const ContactPoint got = find_contact(ball, kFirstBrick);
  EXPECT_NEAR(got.x, 75.9, 0.05);
  EXPECT_NEAR(got.y, 90.9, 0.05);
  EXPECT_NEAR(got.normal, 1.99, 0.01);
  // One radius from the corner, about 8.3 along the heading.
  EXPECT_NEAR(distance(got.x, got.y, 80, 100), 10.0, 1e-9);
  EXPECT_NEAR(distance(got.x, got.y, 70, 85), 8.32, 0.01);
}

TEST(FindContact, ZeroSizeBlockCornersCoincide) {
  // A single point: all four corners coincide and the first one is kept.
  const Block point{100, 100, 0, 0};
  // The centre starts 15 below the point and stops one radius short of it, at y = 110.
  const ContactPoint got = find_contact(Ball::in_flight(100, 115, PI / 2), point);
  EXPECT_NEAR(got.y, 110.0, 1e-3);
  EXPECT_NEAR(got.normal, -PI / 2, 1e-3);  // from the point down to the centre
}

// Exact equality is intended: identical input must give bit-identical output, with nothing carried
// over between calls.
TEST(FindContact, ResultIsTheSameEveryCall) {
  const Ball ball = Ball::in_flight(70, 85, -PI / 4);
  const ContactPoint a = find_contact(ball, kFirstBrick);
  const ContactPoint b = find_contact(ball, kFirstBrick);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.normal, b.normal);
}
