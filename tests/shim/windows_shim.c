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

static FARPROC real(const char* name) {
  static HMODULE sdl = NULL;
  if (sdl == NULL) {
    sdl = LoadLibraryA("kelvora_sdl.dll");
    if (sdl == NULL) {
      abort(); /* a shim without SDL beside it is a broken test */
    }
  }
  return GetProcAddress(sdl, name);
}

static FILE* draw_log(void) {
  static FILE* log = NULL;
  static int opened = 0;
  if (!opened) {
    const char* path = getenv("KELVORA_SHIM_DRAW_LOG");
    opened = 1;
    if (path != NULL) {
      log = fopen(path, "w");
    }
  }
  return log;
}

int SDL_Flip(SDL_Surface* surface) {
  static int flips = 0;
  const char* fail_at = getenv("KELVORA_SHIM_FLIP_FAIL_AT");
  FILE* log = draw_log();
  ++flips;
  if (log != NULL) {
    fputs("flip\n", log);
    fflush(log); /* a frame at a time, so a killed game leaves whole frames */
  }
  if (fail_at != NULL && flips >= atoi(fail_at)) {
    return -1;
  }
  return ((int (*)(SDL_Surface*))real("SDL_Flip"))(surface);
}

int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
  FILE* log = draw_log();
  SDL_Surface* display = ((SDL_Surface * (*)(void)) real("SDL_GetVideoSurface"))();
  /* Before the blit: SDL clips dstrect in place. */
  if (log != NULL && src != NULL && dst != NULL && dst == display) {
    if (srcrect != NULL) {
      fprintf(log, "blit %d %d %d %d %d %d %d %d\n", src->w, src->h, srcrect->x, srcrect->y,
              srcrect->w, srcrect->h, dstrect ? dstrect->x : 0, dstrect ? dstrect->y : 0);
    } else {
      fprintf(log, "blit %d %d -1 -1 -1 -1 %d %d\n", src->w, src->h, dstrect ? dstrect->x : 0,
              dstrect ? dstrect->y : 0);
    }
  }
  return ((int (*)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*))real("SDL_UpperBlit"))(
      src, srcrect, dst, dstrect);
}

void SDL_WM_SetCaption(const char* title, const char* icon) {
  FILE* log = draw_log();
  if (log != NULL && title != NULL) {
    fprintf(log, "caption %s\n", title);
    fflush(log);
  }
  ((void (*)(const char*, const char*))real("SDL_WM_SetCaption"))(title, icon);
}
