#include "app/game_loop.h"

#include <sstream>

#include "objects/ball.h"
#include "objects/board.h"
#include "platform/video.h"

void handle_events(Ball& perl, Board& player, bool& quit) {
  for (;;) {
    if (SDL_PollEvent(&event) == 0) {
      if (!perl.is_waiting() || quit) {
        return;
      }
      // The player may take long over the first key. SDL's own wait hands
      // on the next event as soon as SDL sees it, so the launch shows within
      // a frame of the key, and waiting costs what SDL itself makes it cost.
      if (SDL_WaitEvent(&event) == 0) {
        SDL_Delay(kWaitRetryMs);
        continue;
      }
    }
    if (event.type == SDL_QUIT) {
      quit = true;
    }
    perl.on_event();
    player.on_event();
  }
}

void update_frame(Board& player, Ball& perl, std::list<Block>& solid, std::list<Block>& fragile) {
  player.step();
  solid.front() = player.bounds();
  perl.step(solid, fragile);
}

Uint32 pacing_delay(std::int32_t elapsed) {
  if (elapsed < kFrameMs) {
    return static_cast<Uint32>(kFrameMs - elapsed);
  }
  return 0;
}

std::string fps_caption(std::int32_t frame_count, std::int32_t elapsed) {
  // Rounded to single precision before it is written, so 50 frames in
  // 1001 ms read 49.9501 rather than 49.95.
  const float rate = static_cast<float>(static_cast<double>(frame_count) /
                                        (static_cast<double>(elapsed) / 1000.0));
  std::ostringstream caption;
  caption << kCaption << "  (FPS: " << rate << ")";
  return caption.str();
}
