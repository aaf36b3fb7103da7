/*
 * Turns the words after `play` into a PlayArgs for runPlay, in one pass from left to right. The
 * first bad word ends the pass with false and a message in error, and fields set before it keep
 * their new values. Rules that involve two options are checked after the pass.
 */
#include "app/desktop/play_args.h"

#include <cstdlib>
#include <cstring>

namespace tt::app {

// Leaves out alone on failure. Empty text and trailing characters are refused, and a number too
// big for long is clamped by strtol and then fails the range test.
static bool toInt(const char* s, int lo, int hi, int& out) {
  char* end = nullptr;
  long v = std::strtol(s, &end, 10);
  if (!*s || *end || v < lo || v > hi) return false;
  out = int(v);
  return true;
}

bool parsePlayArgs(int argc, char** argv, PlayArgs& out, std::string& error) {
  for (int i = 0; i < argc; ++i) {
    std::string a = argv[i];
    // Moves i on, so the loop does not read the value as an option; on null, error is already
    // filled.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = a + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--scene") {
      const char* v = value("a scene file");
      if (!v) return false;
      out.scene = v;
    } else if (a == "--save") {
      const char* v = value("a save file");
      if (!v) return false;
      out.savePath = v;
    } else if (a == "--fresh") {
      out.fresh = true;
    } else if (a == "--frames") {
      const char* v = value("a number of frames");
      if (!v) return false;
      // Starts at 1 because 0 means no frame limit, here and in runPlay.
      if (!toInt(v, 1, 10000000, out.frames)) {
        error = std::string("--frames: expected a whole number from 1, got '") + v + "'";
        return false;
      }
    } else if (a == "--screenshot") {
      const char* v = value("a PNG file");
      if (!v) return false;
      out.screenshot = v;
    } else if (a == "--size") {
      const char* v = value("WIDTHxHEIGHT");
      if (!v) return false;
      const char* x = std::strchr(v, 'x');
      std::string w = x ? std::string(v, x) : "";
      // "1280x720" splits into "1280" and "720". The test for x comes first, since x + 1 is
      // meaningless without it.
      if (!x || !toInt(w.c_str(), 64, 8192, out.width) || !toInt(x + 1, 64, 8192, out.height)) {
        error = std::string("--size: expected WIDTHxHEIGHT in pixels (64 to 8192), got '") + v + "'";
        return false;
      }
    } else if (a == "--mute") {
      out.mute = true;
    } else if (a == "--pixel-ratio") {
      const char* v = value("a number from 1 to 4");
      if (!v) return false;
      char* end = nullptr;
      double r = std::strtod(v, &end);
      // Written as a negated range so that "nan", which strtod accepts, is refused too.
      if (!*v || *end || !(r >= 1 && r <= 4)) {
        error = std::string("--pixel-ratio: expected a number from 1 to 4, got '") + v + "'";
        return false;
      }
      out.pixelRatio = float(r);
    } else if (a == "--input") {
      const char* v = value("a file of pointer events");
      if (!v) return false;
      out.input = v;
    } else if (a == "--autopilot") {
      out.autopilot = true;
    } else {
      error = "unknown option '" + a + "'";
      return false;
    }
  }
  // Checked after the loop, so the order of the options does not matter.
  if (out.fresh && !out.savePath.empty()) {
    error = "--save and --fresh exclude each other";
    return false;
  }
  // runPlay takes the picture on the last counted frame.
  if (!out.screenshot.empty() && out.frames == 0) {
    error = "--screenshot needs --frames N";
    return false;
  }
  return true;
}

}  // namespace tt::app
