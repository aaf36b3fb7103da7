// Which sounds start, and on which voice, when the game and the front end ask for many at once:
// the most important first; a chime takes a voice from a tick rather than be dropped; many asks
// for one clip in one frame are one sound; ticks come at most kTicksPerSecond a second however
// fast a buy point ticks. Pure bookkeeping: the sound player does the playing.
#pragma once
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace tt::app {

class Mixer {
 public:
  static constexpr int kVoices = 12;  // short ticks and chimes: a small pool is enough

  void ask(const std::string& clip);
  void clear() { asked_.clear(); }  // muted: what was asked is not heard later either

  struct Start {
    std::string clip;
    int voice;  // may be one still sounding something less important: stop it first
  };
  // What to start now; `sounding(v)` says whether voice v still plays.
  std::vector<Start> mix(double now, const std::function<bool(int)>& sounding);

  // Sounds of this clip started so far.
  int started(const std::string& clip) const;

 private:
  std::vector<std::string> asked_;
  std::array<int, kVoices> priority_{};  // of what each voice last started
  double lastTick_ = -1e9;
  std::map<std::string, int> started_;
};

}  // namespace tt::app
