#include "platform/window_icon.h"

#include <SDL.h>

#include <cstring>
#include <iterator>

namespace {
constexpr int kIconSide = 64;
// The 64-pixel icon of packaging/icons/, so that the game needs no file
// beyond its four pictures.
constexpr Uint32 kIconPixels[] = {
#include "platform/window_icon_pixels.inc"
};
static_assert(std::size(kIconPixels) == kIconSide * kIconSide, "a square of kIconSide pixels");
}  // namespace

void set_window_icon() {
  // The pixels are words 0xAARRGGBB, so the masks hold on any byte order.
  SDL_Surface* icon = SDL_CreateRGBSurface(SDL_SWSURFACE, kIconSide, kIconSide, 32, 0x00ff0000,
                                           0x0000ff00, 0x000000ff, 0xff000000);
  if (icon == nullptr) {
    return;
  }
  for (int y = 0; y < kIconSide; ++y) {
    std::memcpy(static_cast<Uint8*>(icon->pixels) + y * icon->pitch, kIconPixels + y * kIconSide,
                kIconSide * sizeof(Uint32));
  }
  // No mask: SDL makes one from the alpha channel. SDL keeps a copy of the
  // icon, not the surface.
  SDL_WM_SetIcon(icon, nullptr);
  SDL_FreeSurface(icon);
}
