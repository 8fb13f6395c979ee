// Draws one picture through the video layer the way the game draws its
// own, so that one build's rules for colour keys and alpha can be held
// against another's: the display filled with one colour, the picture loaded
// with load_sprite, drawn at the top-left corner with blit_at and shown;
// and loaded a second time, drawn under the first (the web build hands a
// preloaded picture to its first load only, and decodes it anew after).
//
//   sprite_probe PICTURE [COUNT | all]
//
// Then prints the first COUNT pixels of the top row of each of the two,
// or with "all" the picture's size and every pixel the first covers, row
// by row, one "R G B" line each, and exits 0; 1 if the window or the
// picture failed. In the browser the page reads the same pixels off the
// canvas.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/video.h"
// Last: main stays this program's own.
#include "console_main.h"

int main(int argc, char* argv[]) {
  const char* name = argc > 1 ? argv[1] : "key_and_alpha.png";
  const bool all = argc > 2 && std::strcmp(argv[2], "all") == 0;
  const int count = argc > 2 && !all ? std::atoi(argv[2]) : 8;
  if (!open_window()) {
    return 1;
  }
  SDL_FillRect(screen, nullptr, SDL_MapRGB(screen->format, 40, 80, 120));
  SDL_Surface* sprite = load_sprite(name);
  SDL_Surface* again = load_sprite(name);
  if (sprite == nullptr || again == nullptr) {
    return 1;
  }
  blit_at(0, 0, sprite, screen, nullptr);
  blit_at(0, sprite->h, again, screen, nullptr);
  SDL_Flip(screen);
  const int width = all ? std::min(sprite->w, screen->w) : std::min(count, screen->w);
  const int height = all ? std::min(sprite->h, screen->h) : 1;
  if (all) {
    std::printf("%d %d\n", width, height);
  }
  std::vector<int> rows;
  for (int y = 0; y < height; ++y) {
    rows.push_back(y);
  }
  if (!all && sprite->h < screen->h) {
    rows.push_back(sprite->h);
  }
  SDL_LockSurface(screen);
  for (const int y : rows) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(screen->pixels) +
                                                      y * screen->pitch);
    for (int x = 0; x < width; ++x) {
      Uint8 r = 0;
      Uint8 g = 0;
      Uint8 b = 0;
      SDL_GetRGB(row[x], screen->format, &r, &g, &b);
      std::printf("%d %d %d\n", r, g, b);
    }
  }
  SDL_UnlockSurface(screen);
  return 0;
}
