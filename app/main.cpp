// tickettown: the game's command line.
//   tickettown sim [options]      the town headless, optionally played by the autopilot
//   tickettown sweep [options]    many autopilot runs side by side, over seeds and price scales
//   tickettown check FILE...      validate scene files
//   tickettown schema             JSON Schema of scene files, for editors
//   tickettown play [options]     the game in a window
#include <cstdio>
#include <cstring>
#include <string>

#include "app/commands.h"

int main(int argc, char** argv) {
  std::string cmd = argc > 1 ? argv[1] : "";
  if (cmd == "sim") return tt::app::runSim(argc - 2, argv + 2);
  if (cmd == "sweep") return tt::app::runSweep(argc - 2, argv + 2);
  if (cmd == "check") return tt::app::runCheck(argc - 2, argv + 2);
  if (cmd == "schema") return tt::app::runSchema();
  if (cmd == "play") return tt::app::runPlay(argc - 2, argv + 2);
  if (cmd == "--help" || cmd == "-h" || cmd == "help") {
    std::printf("%s", tt::app::usage());
    return 0;
  }
  std::fprintf(stderr, "tickettown: %s\n%s",
               cmd.empty() ? "no command given" : ("unknown command '" + cmd + "'").c_str(), tt::app::usage());
  return 2;
}
