// The four calls of SDL 1.2 that the picture loader makes, standing in for
// SDL's library so that the loader is fuzzed alone: a surface as SDL 1.2
// lays one out (rows padded to 4 bytes, pixels cleared), and the error text.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {
char error_text[512];
}

extern "C" {

SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth, Uint32 rmask,
                                  Uint32 gmask, Uint32 bmask, Uint32 amask) {
  if (width <= 0 || height <= 0 || (depth != 24 && depth != 32)) {
    return nullptr;
  }
  auto* format = static_cast<SDL_PixelFormat*>(std::calloc(1, sizeof(SDL_PixelFormat)));
  auto* surface = static_cast<SDL_Surface*>(std::calloc(1, sizeof(SDL_Surface)));
  const int pitch = ((width * (depth / 8)) + 3) & ~3;
  void* pixels = std::calloc(static_cast<size_t>(pitch), static_cast<size_t>(height));
  if (format == nullptr || surface == nullptr || pixels == nullptr) {
    std::free(format);
    std::free(surface);
    std::free(pixels);
    return nullptr;
  }
  format->BitsPerPixel = static_cast<Uint8>(depth);
  format->BytesPerPixel = static_cast<Uint8>(depth / 8);
  format->Rmask = rmask;
  format->Gmask = gmask;
  format->Bmask = bmask;
  format->Amask = amask;
  surface->flags = flags;
  surface->format = format;
  surface->w = width;
  surface->h = height;
  surface->pitch = static_cast<Uint16>(pitch);
  surface->pixels = pixels;
  surface->refcount = 1;
  return surface;
}

void SDL_FreeSurface(SDL_Surface* surface) {
  if (surface == nullptr) {
    return;
  }
  std::free(surface->pixels);
  std::free(surface->format);
  std::free(surface);
}

void SDL_SetError(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(error_text, sizeof error_text, format, args);
  va_end(args);
}

char* SDL_GetError(void) { return error_text; }
}
