// Replays a game that the real game drew, through the game's own paddle
// rectangle, ball and lists: given what each frame showed (where the paddle
// stood, where the ball was, which bricks were left), it finds the launch
// heading that gives that game, and fails unless every frame the game drew
// is the frame the library computes for the paddle drawn in it.
//
//   replay < frames
//
// One line of input per frame after the opening picture:
//   PADDLE_X BALL_X BALL_Y BRICKS X1 Y1 X2 Y2 ...
// with the ball's centre and the bricks' top-left corners in drawing order.
// Prints "launch K1 ... Kn", the launches in degrees that give every frame
// (early in a game several neighbouring ones do), or, when none does, the
// first frame that the nearest launch gets wrong, and exits 1.
#include <iostream>
#include <list>
#include <sstream>
#include <string>
#include <vector>

#include "app/game_loop.h"
#include "objects/ball.h"
#include "objects/block.h"
#include "objects/board.h"
#include "playfield.h"

using kelvora_test::Playfield;

namespace {
struct Frame {
  int paddle_x = 0;
  int ball_x = 0;
  int ball_y = 0;
  std::vector<std::pair<int, int>> bricks;
};

std::string describe(int ball_x, int ball_y, size_t bricks) {
  std::ostringstream out;
  out << "ball (" << ball_x << ", " << ball_y << "), " << bricks << " bricks";
  return out.str();
}

bool same_bricks(const std::list<Block>& fragile, const Frame& f) {
  if (fragile.size() != f.bricks.size()) {
    return false;
  }
  auto drawn = f.bricks.begin();
  for (const Block& b : fragile) {
    if (b.x != drawn->first || b.y != drawn->second) {
      return false;
    }
    ++drawn;
  }
  return true;
}

// How many frames from the first the launch of `degrees` reproduces.
size_t frames_matched(int degrees, const std::vector<Frame>& frames, std::string* mismatch) {
  Playfield field;
  Ball ball;
  Ball perl =
      Ball::in_flight(ball.pos_x(), ball.pos_y(), launch_angle(degrees - kLaunchDegreesMin));
  for (size_t i = 0; i < frames.size(); ++i) {
    const Frame& f = frames[i];
    // The paddle where the frame drew it, then the frame's update.
    Board player(f.paddle_x, 0);
    update_frame(player, perl, field.solid, field.fragile);
    if (perl.pos_x() != f.ball_x || perl.pos_y() != f.ball_y || !same_bricks(field.fragile, f)) {
      if (mismatch != nullptr) {
        std::ostringstream out;
        out << "frame " << i + 1 << " (paddle at " << f.paddle_x << "): drawn "
            << describe(f.ball_x, f.ball_y, f.bricks.size()) << ", computed "
            << describe(perl.pos_x(), perl.pos_y(), field.fragile.size());
        *mismatch = out.str();
      }
      return i;
    }
  }
  return frames.size();
}
}  // namespace

int main() {
  std::vector<Frame> frames;
  std::string line;
  while (std::getline(std::cin, line)) {
    std::istringstream in(line);
    Frame f;
    size_t count = 0;
    if (!(in >> f.paddle_x >> f.ball_x >> f.ball_y >> count)) {
      continue;
    }
    for (size_t i = 0; i < count; ++i) {
      int x = 0;
      int y = 0;
      in >> x >> y;
      f.bricks.emplace_back(x, y);
    }
    frames.push_back(f);
  }
  if (frames.empty()) {
    std::cout << "no frames\n";
    return 1;
  }
  std::vector<int> launches;
  int best = kLaunchDegreesMin;
  size_t best_matched = 0;
  for (int k = kLaunchDegreesMin; k < kLaunchDegreesMin + kLaunchDegreesSpan; ++k) {
    const size_t matched = frames_matched(k, frames, nullptr);
    if (matched == frames.size()) {
      launches.push_back(k);
    } else if (matched > best_matched) {
      best = k;
      best_matched = matched;
    }
  }
  if (!launches.empty()) {
    std::cout << "launch";
    for (int k : launches) {
      std::cout << " " << k;
    }
    std::cout << "\n";
    return 0;
  }
  std::string mismatch;
  frames_matched(best, frames, &mismatch);
  std::cout << "no launch gives the game that was drawn; the nearest, " << best
            << " degrees, matches " << best_matched << " of " << frames.size() << " frames; "
            << mismatch << "\n";
  return 1;
}
