/* The yardstick for the game's CPU use: a minimal SDL 1.2 program that
 * starts the same subsystems and opens the same window.
 *   minimal_sdl idle    only sleeps, polling for the quit request now and then;
 *   minimal_sdl frame   draws what the game must draw each frame (colour-keyed
 *                       background, paddle, ball, twelve bricks), one SDL_Flip,
 *                       and sleeps the rest of 20 ms;
 *   minimal_sdl launch  the yardstick for the game's latency: shows the same
 *                       picture with the ball at rest, waits for the first
 *                       key in SDL_WaitEvent, then draws frames as "frame"
 *                       does, the ball rising from the first of them on and
 *                       the paddle moving while an arrow key is held.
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

/* The paddle, the ball and the bricks where the game starts them. */
static int draw(SDL_Surface* screen, SDL_Surface* pictures[4], int paddle_x, int ball_y) {
  SDL_Rect clip = {0, 0, 100, 20};
  int i;
  blit(pictures[0], 0, 0, NULL, screen);
  blit(pictures[1], paddle_x, 580, &clip, screen);
  blit(pictures[2], 230, ball_y, NULL, screen);
  for (i = 0; i < 12; ++i) blit(pictures[3], 80 + 80 * (i % 4), 100 + 40 * (i / 4), NULL, screen);
  return SDL_Flip(screen);
}

int main(int argc, char* argv[]) {
  int drawing = argc > 1 && strcmp(argv[1], "frame") == 0;
  int launching = argc > 1 && strcmp(argv[1], "launch") == 0;
  SDL_Surface *screen, *bg, *board, *ball, *brick;
  SDL_Surface* pictures[4];
  SDL_Event e;
  long frames = 0;
  int quit = 0, paddle_x = 190, velocity = 0;
  if (SDL_Init(SDL_INIT_EVERYTHING) == -1) return 1;
  screen = SDL_SetVideoMode(480, 640, 32, SDL_SWSURFACE);
  if (screen == NULL) return 1;
  SDL_WM_SetCaption(launching ? "minimal launch"
                    : drawing ? "minimal frame"
                              : "minimal idle",
                    NULL);
  bg = load("universe.jpg");
  board = load("board.png");
  ball = load("ball.png");
  brick = load("brick.png");
  if (!bg || !board || !ball || !brick) return 2;
  pictures[0] = bg;
  pictures[1] = board;
  pictures[2] = ball;
  pictures[3] = brick;
  if (launching) {
    drawing = 1;
    if (draw(screen, pictures, paddle_x, 560) == -1) return 3;
    while (!quit) {
      if (!SDL_WaitEvent(&e)) return 4;
      if (e.type == SDL_QUIT) quit = 1;
      if (e.type == SDL_KEYDOWN) break;
    }
  }
  while (!quit) {
    Uint32 start = SDL_GetTicks(), spent;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) quit = 1;
      if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) &&
          (e.key.keysym.sym == SDLK_LEFT || e.key.keysym.sym == SDLK_RIGHT))
        velocity += (e.type == SDL_KEYDOWN ? 5 : -5) * (e.key.keysym.sym == SDLK_LEFT ? -1 : 1);
    }
    if (!drawing) {
      SDL_Delay(100);
      continue;
    }
    if (paddle_x + velocity >= 0 && paddle_x + velocity <= 380) paddle_x += velocity;
    if (draw(screen, pictures, paddle_x,
             launching ? 550 - (int)(frames * 10 % 550) : 300 - (int)(frames % 200)) == -1)
      return 3;
    ++frames;
    spent = SDL_GetTicks() - start;
    if (spent < 20) SDL_Delay(20 - spent);
  }
  printf("%ld\n", frames);
  SDL_Quit();
  return 0;
}
