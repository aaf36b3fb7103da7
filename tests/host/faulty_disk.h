// A disk for SQLite saves that fills up or turns read-only on command: an SQLite VFS named
// "faulty" over the system's own, counting the bytes its files grow by against `freeBytes`.
// Lets the full-disk and read-only cases run everywhere (no mount, no root).
#pragma once
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstring>
#include <limits>

namespace tt::test {

// One instance, reached through get(), governs all files opened through this VFS, so settings stay
// in force from one test to the next until they are set again. The fields are read anew on each
// write or truncate, so a change also affects files that are already open.
struct FaultyDisk {
  // Falls as files grow and rises as they shrink or are deleted. The default is so large that
  // writes are in effect unlimited until a smaller number is set.
  int64_t freeBytes = std::numeric_limits<int64_t>::max();
  bool readOnly = false;  // every write fails as on a file system remounted read-only

  static FaultyDisk& get() {
    static FaultyDisk disk;
    return disk;
  }
  // Registers the VFS once; pass its name to makeSqliteBackend.
  static const char* vfsName();
};

namespace faulty_detail {

// `base` must stay the first member: SQLite knows only the sqlite3_file at the front, and real()
// casts that pointer back to File.
struct File {
  sqlite3_file base;
  sqlite3_file* real;  // the system VFS's file, stored right after this struct
};

inline sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

// A failed size query counts as an empty file, so xWrite then charges the full off + n.
inline int64_t sizeOf(sqlite3_file* r) {
  sqlite3_int64 n = 0;
  return r->pMethods->xFileSize(r, &n) == SQLITE_OK ? n : 0;
}

// Closes the system's file only; the memory holding both structs belongs to SQLite.
inline int xClose(sqlite3_file* f) { return real(f)->pMethods->xClose(real(f)); }
inline int xRead(sqlite3_file* f, void* p, int n, sqlite3_int64 off) {
  return real(f)->pMethods->xRead(real(f), p, n, off);
}
inline int xWrite(sqlite3_file* f, const void* p, int n, sqlite3_int64 off) {
  FaultyDisk& d = FaultyDisk::get();
  if (d.readOnly) return SQLITE_READONLY;
  // Growth is measured from the current end of the file. With 8192 bytes in it, writing 4096 at
  // offset 4096 gives 0 and costs nothing, while the same write at offset 8192 gives 4096.
  int64_t growth = off + n - sizeOf(real(f));
  if (growth > 0) {
    // The write is refused whole: with 1000 bytes free, a growth of 4096 returns SQLITE_FULL and
    // leaves both the file and the budget as they were.
    if (growth > d.freeBytes) return SQLITE_FULL;
    d.freeBytes -= growth;
  }
  return real(f)->pMethods->xWrite(real(f), p, n, off);
}
inline int xTruncate(sqlite3_file* f, sqlite3_int64 size) {
  FaultyDisk& d = FaultyDisk::get();
  if (d.readOnly) return SQLITE_READONLY;
  // The old size has to be read before the cut. Going from 8192 bytes to 4096 gives 4096 back, and
  // only when the system's truncate succeeded.
  int64_t before = sizeOf(real(f));
  int rc = real(f)->pMethods->xTruncate(real(f), size);
  if (rc == SQLITE_OK && size < before) d.freeBytes += before - size;
  return rc;
}
inline int xSync(sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); }
inline int xFileSize(sqlite3_file* f, sqlite3_int64* n) { return real(f)->pMethods->xFileSize(real(f), n); }
inline int xLock(sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); }
inline int xUnlock(sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); }
inline int xCheckReservedLock(sqlite3_file* f, int* out) { return real(f)->pMethods->xCheckReservedLock(real(f), out); }
inline int xFileControl(sqlite3_file* f, int op, void* arg) {
  return real(f)->pMethods->xFileControl(real(f), op, arg);
}
inline int xSectorSize(sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); }
inline int xDeviceCharacteristics(sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); }
// Shared memory for the write-ahead log goes straight to the system VFS, so its growth is not
// charged to freeBytes.
inline int xShmMap(sqlite3_file* f, int i, int sz, int extend, void volatile** p) {
  return real(f)->pMethods->xShmMap(real(f), i, sz, extend, p);
}
inline int xShmLock(sqlite3_file* f, int off, int n, int flags) {
  return real(f)->pMethods->xShmLock(real(f), off, n, flags);
}
inline void xShmBarrier(sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); }
inline int xShmUnmap(sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); }
inline int xFetch(sqlite3_file* f, sqlite3_int64 off, int n, void** p) {
  return real(f)->pMethods->xFetch(real(f), off, n, p);
}
inline int xUnfetch(sqlite3_file* f, sqlite3_int64 off, void* p) {
  return real(f)->pMethods->xUnfetch(real(f), off, p);
}

