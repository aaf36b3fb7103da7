// A fresh folder per test for SQLite saves, and byte-level helpers to damage them.
#pragma once
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/store.h"

namespace tt::test {

namespace fs = std::filesystem;

inline std::string readBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline void writeBytes(const fs::path& p, const std::string& bytes) {
  std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

// A valid SQLite file in a shape the game does not write.
inline void makeDatabase(const std::string& path, const char* sql) {
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  sqlite3_close(db);
}

class SaveFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tt-store-XXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = (dir_ / "progress.db").string();
  }
  void TearDown() override { fs::remove_all(dir_); }

  // Moves the folder to a memory file system where there is one, for tests that open or flush
  // thousands of times: syncs cost nothing there.
  void useMemoryDisk() {
    if (!fs::is_directory("/dev/shm")) return;
    std::string tmpl = "/dev/shm/tt-store-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    fs::remove_all(dir_);
    dir_ = tmpl;
    path_ = (dir_ / "progress.db").string();
  }

  Store open(std::string* warning = nullptr, const char* vfs = nullptr) {
    return Store(makeSqliteBackend(path_, warning, vfs));
  }

  fs::path dir_;
  std::string path_;
};

}  // namespace tt::test
