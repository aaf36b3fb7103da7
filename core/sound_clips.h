// The game's sounds, synthesised in code so the game ships no sound files.
#pragma once
#include <string>
#include <vector>

namespace tt {

class AudioLibrary;

// Clip names in Audiomanager order: 0 tick, 1 coin, 2 receipt, 3 bus horn, 4 unlock chime.
const std::vector<std::string>& gameClipNames();

// Scales a synthesised clip so its loudest sample is `peak`, then fades its last samples out (no
// click at the end). Shared with the front ends' own clips.
std::vector<float> finishClip(std::vector<float> samples, float peak = 0.85f);

// Adds every game clip the library lacks (samples at AudioLibrary::kSampleRate, within -1..1).
void addGameClips(AudioLibrary& library);

}  // namespace tt
