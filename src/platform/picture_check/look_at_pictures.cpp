// The look as a program of its own, for a build that packs pictures for a
// game that does not look at run time (the web's): each file named is
// looked at as the game would, and each one the game would refuse is named
// with the look's verdict, "FILE: VERDICT". Exits 1 if any is refused.
//   look_at_pictures FILE...
#include <cstdio>

#include "platform/picture_check/picture_check.h"

int main(int argc, char* argv[]) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    const PictureVerdict verdict = look_at_picture(argv[i]);
    if (verdict != PictureVerdict::kFits) {
      std::fprintf(stderr, "%s: %s\n", argv[i], verdict_text(verdict));
      status = 1;
    }
  }
  return status;
}
