#include "host/save_lock.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "host/store.h"

namespace tt {

SaveLock::SaveLock(const std::string& savePath) {
  const std::string lockPath = savePath + ".lock";
  fd_ = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  if (fd_ < 0 && (errno == EROFS || errno == EACCES || errno == EPERM)) {
    // A folder we may not write in: lock the save itself (flock needs no write access). Such a
    // save is never renamed aside, so its lock stays on the right file.
    fd_ = ::open(savePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) return;  // nothing to lock yet, and nothing can be created there: opening says why
  } else if (fd_ < 0) {
    throw StoreError("cannot lock progress save " + savePath + ": " + std::strerror(errno));
  }
  if (::flock(fd_, LOCK_EX | LOCK_NB) == 0) {
    // Who holds it, for the message another game shows; only a courtesy, the lock is what counts.
    std::string pid = std::to_string(::getpid()) + "\n";
    bool noted = ::ftruncate(fd_, 0) == 0 && ::pwrite(fd_, pid.data(), pid.size(), 0) == ssize_t(pid.size());
    (void)noted;
    return;
  }
  int err = errno;
  char buf[32] = {};
  ssize_t n = ::pread(fd_, buf, sizeof buf - 1, 0);
  ::close(fd_);
  fd_ = -1;
  if (err != EWOULDBLOCK) throw StoreError("cannot lock progress save " + savePath + ": " + std::strerror(err));
  std::string holder = n > 0 ? std::string(buf, size_t(n)) : "";
  while (!holder.empty() && (holder.back() == '\n' || holder.back() == ' ')) holder.pop_back();
  throw StoreError("progress save " + savePath + " is already open in another game" +
                   (holder.empty() ? std::string() : " (process " + holder + ")") +
                   "; close that game first, or play with another save");
}

SaveLock::~SaveLock() {
  if (fd_ >= 0) ::close(fd_);  // closing drops the lock
}

}  // namespace tt
#endif
