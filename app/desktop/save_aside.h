// Start over's first half: the closed save moves to SAVE.previous, replacing the copy kept there
// by the last start over, so the town that opens next is a fresh one and the old one is kept.
#pragma once
#include <string>

namespace tt::app {

// Moves SAVE (with SQLite's -wal and -shm files, when there are any) to SAVE.previous. Holds the
// save's lock while it moves, so it never moves from under another game. False with `error` when
// the save is open elsewhere or a move fails; then nothing has moved.
bool moveSaveAside(const std::string& save, std::string& error);

}  // namespace tt::app
