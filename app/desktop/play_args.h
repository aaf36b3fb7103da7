// Command line of `tickettown play`.
#pragma once
#include <string>

namespace tt::app {

struct PlayArgs {
  std::string scene;       // empty: the town
  std::string savePath;    // empty: the default save (unless fresh)
  bool fresh = false;      // a new game in memory; the save is neither read nor written
  int frames = 0;          // > 0: render this many frames, one fixed step each, then exit
  std::string screenshot;  // PNG written after the last frame (with --frames)
  int width = 1280, height = 720;
  bool mute = false;
  bool autopilot = false;  // the game plays itself (demos, screenshots, frame-time runs)
  float pixelRatio = 0;    // > 0: UI scale instead of the monitor's (phone-like screenshots)
  std::string input;       // pointer events to play at given frames (pointer_script.h), for window tests
};

// False with `error` saying which argument is wrong and why.
bool parsePlayArgs(int argc, char** argv, PlayArgs& out, std::string& error);

}  // namespace tt::app
