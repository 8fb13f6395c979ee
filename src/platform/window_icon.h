// The window's icon: the game's own, built into the program, for task bars
// and window switchers.
#pragma once

// SDL 1.2 takes a window's icon only before the window opens: called between
// SDL_Init and SDL_SetVideoMode. Nothing is reported: a window without its
// icon plays as well.
void set_window_icon();
