// The desktop and sim save: one SQLite file in WAL mode, held by one game at a time.
//   progress (key TEXT PRIMARY KEY, type TEXT, value, sum INTEGER) WITHOUT ROWID
// `sum` is a checksum of the row's key, type and value (store_hash.h): SQLite's own check sees
// only its page structure, so without it a flipped byte could load as a different game. Saves
// made before it have no `sum` column: they load as they are and gain it when opened.
#include "host/store.h"

#ifndef __EMSCRIPTEN__
#include <fcntl.h>
#include <linux/fs.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <limits>
#include <system_error>

#include "host/save_lock.h"
#include "host/store_hash.h"

namespace tt {

namespace {

// The log is emptied into the file whenever a flush leaves it over this many pages (about 1 MiB),
// and cut back to that size: a nearly full disk still has room for it. SQLite's default waits for
// 4 MiB, which a nearly full disk never has, and then nothing was saved again.
constexpr int kLogPages = 256;
constexpr int kLogBytes = kLogPages * 4096;

// "This file is not a save we can read" (kept aside), as opposed to "cannot open it at all".
struct Unreadable {
  std::string why;
};

// An SQLite call failed; turned into plain words where the save's path is known.
struct SqlFailure {
  int rc;
  std::string message;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) fail(sqlite3_errcode(db));
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // True while a row is available.
  bool step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail(rc);
  }
  // Runs to the end and makes the statement ready for its next use, also after an error. Every
  // use binds all its parameters, so old bindings need no clearing.
  void run() {
    int rc = sqlite3_step(st_);
    sqlite3_reset(st_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) fail(rc);
  }
  // The text must outlive the next run() (no copy is made).
  void bindText(int i, std::string_view s) { sqlite3_bind_text(st_, i, s.data(), int(s.size()), SQLITE_STATIC); }
  void bindInt(int i, int64_t v) { sqlite3_bind_int64(st_, i, v); }
  void bindDouble(int i, double v) { sqlite3_bind_double(st_, i, v); }
  std::string text(int i) const {
    const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st_, i));
    return p ? std::string(p, size_t(sqlite3_column_bytes(st_, i))) : std::string();
  }
  int type(int i) const { return sqlite3_column_type(st_, i); }
  int64_t integer(int i) const { return sqlite3_column_int64(st_, i); }
  double real(int i) const { return sqlite3_column_double(st_, i); }

 private:
  [[noreturn]] void fail(int rc) {
    std::string msg = sqlite3_errmsg(db_);
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) throw Unreadable{msg};
    throw SqlFailure{rc, msg};
  }
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

void exec(sqlite3* db, const char* sql) { Statement(db, sql).run(); }

// Type names as stored in the `type` column, by StoreValue index.
constexpr const char* kTypeNames[] = {"int", "float", "string"};

StoreValue readRow(const Statement& st) {
  std::string type = st.text(1);
  if (type == "int" && st.type(2) == SQLITE_INTEGER) {
    int64_t v = st.integer(2);
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max()) return int32_t(v);
  } else if (type == "float") {
    // SQLite keeps NaN as NULL.
    if (st.type(2) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    if (st.type(2) == SQLITE_FLOAT || st.type(2) == SQLITE_INTEGER) return float(st.real(2));
  } else if (type == "string" && st.type(2) == SQLITE_TEXT) {
    return st.text(2);
  }
  throw Unreadable{"key \"" + st.text(0) + "\" has an unreadable value"};
}

// Why `path` cannot be written, as far as the system tells.
std::string readOnlyCause(const std::string& path) {
  struct statvfs fsInfo {};
  if (::statvfs(path.c_str(), &fsInfo) == 0 && (fsInfo.f_flag & ST_RDONLY))
    return path + " is on a read-only file system";
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0) {
    int flags = 0;
    bool immutable = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 && (flags & FS_IMMUTABLE_FL);
    ::close(fd);
    if (immutable) return path + " is marked immutable (chattr -i lifts that)";
  }
  if (::access(path.c_str(), W_OK) != 0 && (errno == EACCES || errno == EPERM))
    return "there is no permission to write " + path;
  return path + " is read-only";
}

// What went wrong with `path`, in words a player can act on (not "disk I/O error").
std::string plainCause(sqlite3* db, int rc, const std::string& path, const std::string& message) {
  const int err = db ? sqlite3_system_errno(db) : 0;
  const std::string full = "the disk holding " + path + " is full";
  switch (rc & 0xff) {
    case SQLITE_FULL: return full;
    case SQLITE_READONLY: return readOnlyCause(path);
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "another program is using " + path;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return path + " was damaged while the game ran";
    case SQLITE_NOMEM: return "the computer ran out of memory while saving " + path;
    default: break;
  }
  switch (err) {
    case ENOSPC: return full;
    case EDQUOT: return "the disk quota for " + path + " is used up";
    case EROFS:
    case EACCES:
    case EPERM: return readOnlyCause(path);
    case EIO: return "the disk holding " + path + " failed to read or write (an input/output error)";
    case 0: return "writing " + path + " failed: " + message;
    default: return "writing " + path + " failed: " + std::strerror(err);
  }
}