// Version 3 tells SQLite that the shared-memory entries and xFetch/xUnfetch are present. The
// initialiser is positional, so the functions must keep the order of sqlite3_io_methods.
inline const sqlite3_io_methods kMethods = {3,
                                            xClose,
                                            xRead,
                                            xWrite,
                                            xTruncate,
                                            xSync,
                                            xFileSize,
                                            xLock,
                                            xUnlock,
                                            xCheckReservedLock,
                                            xFileControl,
                                            xSectorSize,
                                            xDeviceCharacteristics,
                                            xShmMap,
                                            xShmLock,
                                            xShmBarrier,
                                            xShmUnmap,
                                            xFetch,
                                            xUnfetch};

// Looks up the default VFS. vfsName registers the wrapper without making it the default; otherwise
// this would find the wrapper itself and the calls would recurse without end.
inline sqlite3_vfs* system() { return sqlite3_vfs_find(nullptr); }

inline int xOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* outFlags) {
  File* w = reinterpret_cast<File*>(f);
  // Null methods tell SQLite there is nothing to close, so kMethods is set only after the system's
  // open has succeeded.
  w->base.pMethods = nullptr;
  // The system's file state lives in the bytes behind File, which szOsFile in vfsName reserves.
  w->real = reinterpret_cast<sqlite3_file*>(w + 1);
  int rc = system()->xOpen(system(), name, w->real, flags, outFlags);
  if (rc == SQLITE_OK) w->base.pMethods = &kMethods;
  return rc;
}
inline int xDelete(sqlite3_vfs*, const char* name, int syncDir) {
  // The size must be taken before the delete, when the file can still be measured. A file that
  // cannot be measured gives nothing back.
  struct stat st {};
  int64_t size = ::stat(name, &st) == 0 ? int64_t(st.st_size) : 0;
  int rc = system()->xDelete(system(), name, syncDir);
  if (rc == SQLITE_OK) FaultyDisk::get().freeBytes += size;
  return rc;
}
inline int xAccess(sqlite3_vfs*, const char* n, int flags, int* out) {
  return system()->xAccess(system(), n, flags, out);
}
inline int xFullPathname(sqlite3_vfs*, const char* n, int size, char* out) {
  return system()->xFullPathname(system(), n, size, out);
}
inline void* xDlOpen(sqlite3_vfs*, const char* n) { return system()->xDlOpen(system(), n); }
inline void xDlError(sqlite3_vfs*, int n, char* msg) { system()->xDlError(system(), n, msg); }
inline void (*xDlSym(sqlite3_vfs*, void* h, const char* s))(void) { return system()->xDlSym(system(), h, s); }
inline void xDlClose(sqlite3_vfs*, void* h) { system()->xDlClose(system(), h); }
inline int xRandomness(sqlite3_vfs*, int n, char* out) { return system()->xRandomness(system(), n, out); }
inline int xSleep(sqlite3_vfs*, int us) { return system()->xSleep(system(), us); }
inline int xCurrentTime(sqlite3_vfs*, double* t) { return system()->xCurrentTime(system(), t); }
inline int xGetLastError(sqlite3_vfs*, int n, char* msg) { return system()->xGetLastError(system(), n, msg); }

}  // namespace faulty_detail

inline const char* FaultyDisk::vfsName() {
  // Static because SQLite keeps the pointer it is given at registration, so the struct must
  // outlive every connection that uses it.
  static sqlite3_vfs vfs = [] {
    using namespace faulty_detail;
    sqlite3_vfs v{};
    // Version 1 ends the struct at xGetLastError for SQLite, so the later members, left null here,
    // are not called.
    v.iVersion = 1;
    // SQLite allocates this many bytes per open file: the wrapper's File followed by whatever the
    // system VFS needs for its own.
    v.szOsFile = int(sizeof(File)) + system()->szOsFile;
    v.mxPathname = system()->mxPathname;
    v.zName = "faulty";
    v.xOpen = xOpen;
    v.xDelete = xDelete;
    v.xAccess = xAccess;
    v.xFullPathname = xFullPathname;
    v.xDlOpen = xDlOpen;
    v.xDlError = xDlError;
    v.xDlSym = xDlSym;
    v.xDlClose = xDlClose;
    v.xRandomness = xRandomness;
    v.xSleep = xSleep;
    v.xCurrentTime = xCurrentTime;
    v.xGetLastError = xGetLastError;
    return v;
  }();
  // The 0 keeps the system VFS as the default. Being a static, this runs on the first call only;
  // if registration failed, each call returns null.
  static const bool registered = sqlite3_vfs_register(&vfs, 0) == SQLITE_OK;
  return registered ? vfs.zName : nullptr;
}

}  // namespace tt::test
