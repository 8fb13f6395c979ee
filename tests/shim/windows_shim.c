/* The test shim for the Windows game under Wine: a stand-in for SDL.dll,
 * put beside kelvora.exe by the tests only, with SDL's own DLL beside it as
 * kelvora_sdl.dll. Every call it does not take is handed on to SDL's own
 * (the export list, sdl_exports.py, forwards it), and what it takes it
 * logs as the Linux shim (test_shim.c) does, in the same words:
 *   KELVORA_SHIM_FLIP_FAIL_AT=N  the Nth SDL_Flip and every later one fail;
 *   KELVORA_SHIM_DRAW_LOG=FILE   every blit onto the display surface as
 *                                "blit SW SH CX CY CW CH X Y", every
 *                                SDL_Flip as "flip" and every caption as
 *                                "caption TEXT" (FILE by its Windows name).
 * The game's clock is Windows' own: there is no fixed time here. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>
#include <windows.h>

#include "shim_log.h"

/* SDL's own function of that name, as a pointer of the one type that
 * converts to any other function's without a word. */
typedef void (*any_function)(void);
static any_function real(const char* name) {
  static HMODULE sdl = NULL;
  if (sdl == NULL) {
    sdl = LoadLibraryA("kelvora_sdl.dll");
    if (sdl == NULL) {
      abort(); /* a shim without SDL beside it is a broken test */
    }
  }
  return (any_function)GetProcAddress(sdl, name);
}

int SDL_Flip(SDL_Surface* surface) {
  static int flips = 0;
  ++flips;
  log_flip();
  if (flip_fails(flips)) {
    return -1;
  }
  return ((int (*)(SDL_Surface*))real("SDL_Flip"))(surface);
}

int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
  SDL_Surface* display = ((SDL_Surface * (*)(void)) real("SDL_GetVideoSurface"))();
  log_blit(src, srcrect, dst, dstrect, display);
  return ((int (*)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*))real("SDL_UpperBlit"))(
      src, srcrect, dst, dstrect);
}

void SDL_WM_SetCaption(const char* title, const char* icon) {
  log_caption(title);
  ((void (*)(const char*, const char*))real("SDL_WM_SetCaption"))(title, icon);
}
