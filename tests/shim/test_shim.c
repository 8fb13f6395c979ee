/* Preloaded into the game by the end-to-end tests only, to reach the cases
 * that a real machine gives rarely or never on request:
 *   KELVORA_SHIM_FLIP_FAIL_AT=N  the Nth SDL_Flip and every later one fail;
 *   KELVORA_SHIM_TIME=T          time() returns T, which makes the launch
 *                                angle, and so the whole game, repeatable. */
#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <SDL.h>
#include <dlfcn.h>
#include <stdlib.h>
#include <time.h>

int SDL_Flip(SDL_Surface* surface) {
  static int flips = 0;
  static int (*real_flip)(SDL_Surface*) = NULL;
  const char* fail_at = getenv("KELVORA_SHIM_FLIP_FAIL_AT");
  ++flips;
  if (fail_at != NULL && flips >= atoi(fail_at)) {
    return -1;
  }
  if (real_flip == NULL) {
    real_flip = (int (*)(SDL_Surface*))dlsym(RTLD_NEXT, "SDL_Flip");
  }
  return real_flip(surface);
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
