// One game per save: a lock on PATH.lock held while the save is open. The system drops it when
// the process ends, however it ends (kill -9 too), so a stale lock never blocks a restart.
#pragma once
#include <string>

namespace tt {

class SaveLock {
 public:
  // Throws StoreError naming the save (and the other process) when another game holds it.
  explicit SaveLock(const std::string& savePath);
  ~SaveLock();
  SaveLock(const SaveLock&) = delete;
  SaveLock& operator=(const SaveLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace tt
