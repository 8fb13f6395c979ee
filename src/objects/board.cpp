#include "objects/board.h"

#include "platform/video.h"

static_assert((kScreenWidth - kBoardWidth) / 2 == 190, "the paddle starts centred");

void Board::on_event() {
  // The velocity is changed, never set: both arrows held cancel out, and
  // releasing one of them leaves the other's direction. Each arrow counts
  // once, so a release whose press went to another window, or a press seen
  // twice, cannot leave the paddle running with no key held.
  if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP) {
    const bool down = event.type == SDL_KEYDOWN;
    if (event.key.keysym.sym == SDLK_RIGHT) {
      hold(right_held, down, +1);
    } else if (event.key.keysym.sym == SDLK_LEFT) {
      hold(left_held, down, -1);
    }
  } else if (event.type == SDL_ACTIVEEVENT && event.active.gain == 0 &&
             (event.active.state & SDL_APPINPUTFOCUS) != 0) {
    // The releases of keys held now go to another window.
    hold(right_held, false, +1);
    hold(left_held, false, -1);
  }
}

void Board::hold(bool& held, bool down, int direction) {
  if (held == down) {
    return;
  }
  held = down;
  velocity += (down ? direction : -direction) * kBoardSpeed;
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
