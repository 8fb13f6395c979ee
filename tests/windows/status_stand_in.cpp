// The Windows program's start around a stand-in for the game's main, which
// ends at once with the status that KELVORA_STAND_IN_STATUS names: a test
// reads the message box that the start shows for each failing status,
// status 3 too, which no picture or display can bring about under Wine.
#include <SDL.h>

#include <cstdlib>

int main(int, char*[]) {
  const char* status = std::getenv("KELVORA_STAND_IN_STATUS");
  return status != nullptr ? std::atoi(status) : 0;
}
