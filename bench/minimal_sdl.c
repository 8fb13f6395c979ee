/* The yardstick for the game's CPU use: a minimal SDL 1.2 program that
 * starts the same subsystems and opens the same window.
 *   minimal_sdl idle    only sleeps, polling for the quit request now and then;
 *   minimal_sdl frame   draws what the game must draw each frame (colour-keyed
 *                       background, paddle, ball, twelve bricks), one SDL_Flip,
 *                       and sleeps the rest of 20 ms.
 * Run from the folder of the pictures; prints the frames shown at the end. */
#include <SDL.h>
#include <SDL_image.h>
#include <stdio.h>
#include <string.h>

static SDL_Surface* load(const char* name) {
  SDL_Surface* loaded = IMG_Load(name);
  SDL_Surface* converted;
  if (loaded == NULL) return NULL;
  converted = SDL_DisplayFormat(loaded);
  SDL_FreeSurface(loaded);
  if (converted != NULL)
    SDL_SetColorKey(converted, SDL_SRCCOLORKEY, SDL_MapRGB(converted->format, 0, 255, 255));
  return converted;
}

static void blit(SDL_Surface* s, int x, int y, SDL_Rect* clip, SDL_Surface* screen) {
  SDL_Rect at;
  at.x = (Sint16)x;
  at.y = (Sint16)y;
  at.w = at.h = 0;
  SDL_BlitSurface(s, clip, screen, &at);
}

int main(int argc, char* argv[]) {
  int drawing = argc > 1 && strcmp(argv[1], "frame") == 0;
  SDL_Surface *screen, *bg, *board, *ball, *brick;
  SDL_Event e;
  long frames = 0;
  int quit = 0, i;
  if (SDL_Init(SDL_INIT_EVERYTHING) == -1) return 1;
  screen = SDL_SetVideoMode(480, 640, 32, SDL_SWSURFACE);
  if (screen == NULL) return 1;
  SDL_WM_SetCaption(drawing ? "minimal frame" : "minimal idle", NULL);
  bg = load("universe.jpg");
  board = load("board.png");
  ball = load("ball.png");
  brick = load("brick.png");
  if (!bg || !board || !ball || !brick) return 2;
  while (!quit) {
    Uint32 start = SDL_GetTicks(), spent;
    while (SDL_PollEvent(&e))
      if (e.type == SDL_QUIT) quit = 1;
    if (!drawing) {
      SDL_Delay(100);
      continue;
    }
    {
      SDL_Rect clip = {0, 0, 100, 20};
      blit(bg, 0, 0, NULL, screen);
      blit(board, 190, 580, &clip, screen);
      blit(ball, 230, 300 - (int)(frames % 200), NULL, screen);
      for (i = 0; i < 12; ++i) blit(brick, 80 + 80 * (i % 4), 100 + 40 * (i / 4), NULL, screen);
      if (SDL_Flip(screen) == -1) return 3;
    }
    ++frames;
    spent = SDL_GetTicks() - start;
    if (spent < 20) SDL_Delay(20 - spent);
  }
  printf("%ld\n", frames);
  SDL_Quit();
  return 0;
}
