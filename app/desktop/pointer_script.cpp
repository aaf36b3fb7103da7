/*
 * Checks each script line in two passes: its own syntax first, then its fit with the events before
 * it, meaning the last accepted frame and whether the button is down. The first refused line ends
 * the read, with `out` still holding the events accepted above it, so the list is complete only
 * after a true result.
 */
#include "app/desktop/pointer_script.h"

#include <cmath>
#include <exception>
#include <fstream>
#include <sstream>

namespace tt::app {

bool readPointerScript(const std::string& path, int frames, std::vector<PointerEvent>& out, std::string& error) {
  out.clear();
  std::ifstream in(path);
  if (!in) {
    error = "--input " + path + ": cannot open the file";
    return false;
  }
  std::string line;
  bool down = false;
  for (int number = 1; std::getline(in, line); ++number) {
    // Returns false so that a refusal is a single return statement. Blank and comment lines are
    // counted in the number too, so it matches what an editor shows.
    auto fail = [&](const std::string& what) {
      error = path + ":" + std::to_string(number) + ": " + what;
      return false;
    };
    if (size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
    std::istringstream words(line);
    std::string first, kind, extra;
    if (!(words >> first)) continue;  // blank or comment
    PointerEvent e;
    size_t used = 0;
    try {
      e.frame = std::stoi(first, &used);
    } catch (const std::exception&) {
      used = 0;
    }
    // stoi stops at the first non-digit: "12a" gives 12 with `used` 2 against a size of 3, and is
    // refused here. After an exception `used` is 0, which no word read by >> can match.
    if (used != first.size() || e.frame < 0) return fail("expected a frame number from 0, got '" + first + "'");
    if (!(words >> kind)) return fail("expected down, move or up after the frame");
    if (kind == "down") e.kind = PointerEvent::Down;
    else if (kind == "move") e.kind = PointerEvent::Move;
    else if (kind == "up") e.kind = PointerEvent::Up;
    else return fail("unknown event '" + kind + "' (expected down, move or up)");
    if (!(words >> e.x >> e.y) || !std::isfinite(e.x) || !std::isfinite(e.y))
      return fail("expected X and Y in window pixels after '" + kind + "'");
    if (words >> extra) return fail("unexpected '" + extra + "' after X Y");
    // Equal frames pass, so a down and its up may share one frame.
    if (!out.empty() && e.frame < out.back().frame)
      return fail("frame " + first + " comes before frame " + std::to_string(out.back().frame) +
                  " above it: events go in frame order");
    // Frames count from 0: with a run of 10, frame 9 is the last one accepted.
    if (frames > 0 && e.frame >= frames)
      return fail("frame " + first + " never comes: the run stops after " + std::to_string(frames) +
                  " frames (--frames)");
    // One mouse button: it cannot go down twice, nor up while it is not down.
    if (e.kind == PointerEvent::Down && down) return fail("'down' while the button is down already (add an 'up')");
    if (e.kind == PointerEvent::Up && !down) return fail("'up' while the button is not down (add a 'down')");
    if (e.kind != PointerEvent::Move) down = e.kind == PointerEvent::Down;
    out.push_back(e);
  }
  return true;
}

}  // namespace tt::app
