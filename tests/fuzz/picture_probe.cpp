// Loads each picture file named on the command line through IMG_Load and
// prints one line for it: "NAME: W H BITS" for a surface, "NAME: null:
// REASON" for a refusal. With --look first, each file is looked at first,
// as the game does, and one that the look refuses is not loaded: "NAME:
// refused: REASON". Exits 0 unless AddressSanitizer or UBSan saw a fault.
// KELVORA_MALLOC_FAILS_FROM=N makes the loader's Nth allocation and every
// later one fail, as they would out of memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "SDL_image.h"
#include "platform/picture_check/picture_check.h"

extern "C" void* __real_malloc(size_t size);

// The loader's own calls to malloc come here (the probe links with
// --wrap=malloc); libpng's and libjpeg's, in their shared libraries, do not.
extern "C" void* __wrap_malloc(size_t size) {
  static const char* const setting = std::getenv("KELVORA_MALLOC_FAILS_FROM");
  static const long fails_from = setting != nullptr ? std::atol(setting) : 0;
  static long calls = 0;
  if (fails_from > 0 && ++calls >= fails_from) {
    return nullptr;
  }
  return __real_malloc(size);
}

int main(int argc, char* argv[]) {
  const bool look = argc > 1 && std::strcmp(argv[1], "--look") == 0;
  for (int i = look ? 2 : 1; i < argc; ++i) {
    if (look) {
      const PictureVerdict verdict = look_at_picture(argv[i]);
      if (verdict != PictureVerdict::kFits) {
        std::printf("%s: refused: %s\n", argv[i], verdict_text(verdict));
        continue;
      }
    }
    SDL_Surface* surface = IMG_Load(argv[i]);
    if (surface == nullptr) {
      std::printf("%s: null: %s\n", argv[i], SDL_GetError());
    } else {
      std::printf("%s: %d %d %d\n", argv[i], surface->w, surface->h, surface->format->BitsPerPixel);
      SDL_FreeSurface(surface);
    }
  }
  return 0;
}
