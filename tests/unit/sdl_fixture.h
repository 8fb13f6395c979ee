// A window-less SDL display (the dummy video driver) for tests of drawing,
// loading and events, and helpers to read its pixels.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <tuple>

#include "platform/video.h"

class DummyDisplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // SDL's own putenv: the tests build for Windows too.
    static char video[] = "SDL_VIDEODRIVER=dummy";
    static char audio[] = "SDL_AUDIODRIVER=dummy";
    SDL_putenv(video);
    SDL_putenv(audio);
    ASSERT_TRUE(open_window());
    ASSERT_NE(screen, nullptr);
  }
  void TearDown() override {
    for (SDL_Surface** s : {&background, &board_image, &ball_image, &brick_image}) {
      SDL_FreeSurface(*s);
      *s = nullptr;
    }
    SDL_Quit();
    screen = nullptr;
  }
};

using Rgb = std::tuple<int, int, int>;

// Every surface the tests read is in the 32-bit display format.
inline Rgb pixel_at(SDL_Surface* surface, int x, int y) {
  EXPECT_EQ(surface->format->BytesPerPixel, 4);
  SDL_LockSurface(surface);
  const auto* row = static_cast<const Uint8*>(surface->pixels) + y * surface->pitch;
  const Uint32 value = reinterpret_cast<const Uint32*>(row)[x];
  SDL_UnlockSurface(surface);
  Uint8 r = 0;
  Uint8 g = 0;
  Uint8 b = 0;
  SDL_GetRGB(value, surface->format, &r, &g, &b);
  return {r, g, b};
}

inline void fill(SDL_Surface* surface, int r, int g, int b) {
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, r, g, b));
}
