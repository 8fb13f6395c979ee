// Ball: the one ball. It rests on the paddle until the first key press, then
// covers `speed` pixels of path every frame along a heading that only bounces
// change. Its centre is always a whole pixel.
#pragma once

#include <list>

#include "objects/block.h"

// The game's pi, to four decimals. Launches, face normals and bounces all use
// this value, so the ball's path depends on it exactly.
inline constexpr double PI = 3.1416;

inline constexpr int kBallRadius = 10;
inline constexpr int kBallSpeed = 10;   // pixels of path per frame in flight
inline constexpr int kBallRestX = 240;  // above the paddle's centre at start
inline constexpr int kLaunchDegreesMin = 30;
inline constexpr int kLaunchDegreesSpan = 120;  // launch headings 30 to 149 degrees

// The heading a launch gives for one result of rand(): a whole number of
// degrees from 30 to 149, converted with PI / 180.
double launch_angle(int random);

class Ball {
 public:
  Ball();  // resting on the paddle, waiting for the launch

  // A launched ball at (x, y) with the given heading, for tools and tests.
  static Ball in_flight(int x, int y, double angle);

  void on_event();  // reads the global event: the first key press launches
  bool is_waiting() const { return waiting; }
  void draw() const;
  // Moves the ball through one frame, bouncing off whatever it touches first,
  // as often as its path allows, and erasing each brick it bounces off.
  void step(const std::list<Block>& solid, std::list<Block>& fragile);

  int pos_x() const { return x; }
  int pos_y() const { return y; }
  int ball_radius() const { return radius; }
  int ball_speed() const { return speed; }
  double heading() const { return angle; }

 private:
  int x;
  int y;
  int radius;
  int speed;
  double angle;
  bool waiting;
};
