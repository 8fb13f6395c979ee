#include "objects/board.h"

#include "platform/video.h"

static_assert((kScreenWidth - kBoardWidth) / 2 == 190, "the paddle starts centred");

void Board::on_event() {
  // Changed, never set: both arrows held cancel out, and releasing one of
  // them leaves the other's direction.
  if (event.type == SDL_KEYDOWN) {
    if (event.key.keysym.sym == SDLK_RIGHT) {
      velocity += kBoardSpeed;
    } else if (event.key.keysym.sym == SDLK_LEFT) {
      velocity -= kBoardSpeed;
    }
  } else if (event.type == SDL_KEYUP) {
    if (event.key.keysym.sym == SDLK_RIGHT) {
      velocity -= kBoardSpeed;
    } else if (event.key.keysym.sym == SDLK_LEFT) {
      velocity += kBoardSpeed;
    }
  }
}

void Board::step() {
  x += velocity;
  if (x < 0 || x + w > kScreenWidth) {
    x -= velocity;
  }
}

void Board::draw() const {
  SDL_Rect clip;
  clip.x = 0;
  clip.y = 0;
  clip.w = static_cast<Uint16>(w);
  clip.h = static_cast<Uint16>(h);
  blit_at(x, y, board_image, screen, &clip);
}

Block Board::bounds() const {
  Block pos{x, y, w, h};
  return pos;
}
