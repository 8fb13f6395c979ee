// Where the ball, going on along its heading, would first touch one block
// within one frame's reach (speed + 0.1 pixels), and which way the touched
// surface faces there. The block is taken as its rectangle grown by the radius.
#pragma once

#include "objects/ball.h"
#include "objects/block.h"

struct ContactPoint {
  double x;  // the ball's centre at the touch
  double y;
  double normal;  // radians; PI / 2 for top and bottom faces, 0.0 for the sides
};

// What find_contact returns when nothing is touched: far from every point of
// the playfield, so that no distance test accepts it. Its normal is not read.
inline constexpr double kNoContactX = -480.0;
inline constexpr double kNoContactY = -640.0;

double distance(double x1, double y1, double x2, double y2);

// A face counts when the crossing lies on it, ends included; a face already
// touched and moved into gives distance 0; a face moved away from or run
// parallel to gives nothing. Ties go to the horizontal face, then the
// vertical face, then the corners in the order top-left, bottom-left,
// top-right, bottom-right.
ContactPoint find_contact(const Ball& ball, const Block& block);
