// Kelvora: a ball, a paddle and twelve bricks. main is the whole control
// flow: start-up, then one pass of the loop per frame until the window is
// closed. The exit status names what failed (app/exit_status.h).
#include <SDL.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <list>
#include <string>

#include "app/exit_status.h"
#include "app/game_loop.h"
#include "objects/ball.h"
#include "objects/block.h"
#include "objects/board.h"
#include "platform/frame_timer.h"
#include "platform/video.h"

int main(int /*argc*/, char* /*argv*/[]) {
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  bool quit = false;

  if (!open_window()) {
    return kNoWindow;
  }
  if (!load_assets()) {
    return kNoPicture;
  }

  // The opening picture: background, paddle, ball, then the bricks.
  blit_at(0, 0, background, screen, nullptr);
  Board player;
  player.draw();
  Ball perl;
  perl.draw();
  std::list<Block> solid;
  std::list<Block> fragile;
  build_playfield(player.bounds(), solid, fragile);
  if (SDL_Flip(screen) == -1) {
    return kNoFrame;
  }

  FrameTimer fps;
  FrameTimer average_fps;
  average_fps.start();
  std::int32_t frame_count = 0;

  while (!quit) {
    fps.start();

    // Events. The first pass waits here until the launch or a quit request.
    handle_events(perl, player, quit);

    // Update: the paddle, then the ball off the paddle where it now stands.
    update_frame(player, perl, solid, fragile);

    // Draw: the bricks go over the ball.
    blit_at(0, 0, background, screen, nullptr);
    player.draw();
    perl.draw();
    for (auto iter = fragile.begin(); iter != fragile.end(); ++iter) {
      iter->draw();
    }
    if (SDL_Flip(screen) == -1) {
      return kNoFrame;
    }
    ++frame_count;

    // Pace.
    const Uint32 delay = pacing_delay(fps.elapsed());
    if (delay > 0) {
      SDL_Delay(delay);
    }
    if (average_fps.elapsed() >= kCaptionPeriodMs) {
      const std::string caption = fps_caption(frame_count, average_fps.elapsed());
      SDL_WM_SetCaption(caption.c_str(), nullptr);
      frame_count = 0;
      average_fps.start();
    }
  }

  release_assets();
  return kClosed;
}
