// The video and asset layer: the game's only contact with SDL's video side.
// It owns the four picture surfaces and the one event record that the game
// loop fills and every input handler reads.
#pragma once

#include <SDL.h>

#include <string>

inline constexpr int kScreenWidth = 480;
inline constexpr int kScreenHeight = 640;
inline constexpr int kScreenBpp = 32;
inline constexpr const char* kCaption = "Kelvora";

extern SDL_Event event;           // the last event taken from the queue; never cleared
extern SDL_Surface* screen;       // owned by SDL; null until open_window succeeds
extern SDL_Surface* background;   // "universe.jpg"; null if it failed to load
extern SDL_Surface* board_image;  // "board.png"
extern SDL_Surface* ball_image;   // "ball.png"
extern SDL_Surface* brick_image;  // "brick.png"

bool open_window();  // false if SDL or the video mode failed; nothing is undone then
// In the display format, cyan keyed; null on failure, and at once for a name
// that is not a regular file (a FIFO, a device, a folder), which is not
// opened, or for a picture beyond the limits of the look
// (platform/picture_check/picture_check.h).
SDL_Surface* load_sprite(std::string file_name);
bool load_assets();  // false if any picture is null; the others stay loaded
// Draws clip's part of source (all of it when clip is null) with its top-left
// corner at (x, y). A position outside the 16-bit range of SDL's rectangles
// draws nothing, and so does a null surface; failures are ignored.
void blit_at(int x, int y, SDL_Surface* source, SDL_Surface* destination, SDL_Rect* clip);
void release_assets();  // frees the pictures and shuts SDL down
