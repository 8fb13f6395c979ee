// Board: the paddle. It moves sideways by its velocity once a frame and
// never leaves the window. It moves while an arrow key is held and only
// then: each arrow it sees go down adds 5 in its direction, the same arrow
// going up takes it away again.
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
  // A paddle placed elsewhere on its row, for tools and tests; no arrow is
  // held, whatever the velocity.
  Board(int x, int velocity) : x(x), velocity(velocity) {}

  // Reads the global event. An arrow's press adds its 5 and its release
  // takes them back; a release of an arrow not held, or a second press of
  // one that is, changes nothing. Losing the keyboard focus lets go of both.
  void on_event();
  void step();  // a move that would cross an edge is undone whole
  void draw() const;
  Block bounds() const;

  int velocity_now() const { return velocity; }

 private:
  void hold(bool& held, bool down, int direction);

  int x = (kScreenWidth - kBoardWidth) / 2;
  int y = kBoardTop;
  int w = kBoardWidth;
  int h = kBoardHeight;
  int velocity = 0;
  bool right_held = false;
  bool left_held = false;
};
