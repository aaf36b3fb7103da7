// The SQLite save when things go wrong around it: a full disk (injected, and a real small file
// system where this machine lets us mount one), a read-only save, a second game on the same
// save, and single flipped bytes in a save at rest.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/store.h"
#include "tests/host/faulty_disk.h"
#include "tests/host/save_folder.h"

namespace fs = std::filesystem;
using namespace tt;
using namespace tt::test;

namespace {

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// A frame of the game: the wallet, an owed amount and a paid amount.
void playFrame(Store& s, int frame) {
  s.setInt("totaldollar", frame);
  s.setInt("3PurchaseAmount", 100000 - frame);
  s.setFloat("3Spendamount", float(frame));
}

// Puts the disk back as it was for the next test.
struct DiskGuard {
  ~DiskGuard() { FaultyDisk::get() = FaultyDisk{}; }
};

}  // namespace

TEST_F(SaveFolder, FullDiskFailsOutLoudKeepsEverythingPendingAndRecoversWhenSpaceReturns) {
  DiskGuard guard;
  FaultyDisk& disk = FaultyDisk::get();
  {
    Store s = open(nullptr, FaultyDisk::vfsName());
    playFrame(s, 1);
    ASSERT_TRUE(s.flush()) << s.lastError();
    disk.freeBytes = 0;
    for (int frame = 2; frame <= 4; ++frame) {
      playFrame(s, frame);
      // More than the log's room from earlier frames: the log must grow, and cannot.
      s.setString(numberKey(frame, "Name"), std::string(9000, char('a' + frame)));
      EXPECT_FALSE(s.flush());
      EXPECT_TRUE(s.failing());
      EXPECT_EQ(s.lastError(), "the disk holding " + path_ + " is full");
      EXPECT_EQ(s.getInt("totaldollar"), frame) << "the game reads what it wrote";
    }
    EXPECT_EQ(s.failedFlushes(), 3u);
    disk.freeBytes = 1 << 30;  // space is back
    playFrame(s, 5);
    EXPECT_TRUE(s.flush()) << s.lastError();
    EXPECT_FALSE(s.failing());
    EXPECT_TRUE(s.lastError().empty());
  }
  Store s = open(nullptr, FaultyDisk::vfsName());
  EXPECT_EQ(s.getInt("totaldollar"), 5);
  EXPECT_EQ(s.getFloat("3Spendamount"), 5.0f);
  for (int frame = 2; frame <= 4; ++frame)
    EXPECT_EQ(s.getString(numberKey(frame, "Name")), std::string(9000, char('a' + frame))) << frame;
}

TEST_F(SaveFolder, TheLogStaysSmallAndANearlyFullDiskKeepsSaving) {
  useMemoryDisk();
  DiskGuard guard;
  FaultyDisk& disk = FaultyDisk::get();
  Store s = open(nullptr, FaultyDisk::vfsName());
  // Room for the save and 64 KiB more: far less than the log's usual 4 MiB before it is emptied.
  playFrame(s, 0);
  ASSERT_TRUE(s.flush());
  disk.freeBytes = 64 << 10;
  for (int frame = 1; frame <= 3000; ++frame) {
    playFrame(s, frame);
    ASSERT_TRUE(s.flush()) << "frame " << frame << ": " << s.lastError();
  }
  disk.freeBytes = int64_t(1) << 40;
  uintmax_t largest = 0;
  for (int frame = 3001; frame <= 9000; ++frame) {
    playFrame(s, frame);
    for (int k = 0; k < 40; ++k) s.setInt(numberKey(k, "PurchaseAmount"), frame);  // a busy frame
    ASSERT_TRUE(s.flush()) << s.lastError();
    largest = std::max(largest, fs::file_size(path_ + "-wal"));
  }
  EXPECT_LE(largest, uintmax_t(1100) << 10) << "the log is emptied into the save at about 1 MiB";
}

