// Every tag the game compares, defined once. A scene may use only these (the loader checks), so
// a slip in a scene file is an error with a suggestion rather than a zone that never fires.
#pragma once
#include <string>
#include <vector>

#include "host/object.h"

namespace tt::tags {

inline constexpr const char* Untagged = kUntagged;
inline constexpr const char* Player = "Player";
inline constexpr const char* MainCamera = "MainCamera";
inline constexpr const char* Money = "Money";
// Buy point zones, one tag per kind.
inline constexpr const char* Simplelab_buypoint = "Simplelab_buypoint";
inline constexpr const char* Simplelab_buypoint2 = "Simplelab_buypoint2";
inline constexpr const char* Simplelab_buypoints3 = "Simplelab_buypoints3";
inline constexpr const char* NewWorld_buypoint = "NewWorld_buypoint";
inline constexpr const char* Staged_buypoint = "Staged_buypoint";
inline constexpr const char* Disscusion_buypoint = "Disscusion_buypoint";
inline constexpr const char* BuyPoint = "BuyPoint";  // a bus stop's upgrade zone
// The player's spot at the bus stops of lines 1, 2 and 3.
inline constexpr const char* Playerposatbusstop = "Playerposatbusstop";
inline constexpr const char* Playerbusstop2 = "Playerbusstop2";
inline constexpr const char* Playerbusstop3 = "Playerbusstop3";
// Counters and queues.
inline constexpr const char* Table_holder = "Table_holder";  // the player's side of a counter
inline constexpr const char* Counter = "Counter";            // the customer's side of a counter
inline constexpr const char* Customer_back = "Customer_back";
inline constexpr const char* ExitPoint = "ExitPoint";
// Bus routes and stops.
inline constexpr const char* Busstoppos = "Busstoppos";
inline constexpr const char* Vehicle = "Vehicle";
inline constexpr const char* Destination = "Destination";
inline constexpr const char* Backdestination = "Backdestination";
inline constexpr const char* Exit = "Exit";
// Paperwork and rooms.
inline constexpr const char* Table = "Table";
inline constexpr const char* Food = "Food";
inline constexpr const char* HeadPhone = "HeadPhone";
inline constexpr const char* CarGame = "CarGame";
inline constexpr const char* DancingGame = "DancingGame";
inline constexpr const char* HitGame = "HitGame";
inline constexpr const char* TableGame = "TableGame";
// Which way a room chair faces.
inline constexpr const char* CubeMinus90 = "Cube-90";
inline constexpr const char* Cube90 = "Cube90";
inline constexpr const char* Cube0 = "Cube0";

// All of the above, for the loader and the schema.
const std::vector<std::string>& all();

}  // namespace tt::tags
