/*
 * Sets the ball up at rest or in flight, launches it on a key press and draws it; Ball::step moves
 * it.
 */
#include "objects/ball.h"

#include <cstdlib>

#include "objects/board.h"
#include "platform/video.h"

double launch_angle(int random) {
  const double per_degree = PI / 180.0;
  // A random of 0 gives 30 degrees, 119 gives 149, and 120 wraps to 30 again.
  const int degrees = random % kLaunchDegreesSpan + kLaunchDegreesMin;
  return static_cast<double>(degrees) * per_degree;
}

Ball::Ball() {
  radius = kBallRadius;
  x = kBallRestX;
  y = kBoardTop - radius;  // lowest point on the paddle's top edge
  speed = 0;
  angle = 0.0;
  waiting = true;
}

Ball Ball::in_flight(int x, int y, double angle) {
  Ball ball;
  ball.x = x;
  ball.y = y;
  ball.speed = kBallSpeed;
  ball.angle = angle;
  ball.waiting = false;
  return ball;
}

void Ball::on_event() {
  if (!waiting || event.type != SDL_KEYDOWN) {
    return;
  }
  speed = kBallSpeed;
  angle = launch_angle(std::rand());
  waiting = false;
}

// x and y are the centre, so the picture's corner lies one radius up and left.
void Ball::draw() const { blit_at(x - radius, y - radius, ball_image, screen, nullptr); }
