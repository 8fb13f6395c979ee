// The two block lists as main lays them out at start, around a paddle
// placed anywhere on its row.
#pragma once

#include <list>

#include "objects/block.h"
#include "objects/board.h"

namespace kelvora_test {

struct Playfield {
  std::list<Block> solid;    // the paddle, then the left, top and right walls
  std::list<Block> fragile;  // the twelve bricks, in drawing order
  explicit Playfield(int paddle_x = (kScreenWidth - kBoardWidth) / 2) {
    build_playfield(Board(paddle_x, 0).bounds(), solid, fragile);
  }
  bool has_brick(int x, int y) const {
    for (const Block& b : fragile) {
      if (b.x == x && b.y == y) {
        return true;
      }
    }
    return false;
  }
};

}  // namespace kelvora_test
