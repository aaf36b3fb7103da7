// The front ends' own sounds, beside the game's clips: each has a name used once here and a
// place in the mixer's priorities. Synthesised in code, like the game's.
#pragma once
#include <string>
#include <utility>
#include <vector>

namespace tt::app::sounds {

// The game's own clips the front ends also cue.
inline constexpr const char* kTick = "tick";        // paying, rate-limited by the mixer
inline constexpr const char* kChime = "unlock";     // every purchase
inline constexpr const char* kReceipt = "receipt";  // a receipt handed over
inline constexpr const char* kBusIn = "bushorn";    // a bus pulls in
// Front-end clips.
inline constexpr int kPickupSteps = 6;                // one pickup after another climbs these notes
std::string pickupStep(int step);                     // "pickup0" ..
inline constexpr const char* kPickupRun = "pickups";  // several landing at once: a quick run up
inline constexpr const char* kBusOut = "busout";
inline constexpr const char* kBoard = "board";

// Higher wins a voice; a chime may take one from a tick.
int priority(const std::string& clip);
inline constexpr double kTicksPerSecond = 12;

// Every front-end clip: name and mono samples at the engine's sample rate, within -1..1.
std::vector<std::pair<std::string, std::vector<float>>> frontClips();

}  // namespace tt::app::sounds
