// One frame of the ball's movement on the full playfield.
#include <benchmark/benchmark.h>

#include <list>

#include "objects/ball.h"
#include "objects/block.h"
#include "objects/board.h"
#include "physics/contact.h"
#include "playfield.h"

namespace {
// One frame from the given place and heading; the ball starts afresh each
// iteration, the playfield is not changed (no brick is in reach).
void BM_Step(benchmark::State& state, int x, int y, double angle) {
  kelvora_test::Playfield field;
  const Ball start = Ball::in_flight(x, y, angle);
  for (auto _ : state) {
    Ball ball = start;
    ball.step(field.solid, field.fragile);
    benchmark::DoNotOptimize(ball);
  }
}
// Free flight: one pass over the sixteen blocks.
BENCHMARK_CAPTURE(BM_Step, free_flight, 240, 300, 30 * (PI / 180.0));
// A bounce off the right wall: two passes.
BENCHMARK_CAPTURE(BM_Step, wall_bounce, 465, 300, 30 * (PI / 180.0));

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
