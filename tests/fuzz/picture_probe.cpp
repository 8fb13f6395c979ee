// Loads each picture file named on the command line through IMG_Load and
// prints one line for it: "NAME: W H BITS" for a surface, "NAME: null:
// REASON" for a refusal. Exits 0 unless AddressSanitizer or UBSan saw a
// fault. KELVORA_REALLOC_FAILS_FROM=N makes the loader's Nth growth of a
// file's buffer and every later one fail, as they would out of memory.
#include <cstdio>
#include <cstdlib>

#include "SDL_image.h"

extern "C" void* __real_realloc(void* data, size_t size);

// The loader's calls to realloc come here (the probe links with
// --wrap=realloc).
extern "C" void* __wrap_realloc(void* data, size_t size) {
  static const char* const setting = std::getenv("KELVORA_REALLOC_FAILS_FROM");
  static const long fails_from = setting != nullptr ? std::atol(setting) : 0;
  static long calls = 0;
  if (fails_from > 0 && ++calls >= fails_from) {
    return nullptr;
  }
  return __real_realloc(data, size);
}

int main(int argc, char* argv[]) {
  for (int i = 1; i < argc; ++i) {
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
