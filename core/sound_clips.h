// The game's sounds, synthesised in code so the game ships no sound files.
#pragma once
#include <string>
#include <vector>

namespace tt {

class AudioLibrary;

// Clip names in Audiomanager order: 0 tick, 1 coin, 2 receipt, 3 bus horn, 4 unlock chime.
const std::vector<std::string>& gameClipNames();

// Adds every game clip the library lacks (samples at AudioLibrary::kSampleRate, within -1..1).
void addGameClips(AudioLibrary& library);

}  // namespace tt
