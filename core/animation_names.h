// Every animator parameter the game sets and the renderer reads, defined once.
#pragma once

namespace tt::anim_param {

// Flags.
inline constexpr const char* Idle = "Idle";
inline constexpr const char* Run = "Run";
inline constexpr const char* Walkplate = "Walkplate";  // walking with a carried stack
inline constexpr const char* Typing = "Typing";        // the player serving at a counter
inline constexpr const char* isWalking = "isWalking";
inline constexpr const char* isEating = "isEating";
inline constexpr const char* Playing = "Playing";
inline constexpr const char* Dancing = "Dancing";
inline constexpr const char* Hit = "Hit";
inline constexpr const char* TableGame = "TableGame";
// Numbers.
inline constexpr const char* Dance = "Dance";  // 0: none, 1..2: which dance
inline constexpr const char* pose = "pose";    // a standing figure's pose

}  // namespace tt::anim_param
