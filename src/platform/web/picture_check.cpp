// The web's look at a picture at run time: none. The game opens only the
// pictures its build packed, and the build looked at each of them as the
// other platforms' games do (cmake/platform/web.cmake); the browser decoded
// them before main ran.
#include "platform/picture_check/picture_check.h"

PictureVerdict look_at_picture(const char* /*file_name*/) { return PictureVerdict::kFits; }
