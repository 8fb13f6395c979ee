// The one call of SDL_image that the game makes, for the Windows build,
// where SDL_image itself cannot be had: image_load.cpp serves it with
// libpng and libjpeg-turbo. A release that ships SDL_image's own DLL drops
// this folder and links that instead.
#pragma once

#include <SDL.h>

#ifdef __cplusplus
extern "C" {
#endif

// A new software surface holding the PNG or JPEG picture in file: 24-bit
// RGB, or 32-bit RGBA where the picture has transparency. Null, with
// SDL_GetError saying why, for a file that cannot be read, any other
// format, a truncated or corrupt picture, or one wider or higher than
// KELVORA_PICTURE_SIDE_MAX pixels, which is refused before anything of its
// size is allocated or decoded.
SDL_Surface* IMG_Load(const char* file);

#ifdef __cplusplus
}
#endif

// The widest and highest picture the loader takes: far beyond any picture a
// 480 by 640 game draws, and small enough that no file can make the loader
// take more than a few hundred megabytes or more than a moment.
#define KELVORA_PICTURE_SIDE_MAX 4096
