// Included last by a tool or test program with its own main: it stays a
// console program everywhere. On Windows SDL's header renames main for its
// start-up module, which would make the program a window's and send what it
// prints to a file.
#pragma once

#include <SDL.h>

#ifdef main
#undef main
#endif
