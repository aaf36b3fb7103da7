// tickettown play: the game in a desktop window.
#include <cstdio>

#include "app/commands.h"

namespace tt::app {

int runPlay(int, char**) {
  std::fprintf(stderr, "tickettown play: not ready yet\n");
  return 1;
}

}  // namespace tt::app
