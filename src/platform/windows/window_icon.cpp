// On Windows the window keeps the program's own icon, which SDL's window
// class takes from the program's resources in every size the icon file
// holds; an icon set through SDL would replace it with one 32-pixel picture
// and a one-bit mask.
#include "platform/window_icon.h"

void set_window_icon() {}
