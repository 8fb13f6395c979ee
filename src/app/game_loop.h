// The pieces of one pass of the game loop that main runs: the event step,
// the pacing and the caption refresh.
#pragma once

#include <SDL.h>

#include <cstdint>
#include <string>

class Ball;
class Board;

inline constexpr std::int32_t kFrameMs = 20;         // at most 50 frames per second
inline constexpr std::int32_t kCaptionPeriodMs = 1000;
inline constexpr Uint32 kWaitPollMs = 10;  // between empty polls while the ball waits

// Takes every pending event into the global event and hands it to the ball,
// then to the paddle; a quit request sets quit. While the ball waits for its
// launch, and no quit request has come, it keeps waiting for events.
void handle_events(Ball& perl, Board& player, bool& quit);

// How long to sleep after a pass that took elapsed ms; 0 means no delay.
Uint32 pacing_delay(std::int32_t elapsed);

// The caption for frame_count frames shown in elapsed ms (elapsed > 0).
std::string fps_caption(std::int32_t frame_count, std::int32_t elapsed);
