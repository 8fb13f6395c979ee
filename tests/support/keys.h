// Key events for the tests and tools: written into the global event, as the
// game loop leaves each event it takes, or pushed onto SDL's queue.
#pragma once

#include <SDL.h>

#include "objects/ball.h"
#include "objects/board.h"
#include "platform/video.h"

namespace kelvora_test {

// An event type as the event record holds it: a byte in SDL 1.2, wider in
// the browser's SDL, whose values differ too.
using EventType = decltype(SDL_Event{}.type);

// The global event becomes this event alone: a key press or release of sym,
// or, for any other type, an event of that type with nothing else set.
inline void set_event(int type, SDLKey sym = SDLK_UNKNOWN) {
  event = SDL_Event{};
  event.type = static_cast<EventType>(type);
  if (type == SDL_KEYDOWN || type == SDL_KEYUP) {
    event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.sym = sym;
  }
}

// The keyboard's focus going to another window.
inline void set_focus_lost() {
  set_event(SDL_ACTIVEEVENT);
  event.active.gain = 0;
  event.active.state = SDL_APPINPUTFOCUS;
}

// The event handed to the ball, then to the paddle, as the event step does.
inline void hand(Ball& perl, Board& player, int type, SDLKey sym = SDLK_UNKNOWN) {
  set_event(type, sym);
  perl.on_event();
  player.on_event();
}

// A key event onto SDL's queue; false if the queue is full.
inline bool push_key(int type, SDLKey sym) {
  SDL_Event e{};
  e.type = static_cast<EventType>(type);
  e.key.type = static_cast<decltype(e.key.type)>(type);
  e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = sym;
  return SDL_PushEvent(&e) == 0;
}

}  // namespace kelvora_test
