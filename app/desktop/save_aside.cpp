#include "app/desktop/save_aside.h"

#include <filesystem>
#include <vector>

#include "host/save_lock.h"
#include "host/store.h"

namespace tt::app {

bool moveSaveAside(const std::string& save, std::string& error) {
  namespace fs = std::filesystem;
  try {
    SaveLock lock(save);
    std::error_code ec;
    if (!fs::exists(save, ec)) return true;  // nothing saved yet: nothing to keep, the copy aside stays
    std::vector<std::pair<fs::path, fs::path>> moved;
    for (const char* side : {"", "-wal", "-shm"}) {
      fs::path from = save + side, to = save + ".previous" + side;
      if (fs::exists(from, ec)) {
        fs::rename(from, to, ec);  // replaces the old copy's file in one step
        if (!ec) {
          moved.push_back({from, to});
          continue;
        }
        error = "cannot move " + from.string() + " to " + to.string() + ": " + ec.message();
      } else {
        fs::remove(to, ec);  // the old copy's log would be read into the new copy
        if (!ec) continue;
        error = "cannot remove " + to.string() + ": " + ec.message();
      }
      // Half a save is worse than none: what moved goes back.
      for (auto it = moved.rbegin(); it != moved.rend(); ++it) fs::rename(it->second, it->first, ec);
      return false;
    }
    return true;
  } catch (const StoreError& e) {
    error = e.what();
    return false;
  }
}

}  // namespace tt::app