// A non-empty file that does not start as an SQLite file is no save, however short (SQLite itself
// would take a 1-byte file for an empty one and write over it).
void checkLooksLikeSqlite(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  auto size = fs::file_size(path, ec);
  if (ec || size == 0) return;  // absent, or a save whose pages are all still in its log
  static constexpr char kMagic[16] = {'S', 'Q', 'L', 'i', 't', 'e', ' ', 'f', 'o', 'r', 'm', 'a', 't', ' ', '3', '\0'};
  char head[16] = {};
  std::ifstream in(path, std::ios::binary);
  in.read(head, sizeof head);
  if (size < 512 || in.gcount() != 16 || std::memcmp(head, kMagic, 16) != 0)
    throw Unreadable{"it is " + std::to_string(size) + " bytes that are not a save"};
}

// "file:" URI of a path, for opening a save on a read-only file system.
std::string fileUri(const std::string& path, const char* query) {
  std::string uri = "file:";
  for (unsigned char c : std::filesystem::absolute(path).string()) {
    if (std::isalnum(c) || c == '/' || c == '.' || c == '-' || c == '_') {
      uri += char(c);
    } else {
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      uri += buf;
    }
  }
  return uri + "?" + query;
}

class SqliteBackend final : public StoreBackend {
 public:
  SqliteBackend(std::string path, const char* vfs) : path_(std::move(path)), vfs_(vfs ? vfs : "") {
    lock_ = std::make_unique<SaveLock>(path_);
  }
  ~SqliteBackend() override { close(); }

  // Opens and reads the whole save; throws Unreadable or StoreError.
  void open() {
    loaded_.clear();
    haveLoaded_ = false;
    unwritable_.clear();
    checkLooksLikeSqlite(path_);
    openConnection(path_.c_str(), SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    try {
      read();
    } catch (const SqlFailure& f) {
      // A WAL save on a read-only file system cannot be opened the usual way (SQLite cannot make
      // its index file). With no log left beside it the file alone is the whole save: read that.
      std::error_code ec;
      if ((f.rc & 0xff) != SQLITE_CANTOPEN || !std::filesystem::exists(path_, ec) ||
          std::filesystem::exists(path_ + "-wal", ec) || ::access(path_.c_str(), W_OK) == 0)
        throw StoreError("cannot read progress save " + path_ + ": " + plainCause(db_, f.rc, path_, f.message));
      close();
      std::string uri = fileUri(path_, "immutable=1");
      openConnection(uri.c_str(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
      try {
        read();
      } catch (const SqlFailure& g) {
        throw StoreError("cannot read progress save " + path_ + ": " + plainCause(db_, g.rc, path_, g.message));
      }
    }
    if (sqlite3_db_readonly(db_, "main") == 1) {
      unwritable_ = readOnlyCause(path_) + "; make it writable and start the game again";
      return;
    }
    // A disk full already at start: the game still starts, and every flush tries again.
    std::string ignored;
    ready(ignored);
  }

  void close() {
    put_.reset();
    del_.reset();
    begin_.reset();
    commit_.reset();
    pageCount_.reset();
    settledPages_ = 0;
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
    ready_ = false;
  }

  std::map<std::string, StoreValue, std::less<>> load() override {
    // The first load hands over what opening read already.
    if (haveLoaded_) {
      haveLoaded_ = false;
      return std::move(loaded_);
    }
    try {
      return readAll(hasSums_);
    } catch (const Unreadable& u) {
      throw StoreError("reading " + path_ + " failed: " + u.why);
    } catch (const SqlFailure& f) {
      throw StoreError("reading " + path_ + " failed: " + plainCause(db_, f.rc, path_, f.message));
    }
  }

  bool commit(const std::vector<StoreChange>& changes, std::string& error) override {
    if (!unwritable_.empty()) {
      error = unwritable_;
      return false;
    }
    if (!ready(error)) return false;
    for (int attempt = 0;; ++attempt) {
      SqlFailure failure{SQLITE_OK, ""};
      try {
        write(changes);
        settleGrowth();
        return true;
      } catch (const Unreadable& u) {
        failure = {SQLITE_CORRUPT, u.why};
      } catch (const SqlFailure& f) {
        failure = f;
      }
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);  // may have ended already: fine
      // A full disk: empty the log into the file and cut it to nothing, which frees the log's own
      // space, then try once more. A disk still full waits for the next frame.
      if ((failure.rc & 0xff) == SQLITE_FULL && attempt == 0 &&
          sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr) == SQLITE_OK)
        continue;
      error = plainCause(db_, failure.rc, path_, failure.message);
      return false;
    }
  }

  std::string describe() const override { return "sqlite:" + path_; }
  std::string unwritable() const override { return unwritable_; }

 private:
  void openConnection(const char* name, int flags) {
    int rc = sqlite3_open_v2(name, &db_, flags, vfs_.empty() ? nullptr : vfs_.c_str());
    if (rc != SQLITE_OK) {
      std::string msg = db_ ? plainCause(db_, rc, path_, sqlite3_errmsg(db_)) : "out of memory";
      close();
      throw StoreError("cannot open progress save " + path_ + ": " + msg);
    }
    // Another program (an SQLite shell) may hold the file for a moment while it opens; a frame's
    // flush never waits (see commit()).
    sqlite3_busy_timeout(db_, 2000);
  }

  // Reads everything before writing anything, so a bad file is left exactly as it was.
  void read() {
    {
      Statement check(db_, "PRAGMA quick_check");
      while (check.step())
        if (check.text(0) != "ok") throw Unreadable{check.text(0)};
    }
    bool hasOurs = false, hasOthers = false;
    {
      Statement tables(db_, "SELECT name FROM sqlite_master WHERE type = 'table'");
      while (tables.step()) (tables.text(0) == "progress" ? hasOurs : hasOthers) = true;
    }
    if (!hasOurs && hasOthers) throw Unreadable{"it holds no progress table"};
    hasSums_ = true;  // a fresh save gets its sums from the start
    if (hasOurs) {
      // A table with other columns fails to prepare: SQLite reports that as a plain error.
      hasSums_ = prepares("SELECT key, type, value, sum FROM progress");
      if (!hasSums_ && !prepares("SELECT key, type, value FROM progress"))
        throw Unreadable{"its progress table has other columns"};
      loaded_ = readAll(hasSums_);
      haveLoaded_ = true;
    }
  }

  bool prepares(const char* sql) {
    sqlite3_stmt* probe = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql, -1, &probe, nullptr);
    sqlite3_finalize(probe);
    return rc == SQLITE_OK;
  }