// The same on a real small file system: a tmpfs filled up by another file, then freed. Needs a
// mount, so root; elsewhere the injected disk above covers it.
TEST_F(SaveFolder, FullTmpfsThenFreedSavesTheProgressMadeMeanwhile) {
  fs::path mnt = dir_ / "disk";
  fs::create_directories(mnt);
  if (::mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=2m") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here (" << std::strerror(errno) << ")";
  struct Unmount {
    fs::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{mnt};
  path_ = (mnt / "progress.db").string();
  const fs::path filler = mnt / "filler";
  {
    Store s = open();
    playFrame(s, 0);
    ASSERT_TRUE(s.flush());
    // Fill the disk to the last byte.
    {
      std::ofstream f(filler, std::ios::binary);
      std::string chunk(4096, 'x');
      struct statvfs v {};
      while (::statvfs(mnt.c_str(), &v) == 0 && v.f_bavail > 0 && f.write(chunk.data(), chunk.size()) && f.flush()) {
      }
    }
    int failed = 0;
    for (int frame = 1; frame <= 600; ++frame) {
      playFrame(s, frame);
      s.setString(numberKey(frame, "Unlocked"), "True");  // new keys: the save itself must grow
      if (!s.flush()) ++failed;
    }
    EXPECT_GT(failed, 0) << "a full disk refuses some frames";
    EXPECT_TRUE(s.failing());
    EXPECT_TRUE(contains(s.lastError(), path_ + " is full")) << s.lastError();
    fs::remove(filler);
    playFrame(s, 601);
    EXPECT_TRUE(s.flush()) << s.lastError();
    EXPECT_FALSE(s.failing());
  }
  Store s = open();
  EXPECT_EQ(s.getInt("totaldollar"), 601);
  EXPECT_TRUE(s.hasKey(numberKey(1, "Unlocked")));
  EXPECT_TRUE(s.hasKey(numberKey(600, "Unlocked")));
}

TEST_F(SaveFolder, ASaveThatBecomesReadOnlyIsReportedInPlainWords) {
  DiskGuard guard;
  Store s = open(nullptr, FaultyDisk::vfsName());
  playFrame(s, 1);
  ASSERT_TRUE(s.flush());
  FaultyDisk::get().readOnly = true;
  playFrame(s, 2);
  EXPECT_FALSE(s.flush());
  EXPECT_EQ(s.lastError(), path_ + " is read-only");
  FaultyDisk::get().readOnly = false;
  EXPECT_TRUE(s.flush());
  EXPECT_FALSE(s.failing());
}

// A save the system will not let us write (immutable for root, no write permission otherwise)
// opens with its progress, and says from the start that nothing will be kept.
TEST_F(SaveFolder, AReadOnlySaveLoadsAndSaysAtOnceThatNothingIsKept) {
  {
    Store s = open();
    s.setInt("totaldollar", 70);
  }
  bool immutable = std::system(("chattr +i '" + path_ + "' 2>/dev/null").c_str()) == 0;
  struct Undo {
    std::string path;
    bool immutable;
    ~Undo() {
      if (immutable && std::system(("chattr -i '" + path + "'").c_str()) != 0) ADD_FAILURE() << "chattr -i " << path;
    }
  } undo{path_, immutable};
  if (!immutable) fs::permissions(path_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  if (::access(path_.c_str(), W_OK) == 0) GTEST_SKIP() << "cannot make a file read-only here";

  Store s = open();
  EXPECT_EQ(s.getInt("totaldollar"), 70);
  EXPECT_TRUE(s.failing()) << "known before anything is written";
  EXPECT_TRUE(contains(s.lastError(), path_)) << s.lastError();
  EXPECT_TRUE(contains(s.lastError(), immutable ? "immutable" : "permission")) << s.lastError();
  s.setInt("totaldollar", 80);
  EXPECT_FALSE(s.flush());
  EXPECT_EQ(s.failedFlushes(), 1u);
  EXPECT_EQ(s.getInt("totaldollar"), 80);
}

TEST_F(SaveFolder, ASaveFromBeforeChecksumsLoadsAndGainsThem) {
  makeDatabase(path_,
               "CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID;"
               "INSERT INTO progress VALUES ('totaldollar', 'int', 514), ('3Spendamount', 'float', 2.5),"
               " ('3Unlocked', 'string', 'True'), ('nan', 'float', NULL)");
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run == 0 ? "as it was" : "with checksums added");
    std::string warning;
    Store s = open(&warning);
    EXPECT_TRUE(warning.empty()) << warning;
    EXPECT_EQ(s.getInt("totaldollar"), 514);
    EXPECT_EQ(s.getFloat("3Spendamount"), 2.5f);
    EXPECT_EQ(s.getString("3Unlocked"), "True");
    EXPECT_TRUE(std::isnan(s.getFloat("nan")));
    EXPECT_EQ(s.all().size(), 4u) << "the checksums are no game keys";
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM progress WHERE sum IS NULL", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(st, 0), 0) << "every row has its checksum";
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(SaveFolder, OneGamePerSaveUntilTheHolderEndsEvenByKill9) {
  {
    Store first = open();
    try {
      open();
      ADD_FAILURE() << "a second game on the same save opened it";
    } catch (const StoreError& e) {
      EXPECT_TRUE(contains(e.what(), path_ + " is already open in another game (process " + std::to_string(getpid())))
          << e.what();
    }
  }
  EXPECT_NO_THROW(open()) << "closing frees the save";

  // Another process holds it, and is then killed outright.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    try {
      Store s = open();
      s.setInt("totaldollar", 30);
      s.flush();
      if (write(ready[1], "k", 1) != 1) _exit(3);
      pause();
    } catch (...) {
    }
    _exit(4);  // never back into the test runner
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  EXPECT_THROW(open(), StoreError) << "held by another process";
  kill(holder, SIGKILL);
  int status = 0;
  ASSERT_EQ(waitpid(holder, &status, 0), holder);
  ASSERT_TRUE(WIFSIGNALED(status));
  close(ready[0]);
  close(ready[1]);
  std::string warning;
  Store s = open(&warning);
  EXPECT_TRUE(warning.empty()) << warning;
  EXPECT_EQ(s.getInt("totaldollar"), 30);
}

// Every single-byte change of a save at rest either leaves the game as it was (free space, an
// unused header field) or is reported and kept aside: none loads as a different game.
TEST_F(SaveFolder, NoFlippedByteLoadsAsADifferentGame) {
  useMemoryDisk();
  std::map<std::string, StoreValue, std::less<>> game;
  {
    Store s = open();
    for (int i = 0; i < 12; ++i) {
      s.setInt(numberKey(i, "PurchaseAmount"), 40 * i + 7);
      s.setFloat(numberKey(i, "Spendamount"), float(i) * 1.5f);
      if (i % 3 == 0) s.setString(numberKey(i, "Unlocked"), "True");
    }
    s.setInt("totaldollar", 12803);
    s.setInt("Currentobject1", 2);
    game = s.all();
  }
  const std::string good = readBytes(path_);
  ASSERT_GE(good.size(), 4096u);
  int silent = 0, reported = 0;
  for (size_t at = 0; at < good.size(); ++at) {
    std::string bad = good;
    bad[at] = char(bad[at] ^ (at % 2 ? 0x01 : 0x80));  // the lowest or the highest bit
    for (const char* suffix : {"", "-wal", "-shm", ".corrupt-1", ".corrupt-1-wal"}) fs::remove(path_ + suffix);
    writeBytes(path_, bad);
    std::string warning;
    try {
      Store s = open(&warning);
      if (!warning.empty()) ++reported;
      else if (s.all() != game) ADD_FAILURE() << "byte " << at << " loads as a different game (" << ++silent << ")";
    } catch (const StoreError& e) {
      ++reported;  // refused outright, the file left as it was
    }
  }
  EXPECT_EQ(silent, 0);
  EXPECT_GT(reported, 0);
}
