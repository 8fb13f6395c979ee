#include "platform/video.h"

#include <SDL_image.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/picture_check/picture_check.h"
#include "platform/window_icon.h"

SDL_Event event;
SDL_Surface* screen = nullptr;
SDL_Surface* background = nullptr;
SDL_Surface* board_image = nullptr;
SDL_Surface* ball_image = nullptr;
SDL_Surface* brick_image = nullptr;

bool open_window() {
  if (SDL_Init(SDL_INIT_EVERYTHING) == -1) {
    return false;
  }
  set_window_icon();
  screen = SDL_SetVideoMode(kScreenWidth, kScreenHeight, kScreenBpp, SDL_SWSURFACE);
  if (screen == nullptr) {
    return false;
  }
  SDL_WM_SetCaption(kCaption, nullptr);
  return true;
}

namespace {
// Opening a FIFO waits for a writer that never comes, and a device may read
// for ever: only a regular file, or a link to one, can hold a picture.
bool is_regular_file(const std::string& file_name) {
  std::error_code error;
  return std::filesystem::is_regular_file(file_name, error);
}
}  // namespace

// By value, as the game's design has it: a copy of four short names, once.
// NOLINTNEXTLINE(performance-unnecessary-value-param)
SDL_Surface* load_sprite(std::string file_name) {
  if (!is_regular_file(file_name)) {
    return nullptr;
  }
  // A file that could make the decoder take minutes or gigabytes before it
  // gave up, or drew the picture after all, is refused as a broken one is.
  if (look_at_picture(file_name.c_str()) != PictureVerdict::kFits) {
    return nullptr;
  }
  SDL_Surface* loaded = IMG_Load(file_name.c_str());
  if (loaded == nullptr) {
    return nullptr;
  }
  // Converting once here keeps every per-frame blit a same-format copy.
  // The display format has no alpha: transparency is the colour key alone.
  SDL_Surface* optimized = SDL_DisplayFormat(loaded);
  SDL_FreeSurface(loaded);
  if (optimized != nullptr) {
    const Uint32 key = SDL_MapRGB(optimized->format, 0, 255, 255);
    SDL_SetColorKey(optimized, SDL_SRCCOLORKEY, key);
  }
  return optimized;
}

bool load_assets() {
  background = load_sprite("universe.jpg");
  board_image = load_sprite("board.png");
  ball_image = load_sprite("ball.png");
  brick_image = load_sprite("brick.png");
  return background != nullptr && board_image != nullptr && ball_image != nullptr &&
         brick_image != nullptr;
}

namespace {
bool fits_rect_coordinate(int v) {
  return v >= std::numeric_limits<Sint16>::min() && v <= std::numeric_limits<Sint16>::max();
}
}  // namespace

void blit_at(int x, int y, SDL_Surface* source, SDL_Surface* destination, SDL_Rect* clip) {
  // Narrowing would wrap a far-away position (a ball lost long ago below the
  // window) back into view; such a position is off screen, so draw nothing.
  if (!fits_rect_coordinate(x) || !fits_rect_coordinate(y)) {
    return;
  }
  // Classic SDL 1.2 refuses a null surface; sdl12-compat crashes on one.
  if (source == nullptr || destination == nullptr) {
    return;
  }
  SDL_Rect offset;
  offset.x = static_cast<Sint16>(x);
  offset.y = static_cast<Sint16>(y);
  offset.w = 0;
  offset.h = 0;
  SDL_BlitSurface(source, clip, destination, &offset);
}

void release_assets() {
  SDL_FreeSurface(background);
  SDL_FreeSurface(board_image);
  SDL_FreeSurface(ball_image);
  SDL_FreeSurface(brick_image);
  SDL_Quit();
}
