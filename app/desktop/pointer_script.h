// Scripted pointer input for `tickettown play --input FILE`: mouse events at given frames, which
// the window feeds through the same handlers as GLFW's mouse callbacks, so a test drives the gear,
// the panel and the stick as a player's mouse would. One event a line:
//   FRAME down|move|up X Y      (frame from 0; X, Y in window pixels, y down; '#' starts a comment)
#pragma once
#include <string>
#include <vector>

namespace tt::app {

struct PointerEvent {
  enum Kind { Down, Move, Up };
  int frame = 0;
  Kind kind = Move;
  float x = 0, y = 0;
};

// Reads the script, in frame order. `frames` > 0: the run stops after that many frames, and an
// event after it is refused. False with `error` naming the file, the line and what is wrong.
bool readPointerScript(const std::string& path, int frames, std::vector<PointerEvent>& out, std::string& error);

}  // namespace tt::app
