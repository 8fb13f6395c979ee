// Board: the paddle. It moves sideways by its velocity once a frame and
// never leaves the window; the arrow keys change the velocity by 5.
#pragma once

#include "objects/block.h"
#include "platform/video.h"

inline constexpr int kBoardWidth = 100;
inline constexpr int kBoardHeight = 20;
inline constexpr int kBoardTop = 580;
inline constexpr int kBoardSpeed = 5;  // velocity change of one arrow key event

class Board {
 public:
  Board() = default;  // centred at the bottom, at rest
  // A paddle placed elsewhere on its row, for tools and tests.
  Board(int x, int velocity) : x(x), velocity(velocity) {}

  void on_event();  // reads the global event: arrow presses and releases add to the velocity
  void step();      // a move that would cross an edge is undone whole
  void draw() const;
  Block bounds() const;

  int velocity_now() const { return velocity; }

 private:
  int x = (kScreenWidth - kBoardWidth) / 2;
  int y = kBoardTop;
  int w = kBoardWidth;
  int h = kBoardHeight;
  int velocity = 0;
};
