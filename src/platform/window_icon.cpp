#include "platform/window_icon.h"

#include <SDL.h>

#include <cstddef>
#include <cstring>
#include <iterator>

namespace {
constexpr std::size_t kIconSide = 64;
// The 64-pixel icon of packaging/icons/, so that the game needs no file
// beyond its four pictures.
constexpr Uint32 kIconPixels[] = {
#include "platform/window_icon_pixels.inc"
};
static_assert(std::size(kIconPixels) == kIconSide * kIconSide, "a square of kIconSide pixels");
}  // namespace

void set_window_icon() {
  // The pixels are words 0xAARRGGBB, so the masks hold on any byte order.
  constexpr int side = kIconSide;
  SDL_Surface* icon = SDL_CreateRGBSurface(SDL_SWSURFACE, side, side, 32, 0x00ff0000, 0x0000ff00,
                                           0x000000ff, 0xff000000);
  if (icon == nullptr) {
    return;
  }
  // Rows are addressed in std::size_t, as pointers are: an int product
  // would be widened only after it was made.
  const auto pitch = static_cast<std::size_t>(icon->pitch);
  for (std::size_t y = 0; y < kIconSide; ++y) {
    std::memcpy(static_cast<Uint8*>(icon->pixels) + y * pitch, kIconPixels + y * kIconSide,
                kIconSide * sizeof(Uint32));
  }
  // No mask: SDL makes one from the alpha channel. SDL keeps a copy of the
  // icon, not the surface.
  SDL_WM_SetIcon(icon, nullptr);
  SDL_FreeSurface(icon);
}
