/* The draw log that both test shims write (test_shim.c on Linux, preloaded;
 * windows_shim.c under Wine, in SDL.dll's place), in the words that
 * tests/kit/drawlog.py reads: "blit SW SH CX CY CW CH X Y" for each blit
 * onto the display surface, "flip" for each frame shown, "caption TEXT" for
 * each caption set. Each shim includes it once. */
#ifndef KELVORA_SHIM_LOG_H
#define KELVORA_SHIM_LOG_H

#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

/* KELVORA_SHIM_DRAW_LOG's file, opened on first use; null when none was
 * asked for. */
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

/* Before the blit: SDL clips dstrect in place. */
static void log_blit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect,
                     SDL_Surface* display) {
  FILE* log = draw_log();
  if (log == NULL || src == NULL || dst == NULL || dst != display) {
    return;
  }
  if (srcrect != NULL) {
    fprintf(log, "blit %d %d %d %d %d %d %d %d\n", src->w, src->h, srcrect->x, srcrect->y,
            srcrect->w, srcrect->h, dstrect ? dstrect->x : 0, dstrect ? dstrect->y : 0);
  } else {
    fprintf(log, "blit %d %d -1 -1 -1 -1 %d %d\n", src->w, src->h, dstrect ? dstrect->x : 0,
            dstrect ? dstrect->y : 0);
  }
}

/* A frame at a time, so that a game killed leaves whole frames. */
static void log_flip(void) {
  FILE* log = draw_log();
  if (log != NULL) {
    fputs("flip\n", log);
    fflush(log);
  }
}

static void log_caption(const char* title) {
  FILE* log = draw_log();
  if (log != NULL && title != NULL) {
    fprintf(log, "caption %s\n", title);
    fflush(log);
  }
}

/* KELVORA_SHIM_FLIP_FAIL_AT=N: whether this flip, the flips-th, is to fail. */
static int flip_fails(int flips) {
  const char* fail_at = getenv("KELVORA_SHIM_FLIP_FAIL_AT");
  return fail_at != NULL && flips >= atoi(fail_at);
}

#endif
