#include "physics/contact.h"

#include <array>
#include <cmath>
#include <optional>

double distance(double x1, double y1, double x2, double y2) {
  return std::sqrt((x1 - x2) * (x1 - x2) + (y1 - y2) * (y1 - y2));
}

namespace {
// Truncation toward zero, or nothing when v is not an int: a heading nearly
// parallel to a face crosses its line very far away, which is off the face.
std::optional<int> truncated(double v) {
  if (v > -2147483649.0 && v < 2147483648.0) {
    return static_cast<int>(v);
  }
  return std::nullopt;
}
}  // namespace

ContactPoint find_contact(const Ball& ball, const Block& block) {
  // The evaluation order of every expression here is part of the game: the
  // same launch must give the same path on every machine.
  const int bx = ball.pos_x();
  const int by = ball.pos_y();
  const int r = ball.ball_radius();
  const double a = ball.heading();
  const double sin_a = std::sin(a);
  const double cos_a = std::cos(a);
  const int X = block.x;
  const int Y = block.y;
  const int W = block.w;
  const int H = block.h;

  ContactPoint cross_point{kNoContactX, kNoContactY, 0.0};
  double best = static_cast<double>(ball.ball_speed()) + 0.1;

  // Top or bottom face: at most one of them faces the ball.
  std::optional<int> face_y;
  if (by <= Y - r && sin_a < 0) {
    face_y = Y - r;
  } else if (by >= Y + H + r && sin_a > 0) {
    face_y = Y + H + r;
  }
  if (face_y) {
    const int cY = *face_y;
    const std::optional<int> cX = truncated(bx + static_cast<double>(by - cY) * cos_a / sin_a);
    if (cX && X <= *cX && *cX <= X + W) {
      const double d = distance(*cX, cY, bx, by);
      if (d < best) {
        best = d;
        cross_point = {static_cast<double>(*cX), static_cast<double>(cY), PI / 2.0};
      }
    }
  }

  // Left or right face.
  std::optional<int> face_x;
  if (bx <= X - r && cos_a > 0) {
    face_x = X - r;
  } else if (bx >= X + W + r && cos_a < 0) {
    face_x = X + W + r;
  }
  if (face_x) {
    const int cX = *face_x;
    const std::optional<int> cY = truncated(by - static_cast<double>(cX - bx) * sin_a / cos_a);
    if (cY && Y <= *cY && *cY <= Y + H) {
      const double d = distance(cX, *cY, bx, by);
      if (d < best) {
        best = d;
        cross_point = {static_cast<double>(cX), static_cast<double>(*cY), 0.0};
      }
    }
  }

  // Corners: where the centre comes to exactly one radius from the point.
  const std::array<Block, 4> corner{{
      {X, Y, 0, 0},
      {X, Y + H, 0, 0},
      {X + W, Y, 0, 0},
      {X + W, Y + H, 0, 0},
  }};
  for (const Block& q : corner) {
    const double dq = distance(bx, by, q.x, q.y);
    const double theta = std::atan2(static_cast<double>(by - q.y), static_cast<double>(q.x - bx));
    const double off = a - theta;
    const double sin_off = std::sin(off);
    const double D = static_cast<double>(r * r) - sin_off * (sin_off * (dq * dq));
    if (D < 0) {
      continue;  // the heading passes the corner at more than one radius
    }
    const double t = std::cos(off) * dq - std::sqrt(D);
    if (t < best && t >= 0) {
      best = t;
      const double touch_x = bx + cos_a * t;
      const double touch_y = by - sin_a * t;
      cross_point = {touch_x, touch_y, std::atan2(q.y - touch_y, touch_x - q.x)};
    }
  }

  return cross_point;
}
