// One frame of the ball's movement on the full playfield.
#include <benchmark/benchmark.h>

#include <list>

#include "objects/ball.h"
#include "objects/block.h"
#include "objects/board.h"
#include "physics/contact.h"

namespace {
struct Field {
  std::list<Block> solid;
  std::list<Block> fragile;
  Field() { build_playfield(Board().bounds(), solid, fragile); }
};

// A frame of free flight: one pass over the sixteen blocks.
void BM_StepFreeFlight(benchmark::State& state) {
  Field field;
  const Ball start = Ball::in_flight(240, 300, 30 * (PI / 180.0));
  for (auto _ : state) {
    Ball ball = start;
    ball.step(field.solid, field.fragile);
    benchmark::DoNotOptimize(ball);
  }
}
BENCHMARK(BM_StepFreeFlight);

// A frame with a bounce off the right wall: two passes.
void BM_StepWallBounce(benchmark::State& state) {
  Field field;
  const Ball start = Ball::in_flight(465, 300, 30 * (PI / 180.0));
  for (auto _ : state) {
    Ball ball = start;
    ball.step(field.solid, field.fragile);
    benchmark::DoNotOptimize(ball);
  }
}
BENCHMARK(BM_StepWallBounce);

void BM_FindContactBrick(benchmark::State& state) {
  const Ball ball = Ball::in_flight(70, 85, -PI / 4);
  const Block brick{80, 100, 80, 40};
  for (auto _ : state) {
    benchmark::DoNotOptimize(find_contact(ball, brick));
  }
}
BENCHMARK(BM_FindContactBrick);
}  // namespace

BENCHMARK_MAIN();
