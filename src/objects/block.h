// Block: the one rectangle record of the playfield, shared by the walls, the
// paddle's rectangle and the bricks. It spans x to x + w and y to y + h; a
// width or height of 0 is a line, as the walls are.
#pragma once

#include <list>

struct Block {
  int x;
  int y;
  int w;
  int h;

  void draw() const;  // the brick picture at (x, y); w and h play no part
};

inline constexpr int kBrickWidth = 80;
inline constexpr int kBrickHeight = 40;
inline constexpr int kBrickRows = 3;
inline constexpr int kBrickColumns = 4;
inline constexpr int kBrickGridLeft = 80;
inline constexpr int kBrickGridTop = 100;

// Fills the empty lists for a new game: solid gets the paddle's rectangle,
// then the left, top and right walls (there is no bottom wall); fragile gets
// the bricks row by row from the top, each drawn as it is appended.
void build_playfield(const Block& paddle, std::list<Block>& solid, std::list<Block>& fragile);
