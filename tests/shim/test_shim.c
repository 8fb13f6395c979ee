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
 *                                position), every SDL_Flip as "flip",
 *                                and every caption the program sets as
 *                                "caption TEXT";
 *   KELVORA_SHIM_CLOCK=1         with the draw log, also "shown T" once each
 *                                SDL_Flip has returned, and "key TYPE SYM T"
 *                                for each key event the program takes from
 *                                SDL's queue; T is CLOCK_MONOTONIC in
 *                                nanoseconds, the clock that a test reads
 *                                with time.monotonic_ns(), so that a key it
 *                                sends and the frame that shows it are timed
 *                                on one clock. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>

#include "shim_log.h"

/* The log of times, or null when none was asked for. */
static FILE* clock_log(void) {
  const char* clock = getenv("KELVORA_SHIM_CLOCK");
  return clock != NULL && clock[0] == '1' ? draw_log() : NULL;
}

static long long now_ns(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (long long)ts.tv_sec * 1000000000LL + ts.tv_nsec;
}

int SDL_Flip(SDL_Surface* surface) {
  static int flips = 0;
  static int (*real_flip)(SDL_Surface*) = NULL;
  ++flips;
  log_flip();
  if (flip_fails(flips)) {
    return -1;
  }
  if (real_flip == NULL) {
    real_flip = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
  }
  {
    const int result = real_flip(surface);
    FILE* times = clock_log();
    if (times != NULL) {
      fprintf(times, "shown %lld\n", now_ns());
      fflush(times);
    }
    return result;
  }
}

/* An SDL whose wait polls through its own SDL_PollEvent would log the key
 * twice: only the outer call logs. */
static int taking_events = 0;

static int log_taken(int taken, const SDL_Event* e) {
  FILE* times = clock_log();
  if (taken && times != NULL && e != NULL && (e->type == SDL_KEYDOWN || e->type == SDL_KEYUP)) {
    fprintf(times, "key %d %d %lld\n", e->type, (int)e->key.keysym.sym, now_ns());
    fflush(times);
  }
  return taken;
}

/* Takes an event through the real SDL_PollEvent or SDL_WaitEvent, named. */
typedef int (*take_event_fn)(SDL_Event*);
static int take_event(take_event_fn* real, const char* name, SDL_Event* e) {
  int taken;
  if (*real == NULL) {
    *real = (take_event_fn)dlsym(RTLD_NEXT, name);
  }
  ++taking_events;
  taken = (*real)(e);
  --taking_events;
  return taking_events == 0 ? log_taken(taken, e) : taken;
}

int SDL_PollEvent(SDL_Event* e) {
  static take_event_fn real_poll = NULL;
  return take_event(&real_poll, "SDL_PollEvent", e);
}

int SDL_WaitEvent(SDL_Event* e) {
  static take_event_fn real_wait = NULL;
  return take_event(&real_wait, "SDL_WaitEvent", e);
}

/* SDL_BlitSurface is a macro for this entry. */
int SDL_UpperBlit(SDL_Surface* src, SDL_Rect* srcrect, SDL_Surface* dst, SDL_Rect* dstrect) {
  static int (*real_blit)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*) = NULL;
  if (real_blit == NULL) {
    real_blit = (int (*)(SDL_Surface*, SDL_Rect*, SDL_Surface*, SDL_Rect*))dlsym(RTLD_NEXT,
                                                                                 "SDL_UpperBlit");
  }
  log_blit(src, srcrect, dst, dstrect, SDL_GetVideoSurface());
  return real_blit(src, srcrect, dst, dstrect);
}

void SDL_WM_SetCaption(const char* title, const char* icon) {
  static void (*real_caption)(const char*, const char*) = NULL;
  if (real_caption == NULL) {
    real_caption = (void (*)(const char*, const char*))dlsym(RTLD_NEXT, "SDL_WM_SetCaption");
  }
  log_caption(title);
  real_caption(title, icon);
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
