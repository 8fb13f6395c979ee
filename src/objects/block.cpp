/*
 * Lays out the paddle's rectangle, walls and brick grid, and draws single bricks.
 */
#include "objects/block.h"

#include "platform/video.h"

void Block::draw() const { blit_at(x, y, brick_image, screen, nullptr); }

void build_playfield(const Block& paddle, std::list<Block>& solid, std::list<Block>& fragile) {
  Block temp{};
  // The paddle must come first: update_frame overwrites solid.front() with its new bounds.
  solid.push_back(paddle);
  temp = {0, 0, 0, kScreenHeight};
  solid.push_back(temp);
  temp = {0, 0, kScreenWidth, 0};
  solid.push_back(temp);
  temp = {kScreenWidth, 0, 0, kScreenHeight};
  solid.push_back(temp);

  for (int i = 0; i < kBrickRows; ++i) {
    for (int j = 0; j < kBrickColumns; ++j) {
      // The last brick, i = 2 and j = 3, lands at (320, 180).
      temp = {kBrickGridLeft + kBrickWidth * j, kBrickGridTop + kBrickHeight * i, kBrickWidth,
              kBrickHeight};
      fragile.push_back(temp);
      temp.draw();
    }
  }
}
