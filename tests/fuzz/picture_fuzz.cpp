// Feeds any bytes as a picture file to the look that the game takes at every
// picture, and what it lets through to IMG_Load, as the game does: whatever
// they hold, the look gives a verdict and the loader a surface within the
// size limit, or null with a reason, and neither reads or writes out of
// bounds, leaks or trips undefined behaviour (AddressSanitizer and UBSan
// watch). The bytes go through a file in memory so that both read them as
// the game's pictures are read.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "SDL_image.h"
#include "platform/picture_check/picture_check.h"

namespace {
int picture_file() {
  static const int fd = memfd_create("picture", 0);
  return fd;
}

bool holds(bool condition, const char* what) {
  if (!condition) {
    std::fprintf(stderr, "picture_fuzz: %s\n", what);
    std::abort();
  }
  return condition;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
  const int fd = picture_file();
  holds(fd >= 0, "no file in memory");
  holds(ftruncate(fd, 0) == 0 && pwrite(fd, data, size, 0) == static_cast<ssize_t>(size),
        "the picture could not be written");
  char name[64];
  std::snprintf(name, sizeof name, "/proc/self/fd/%d", fd);
  if (look_at_picture(name) != PictureVerdict::kFits) {
    return 0;
  }
  SDL_Surface* surface = IMG_Load(name);
  if (surface == nullptr) {
    holds(SDL_GetError()[0] != '\0', "null without a reason");
  } else {
    holds(surface->w > 0 && surface->h > 0 && surface->w <= kPictureSideMax &&
              surface->h <= kPictureSideMax,
          "a surface beyond the limit");
    holds(surface->format->BitsPerPixel == 24 || surface->format->BitsPerPixel == 32,
          "neither RGB nor RGBA");
    SDL_FreeSurface(surface);
  }
  SDL_SetError("%s", "");
  return 0;
}
