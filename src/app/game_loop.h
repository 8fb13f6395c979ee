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
// Between empty polls while the ball waits: long enough that waiting costs
// next to no CPU (a poll is not free, on sdl12-compat least of all), short
// enough that the launch follows the key within two frames.
inline constexpr Uint32 kWaitPollMs = 40;

// Takes every pending event into the global event and hands it to the ball,
// then to the paddle; a quit request sets quit. While the ball waits for its
// launch, and no quit request has come, it keeps waiting for events.
void handle_events(Ball& perl, Board& player, bool& quit);

// The update of one pass: the paddle moves, the first block of solid becomes
// its new rectangle, then the ball moves, bouncing off both lists and
// erasing from fragile the bricks it breaks.
void update_frame(Board& player, Ball& perl, std::list<Block>& solid, std::list<Block>& fragile);

// How long to sleep after a pass that took elapsed ms; 0 means no delay.
Uint32 pacing_delay(std::int32_t elapsed);

// The caption for frame_count frames shown in elapsed ms (elapsed > 0).
std::string fps_caption(std::int32_t frame_count, std::int32_t elapsed);
