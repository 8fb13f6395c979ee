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
// format, a truncated or corrupt picture, or one beyond the limits of
// platform/picture_check/picture_check.h (wider or higher than
// kPictureSideMax pixels, more than kPictureScanMax scans, a file larger
// than kPictureFileMax), which is
// refused before anything of its size is allocated or decoded. A PNG's
// data after its last row is not read.
SDL_Surface* IMG_Load(const char* file);

#ifdef __cplusplus
}
#endif
