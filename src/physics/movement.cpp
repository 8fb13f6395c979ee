// The ball's movement through one frame: Ball::step.
#include <cmath>

#include "objects/ball.h"
#include "physics/contact.h"

namespace {
// A frame whose every pass bounces at distance 0 never uses up its path: the
// ball caught between the paddle's side and a wall 20 pixels from it turns
// from one face to the other for ever. After this many passes the frame ends
// with the ball where its last bounce put it.
constexpr int kMaxPassesPerFrame = 16;

// The ball never goes beyond this far from the origin, so that a ball lost
// below the window, flying on for weeks, cannot overflow its position or
// the int arithmetic of the contact computation. A free move that would
// cross it is not made; the ball stays there.
constexpr int kPositionLimit = 1 << 30;

int moved(int from, int by) {
  const long long to = static_cast<long long>(from) + by;
  return to > kPositionLimit || to < -kPositionLimit ? from : static_cast<int>(to);
}
}  // namespace

void Ball::step(const std::list<Block>& solid, std::list<Block>& fragile) {
  double remaining = static_cast<double>(speed);
  int passes = 0;
  do {
    ContactPoint collision_point{kNoContactX, kNoContactY, 0.0};
    double nearest = remaining + 0.1;

    // Every block is judged from where the ball stands at the start of the
    // pass; ties go to the block met first, solid before fragile. True when
    // the block's contact is the nearest so far.
    const auto nearer = [&](const Block& block) {
      const ContactPoint cross_point = find_contact(*this, block);
      const double d = distance(x, y, cross_point.x, cross_point.y);
      if (d < nearest) {
        collision_point = cross_point;
        nearest = d;
        return true;
      }
      return false;
    };
    for (const Block& block : solid) {
      nearer(block);
    }
    auto p = fragile.end();
    for (auto iter = fragile.begin(); iter != fragile.end(); ++iter) {
      if (nearer(*iter)) {
        p = iter;
      }
    }

    if (remaining < nearest) {
      // Each axis is truncated by itself; what truncation loses is lost.
      x = moved(x, static_cast<int>(std::cos(angle) * remaining));
      y = moved(y, -static_cast<int>(std::sin(angle) * remaining));
      remaining = 0;
    } else {
      x = static_cast<int>(collision_point.x);
      y = static_cast<int>(collision_point.y);
      angle = 2.0 * collision_point.normal - PI - angle;
      remaining = remaining - nearest;
      if (p != fragile.end()) {
        fragile.erase(p);
      }
    }
    ++passes;
  } while (remaining > 0 && passes < kMaxPassesPerFrame);
}