  std::map<std::string, StoreValue, std::less<>> readAll(bool withSums) {
    std::map<std::string, StoreValue, std::less<>> values;
    Statement rows(db_,
                   withSums ? "SELECT key, type, value, sum FROM progress" : "SELECT key, type, value FROM progress");
    while (rows.step()) {
      std::string key = rows.text(0);
      StoreValue v = readRow(rows);
      // A row without a sum was written by a build from before sums: it loads as it is.
      if (withSums && rows.type(3) != SQLITE_NULL &&
          (rows.type(3) != SQLITE_INTEGER || uint64_t(rows.integer(3)) != rowChecksum(key, v)))
        throw Unreadable{"the checksum of key \"" + key +
                         "\" does not match: the file was damaged or changed outside the game"};
      values.emplace(std::move(key), std::move(v));
    }
    return values;
  }

  // Sets the save up for writing (log mode, table, sums for an old save, statements) unless done.
  // False with the reason when the disk refuses; the next commit tries again.
  bool ready(std::string& error) {
    if (ready_) return true;
    try {
      {
        Statement wal(db_, "PRAGMA journal_mode = WAL");
        if (!wal.step() || wal.text(0) != "wal") throw SqlFailure{SQLITE_CANTOPEN, "cannot switch to WAL mode"};
      }
      // NORMAL in WAL mode: a crashed process loses nothing committed; only a power cut may lose
      // the last moments, and the file stays consistent either way.
      exec(db_, "PRAGMA synchronous = NORMAL");
      exec(db_, ("PRAGMA wal_autocheckpoint = " + std::to_string(kLogPages)).c_str());
      exec(db_, ("PRAGMA journal_size_limit = " + std::to_string(kLogBytes)).c_str());
      // Without a rowid the key's index is the table: one b-tree to update per changed key.
      exec(db_,
           "CREATE TABLE IF NOT EXISTS progress (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value, sum "
           "INTEGER) WITHOUT ROWID");
      if (!hasSums_) addSums();
      put_ = std::make_unique<Statement>(
          db_, "INSERT OR REPLACE INTO progress (key, type, value, sum) VALUES (?1, ?2, ?3, ?4)");
      del_ = std::make_unique<Statement>(db_, "DELETE FROM progress WHERE key = ?1");
      begin_ = std::make_unique<Statement>(db_, "BEGIN IMMEDIATE");
      commit_ = std::make_unique<Statement>(db_, "COMMIT");
      pageCount_ = std::make_unique<Statement>(db_, "PRAGMA page_count");
      settleGrowth();
      // From here on a busy file fails the frame at once (and the next frame tries again) rather
      // than stalling the game.
      sqlite3_busy_timeout(db_, 0);
      ready_ = true;
      return true;
    } catch (const SqlFailure& f) {
      error = plainCause(db_, f.rc, path_, f.message);
    } catch (const Unreadable& u) {
      error = plainCause(db_, SQLITE_CORRUPT, path_, u.why);
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

  // A save from before the sums: the column and every row's sum, in one transaction.
  void addSums() {
    std::map<std::string, StoreValue, std::less<>> rows = readAll(false);
    exec(db_, "BEGIN IMMEDIATE");
    exec(db_, "ALTER TABLE progress ADD COLUMN sum INTEGER");
    Statement set(db_, "UPDATE progress SET sum = ?1 WHERE key = ?2");
    for (const auto& [key, value] : rows) {
      set.bindInt(1, int64_t(rowChecksum(key, value)));
      set.bindText(2, key);
      set.run();
    }
    exec(db_, "COMMIT");
    hasSums_ = true;
  }

  // When the save has grown (new keys), its new pages go into the file at once, while the log is
  // still small: emptying a full log later needs the file to have its room already, and a nearly
  // full disk may not give it then.
  void settleGrowth() {
    pageCount_->step();
    int64_t pages = pageCount_->integer(0);
    pageCount_->run();  // to the end, ready for the next use
    if (pages <= settledPages_) return;
    if (sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr) == SQLITE_OK)
      settledPages_ = pages;
  }

  void write(const std::vector<StoreChange>& changes) {
    begin_->run();
    Statement& put = *put_;
    Statement& del = *del_;
    for (const StoreChange& c : changes) {
      if (!c.value) {
        del.bindText(1, c.key);
        del.run();
        continue;
      }
      const StoreValue& v = *c.value;
      put.bindText(1, c.key);
      put.bindText(2, kTypeNames[v.index()]);
      if (auto* i = std::get_if<int32_t>(&v)) put.bindInt(3, *i);
      else if (auto* f = std::get_if<float>(&v)) put.bindDouble(3, *f);
      else put.bindText(3, std::get<std::string>(v));
      put.bindInt(4, int64_t(rowChecksum(c.key, v)));
      put.run();
    }
    commit_->run();
  }

  std::string path_;
  std::string vfs_;
  std::unique_ptr<SaveLock> lock_;  // first in, last out: held for as long as the file is open
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> put_, del_, begin_, commit_, pageCount_;
  int64_t settledPages_ = 0;  // pages known to be in the file itself, not only in its log
  std::map<std::string, StoreValue, std::less<>> loaded_;
  bool haveLoaded_ = false;
  bool hasSums_ = false;
  bool ready_ = false;
  std::string unwritable_;
};

// Moves a bad save (and its write-ahead log, which belongs to it) to the first free PATH.corrupt-N.
std::string keepAside(const std::string& path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (int n = 1;; ++n) {
    std::string aside = path + ".corrupt-" + std::to_string(n);
    if (fs::exists(aside, ec) || fs::exists(aside + "-wal", ec)) continue;
    fs::rename(path, aside, ec);
    if (ec) throw StoreError("cannot keep unreadable save " + path + " aside: " + ec.message());
    if (fs::exists(path + "-wal", ec)) fs::rename(path + "-wal", aside + "-wal", ec);
    fs::remove(path + "-shm", ec);  // only an index, rebuilt from the log
    return aside;
  }
}

}  // namespace

std::unique_ptr<StoreBackend> makeSqliteBackend(const std::string& path, std::string* warning, const char* vfs) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) throw StoreError("cannot create folder " + parent.string() + ": " + ec.message());

  auto backend = std::make_unique<SqliteBackend>(path, vfs);  // locks the save first
  try {
    backend->open();
    return backend;
  } catch (const Unreadable& u) {
    backend->close();
    std::string aside = keepAside(path);
    std::string msg = "progress save " + path + " could not be read (" + u.why + "); kept it as " + aside +
                      " and started a fresh save";
    if (warning) *warning = msg;
    else std::fprintf(stderr, "warning: %s\n", msg.c_str());
  }
  try {
    backend->open();
  } catch (const Unreadable& u) {
    throw StoreError("fresh progress save " + path + " is unreadable: " + u.why);
  }
  return backend;
}

}  // namespace tt

#else

namespace tt {
std::unique_ptr<StoreBackend> makeSqliteBackend(const std::string& path, std::string*, const char*) {
  throw StoreError("the browser build has no SQLite save (" + path + ")");
}
}  // namespace tt

#endif
