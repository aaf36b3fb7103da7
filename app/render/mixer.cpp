/*
 * Collects distinct clip names and turns them, in one pass, into pairs of clip and voice to start.
 * ask() fills the list and mix() sorts and empties it, so a clip left without a voice must be
 * asked for again.
 */
#include "app/render/mixer.h"

#include <algorithm>

#include "app/render/front_sounds.h"

namespace tt::app {

void Mixer::ask(const std::string& clip) {
  if (std::find(asked_.begin(), asked_.end(), clip) == asked_.end()) asked_.push_back(clip);
}

std::vector<Mixer::Start> Mixer::mix(double now, const std::function<bool(int)>& sounding) {
  std::stable_sort(asked_.begin(), asked_.end(), [](const std::string& a, const std::string& b) {
    return sounds::priority(a) > sounds::priority(b);
  });
  std::vector<Start> out;
  std::array<bool, kVoices> taken{};
  for (const std::string& clip : asked_) {
    if (clip == sounds::kTick) {
      if (now < lastTick_) lastTick_ = -1e9;  // the clock went back: a new town, no tick heard yet
      if (now - lastTick_ < 1.0 / sounds::kTicksPerSecond) continue;
      lastTick_ = now;
    }
    int want = sounds::priority(clip), pick = -1;
    for (int v = 0; v < kVoices; ++v) {
      // Starts are only returned, not yet played, so sounding() cannot know the voices given out
      // in this pass.
      if (taken[size_t(v)]) continue;
      if (!sounding(v)) {
        pick = v;
        break;
      }
      // Kept only as a fallback, since a silent voice ends the search. With want 2 and voices at 1
      // and 0, the 0 is taken.
      if (priority_[size_t(v)] < want && (pick < 0 || priority_[size_t(v)] < priority_[size_t(pick)])) pick = v;
    }
    if (pick < 0) continue;  // every voice holds something as important: skipped, nothing cut off
    taken[size_t(pick)] = true;
    priority_[size_t(pick)] = want;
    ++started_[clip];
    out.push_back({clip, pick});
  }
  asked_.clear();
  return out;
}

int Mixer::started(const std::string& clip) const {
  auto it = started_.find(clip);
  return it == started_.end() ? 0 : it->second;
}

}  // namespace tt::app
