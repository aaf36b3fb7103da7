// The command line of `tickettown sim`.
#pragma once
#include <cstdint>
#include <string>

namespace tt::app {

struct SimArgs {
  std::string scene;     // empty: the town
  double seconds = 600;  // ten simulated minutes unless told
  bool autopilot = false;
  uint64_t seed = 1;
  std::string savePath;  // empty: fresh store in memory (the player's own save is never touched)
  std::string tracePath;
  std::string reportPath;
  bool json = false;
};

// False with a message naming the offending argument.
bool parseSimArgs(int argc, char** argv, SimArgs& out, std::string& error);

}  // namespace tt::app
