// Random games played through the game's own library, and nothing else, so
// that one build of it can be compared with another: the desktop's with the
// browser's. Each game is a launch and a paddle that chases the ball, with
// now and then a random turn, given to the real handlers as key events. All
// the chance comes from std::mt19937, whose output the C++ standard fixes,
// so every build plays the same games; only the arithmetic may differ.
//
//   paths GAMES FRAMES [FIRST_SEED]   a line per game: SEED PATH HEADINGS
//   paths --dump SEED FRAMES          a line per frame: X Y BRICKS HEADING
//
// PATH is a hash (64-bit FNV-1a) of where the ball was and how many bricks
// stood after every frame, HEADINGS one of the heading's bits after every
// frame; a dumped HEADING is written exactly, in hexadecimal notation.
#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <random>

#include "app/game_loop.h"
#include "keys.h"
#include "objects/ball.h"
#include "objects/block.h"
#include "objects/board.h"
#include "platform/video.h"
#include "playfield.h"
// Last: main stays this program's own.
#include "console_main.h"

namespace {
struct Hash {
  std::uint64_t value = 14695981039346656037ull;
  void add(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) {
      value = (value ^ ((v >> (8 * i)) & 0xff)) * 1099511628211ull;
    }
  }
};

std::uint64_t bits_of(double d) {
  std::uint64_t bits = 0;
  std::memcpy(&bits, &d, sizeof bits);
  return bits;
}

// Plays one game; calls frame(perl, bricks) after every frame.
template <typename OnFrame>
void play(unsigned seed, long frames, OnFrame frame) {
  std::mt19937 rng(seed);
  Board player;
  Ball perl;
  kelvora_test::Playfield field;
  // The launch, with the heading a launch would give for this seed.
  perl = Ball::in_flight(perl.pos_x(), perl.pos_y(), launch_angle(static_cast<int>(rng() % 120)));

  bool left = false;
  bool right = false;
  for (long n = 0; n < frames; ++n) {
    const Block paddle = player.bounds();
    const int centre = paddle.x + paddle.w / 2;
    int want = perl.pos_x() > centre + 20 ? 1 : perl.pos_x() < centre - 20 ? -1 : 0;
    if (rng() % 16 == 0) {
      want = static_cast<int>(rng() % 3) - 1;
    }
    if (right != (want > 0)) {
      kelvora_test::hand(perl, player, right ? SDL_KEYUP : SDL_KEYDOWN, SDLK_RIGHT);
      right = !right;
    }
    if (left != (want < 0)) {
      kelvora_test::hand(perl, player, left ? SDL_KEYUP : SDL_KEYDOWN, SDLK_LEFT);
      left = !left;
    }
    update_frame(player, perl, field.solid, field.fragile);
    frame(perl, field.fragile.size());
  }
}
}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 4 && std::strcmp(argv[1], "--dump") == 0) {
    play(static_cast<unsigned>(std::atol(argv[2])), std::atol(argv[3]),
         [](const Ball& perl, size_t bricks) {
           std::printf("%d %d %zu %a\n", perl.pos_x(), perl.pos_y(), bricks, perl.heading());
         });
    return 0;
  }
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: paths GAMES FRAMES [FIRST_SEED] | paths --dump SEED FRAMES\n");
    return 2;
  }
  const long games = std::atol(argv[1]);
  const long frames = std::atol(argv[2]);
  const unsigned first = argc == 4 ? static_cast<unsigned>(std::atol(argv[3])) : 1;
  for (long g = 0; g < games; ++g) {
    const unsigned seed = first + static_cast<unsigned>(g);
    Hash path;
    Hash headings;
    play(seed, frames, [&](const Ball& perl, size_t bricks) {
      path.add(static_cast<std::uint32_t>(perl.pos_x()));
      path.add(static_cast<std::uint32_t>(perl.pos_y()));
      path.add(bricks);
      headings.add(bits_of(perl.heading()));
    });
    std::printf("%u %016" PRIx64 " %016" PRIx64 "\n", seed, path.value, headings.value);
  }
  return 0;
}
