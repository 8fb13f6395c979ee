/* Preloaded into the game by the end-to-end tests only, to reach the cases
 * that a real machine gives rarely or never on request, and to see what the
 * game draws frame by frame:
 *   KELVORA_SHIM_FLIP_FAIL_AT=N  the Nth SDL_Flip and every later one fail;
 *   KELVORA_SHIM_TIME=T          time() returns T, which makes the launch
 *                                angle, and so the whole game, repeatable;
 *   KELVORA_SHIM_DRAW_LOG=FILE   every blit onto the display surface is
 *                                written to FILE as one line
 *                                "blit SW SH CX CY CW CH X Y" (the source's
 *                                size, its clip or -1 -1 -1 -1 for none, the
 *                                position), and every SDL_Flip as "flip". */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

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
  static int (*real_flip)(SDL_Surface*) = NULL;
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
  if (real_flip == NULL) {
    real_flip = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
  }
  return real_flip(surface);
}

/* SDL_BlitSurface is a macro for this entry. */
int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
  static int (*real_blit)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*) = NULL;
  FILE* log = draw_log();
  if (real_blit == NULL) {
    real_blit = (int (*)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*))dlsym(RTLD_NEXT,
                                                                                 "SDL_UpperBlit");
  }
  /* Before the blit: SDL clips dstrect in place. */
  if (log != NULL && src != NULL && dst != NULL && dst == SDL_GetVideoSurface()) {
    if (srcrect != NULL) {
      fprintf(log, "blit %d %d %d %d %d %d %d %d\n", src->w, src->h, srcrect->x, srcrect->y,
              srcrect->w, srcrect->h, dstrect ? dstrect->x : 0, dstrect ? dstrect->y : 0);
    } else {
      fprintf(log, "blit %d %d -1 -1 -1 -1 %d %d\n", src->w, src->h, dstrect ? dstrect->x : 0,
              dstrect ? dstrect->y : 0);
    }
  }
  return real_blit(src, srcrect, dst, dstrect);
}

time_t time(time_t* out) {
  const char* fixed = getenv("KELVORA_SHIM_TIME");
  time_t now;
  if (fixed != NULL) {
    now = (time_t)atoll(fixed);
  } else {
    struct timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    now = ts.tv_sec;
  }
  if (out != NULL) {
    *out = now;
  }
  return now;
}
