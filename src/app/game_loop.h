// The pieces of one pass of the game loop that main runs: the event step,
// the pacing and the caption refresh.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <list>
#include <string>

#include "objects/block.h"

class Ball;
class Board;

inline constexpr std::int32_t kFrameMs = 20;  // at most 50 frames per second
inline constexpr std::int32_t kCaptionPeriodMs = 1000;
// After a failed wait for an event, before the queue is polled again, so
// that an event queue that has stopped working is not polled in a spin.
inline constexpr Uint32 kWaitRetryMs = 10;

// Takes every pending event into the global event and hands it to the ball,
// then to the paddle; a quit request sets quit. While the ball waits for its
// launch, and no quit request has come, it waits for the next event in
// SDL's own wait (SDL_WaitEvent).
void handle_events(Ball& perl, Board& player, bool& quit);

// The update of one pass: the paddle moves, the first block of solid becomes
// its new rectangle, then the ball moves, bouncing off both lists and
// erasing from fragile the bricks it breaks.
void update_frame(Board& player, Ball& perl, std::list<Block>& solid, std::list<Block>& fragile);

// How long to sleep after a pass that took elapsed ms; 0 means no delay.
Uint32 pacing_delay(std::int32_t elapsed);

// The caption for frame_count frames shown in elapsed ms (elapsed > 0).
std::string fps_caption(std::int32_t frame_count, std::int32_t elapsed);
