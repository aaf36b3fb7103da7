#include "host/store.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#ifndef __EMSCRIPTEN__
#include <sqlite3.h>
#endif

namespace tt {

// ---- Store -------------------------------------------------------------------------------------

Store::Store(std::unique_ptr<StoreBackend> backend)
    : backend_(backend ? std::move(backend) : makeMemoryBackend()) {
  values_ = backend_->load();
}

Store::~Store() { flush(); }  // the last frame's changes must not be lost on exit

int32_t Store::getInt(std::string_view key, int32_t def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const int32_t* v = std::get_if<int32_t>(&it->second);
  return v ? *v : def;
}

float Store::getFloat(std::string_view key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return def;
  const float* v = std::get_if<float>(&it->second);
  return v ? *v : def;
}

std::string Store::getString(std::string_view key, std::string_view def) const {
  auto it = values_.find(key);
  if (it == values_.end()) return std::string(def);
  const std::string* v = std::get_if<std::string>(&it->second);
  return v ? *v : std::string(def);
}

bool Store::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void Store::setInt(std::string_view key, int32_t v) { put(key, v); }
void Store::setFloat(std::string_view key, float v) { put(key, v); }
void Store::setString(std::string_view key, std::string_view v) { put(key, std::string(v)); }

void Store::put(std::string_view key, StoreValue v) {
  if (onWrite) onWrite(key, v);
  auto it = values_.find(key);
  // values_ mirrors the back end plus pending changes, so an unchanged value needs no write.
  if (it != values_.end() && it->second == v) return;
  if (it == values_.end()) it = values_.emplace(std::string(key), v).first;
  else it->second = v;
  pending_[std::string(key)] = std::move(v);
}

void Store::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  pending_[std::string(key)] = std::nullopt;
}

bool Store::flush() {
  if (pending_.empty()) return true;
  std::vector<StoreChange> changes;
  changes.reserve(pending_.size());
  for (auto& [key, value] : pending_) changes.push_back({key, value});
  std::string error;
  if (!backend_->commit(changes, error)) {
    // Keep the changes pending: the values stay readable and the next flush tries again,
    // so a full disk costs nothing once space is back.
    lastError_ = error.empty() ? "saving to " + backend_->describe() + " failed" : error;
    return false;
  }
  pending_.clear();
  lastError_.clear();
  return true;
}

// ---- memory back end ---------------------------------------------------------------------------

namespace {

class MemoryBackend final : public StoreBackend {
 public:
  std::map<std::string, StoreValue, std::less<>> load() override { return values_; }
  bool commit(const std::vector<StoreChange>& changes, std::string&) override {
    for (const auto& c : changes) {
      if (c.value) values_[c.key] = *c.value;
      else values_.erase(c.key);
    }
    return true;
  }
  std::string describe() const override { return "memory"; }

 private:
  std::map<std::string, StoreValue, std::less<>> values_;
};

}  // namespace

std::unique_ptr<StoreBackend> makeMemoryBackend() { return std::make_unique<MemoryBackend>(); }

std::string defaultSavePath() {
  namespace fs = std::filesystem;
  const char* xdg = std::getenv("XDG_DATA_HOME");
  fs::path base;
  // The XDG rules ignore a relative XDG_DATA_HOME.
  if (xdg && *xdg && fs::path(xdg).is_absolute()) base = xdg;
  else if (const char* home = std::getenv("HOME"); home && *home) base = fs::path(home) / ".local" / "share";
  else base = ".";
  return (base / "tickettown" / "progress.db").string();
}

// ---- SQLite back end ---------------------------------------------------------------------------

#ifndef __EMSCRIPTEN__
namespace {

// Error that means "this file is not a save we can read" (as opposed to "cannot open at all").
struct Unreadable {
  std::string why;
};

class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) fail();
  }
  ~Statement() { sqlite3_finalize(st_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // True while a row is available.
  bool step() {
    int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    fail();
  }
  // Runs to the end and makes the statement ready for the next use, also after an error.
  void run() {
    int rc = sqlite3_step(st_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) {
      std::string msg = sqlite3_errmsg(db_);
      sqlite3_reset(st_);
      sqlite3_clear_bindings(st_);
      throwFor(rc, msg);
    }
    sqlite3_reset(st_);
    sqlite3_clear_bindings(st_);
  }
  void bindText(int i, std::string_view s) {
    sqlite3_bind_text(st_, i, s.data(), int(s.size()), SQLITE_TRANSIENT);
  }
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
  [[noreturn]] void fail() { throwFor(sqlite3_errcode(db_), sqlite3_errmsg(db_)); }
  [[noreturn]] static void throwFor(int rc, const std::string& msg) {
    if (rc == SQLITE_NOTADB || rc == SQLITE_CORRUPT) throw Unreadable{msg};
    throw StoreError(msg);
  }
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

void exec(sqlite3* db, const char* sql) { Statement(db, sql).run(); }

// Type names as stored in the `type` column.
constexpr const char* kTypeNames[] = {"int", "float", "string"};

StoreValue readRow(const Statement& st) {
  std::string type = st.text(1);
  if (type == "int" && st.type(2) == SQLITE_INTEGER) {
    int64_t v = st.integer(2);
    if (v >= std::numeric_limits<int32_t>::min() && v <= std::numeric_limits<int32_t>::max())
      return int32_t(v);
  } else if (type == "float") {
    // SQLite keeps NaN as NULL.
    if (st.type(2) == SQLITE_NULL) return std::numeric_limits<float>::quiet_NaN();
    if (st.type(2) == SQLITE_FLOAT || st.type(2) == SQLITE_INTEGER) return float(st.real(2));
  } else if (type == "string" && st.type(2) == SQLITE_TEXT) {
    return st.text(2);
  }
  throw Unreadable{"key \"" + st.text(0) + "\" has an unreadable value"};
}

class SqliteBackend final : public StoreBackend {
 public:
  explicit SqliteBackend(std::string path) : path_(std::move(path)) {}
  ~SqliteBackend() override { close(); }

  // Opens and reads the whole save; throws Unreadable or StoreError.
  void open() {
    if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK) {
      std::string msg = db_ ? sqlite3_errmsg(db_) : "out of memory";
      close();
      throw StoreError("cannot open progress save " + path_ + ": " + msg);
    }
    sqlite3_busy_timeout(db_, 2000);
    // Read everything before writing anything, so a bad file is left exactly as it was.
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
    if (hasOurs) {
      // A table with other columns fails to prepare: SQLite reports that as a plain error.
      sqlite3_stmt* probe = nullptr;
      int rc = sqlite3_prepare_v2(db_, "SELECT key, type, value FROM progress", -1, &probe, nullptr);
      sqlite3_finalize(probe);
      if (rc != SQLITE_OK) throw Unreadable{"its progress table has other columns"};
      loaded_ = readAll();
      haveLoaded_ = true;
    }
    Statement wal(db_, "PRAGMA journal_mode = WAL");
    if (!wal.step() || wal.text(0) != "wal") throw StoreError("cannot switch " + path_ + " to WAL mode");
    // NORMAL in WAL mode: a crashed process loses nothing committed; only a power cut may lose
    // the last moments, and the file stays consistent either way.
    exec(db_, "PRAGMA synchronous = NORMAL");
    // Without a rowid the key's index is the table: one b-tree to update per changed key.
    exec(db_, "CREATE TABLE IF NOT EXISTS progress (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value) WITHOUT ROWID");
    put_ = std::make_unique<Statement>(db_, "INSERT OR REPLACE INTO progress (key, type, value) VALUES (?1, ?2, ?3)");
    del_ = std::make_unique<Statement>(db_, "DELETE FROM progress WHERE key = ?1");
  }

  void close() {
    put_.reset();
    del_.reset();
    if (db_) sqlite3_close_v2(db_);
    db_ = nullptr;
  }

  std::map<std::string, StoreValue, std::less<>> load() override {
    // The first load hands over what opening read already.
    if (haveLoaded_) {
      haveLoaded_ = false;
      return std::move(loaded_);
    }
    try {
      return readAll();
    } catch (const Unreadable& u) {
      throw StoreError("reading " + path_ + " failed: " + u.why);
    }
  }

  bool commit(const std::vector<StoreChange>& changes, std::string& error) override {
    try {
      exec(db_, "BEGIN IMMEDIATE");
      Statement& put = *put_;
      Statement& del = *del_;
      for (const auto& c : changes) {
        if (!c.value) {
          del.bindText(1, c.key);
          del.run();
          continue;
        }
        put.bindText(1, c.key);
        put.bindText(2, kTypeNames[c.value->index()]);
        if (auto* i = std::get_if<int32_t>(&*c.value)) put.bindInt(3, *i);
        else if (auto* f = std::get_if<float>(&*c.value)) put.bindDouble(3, *f);
        else put.bindText(3, std::get<std::string>(*c.value));
        put.run();
      }
      exec(db_, "COMMIT");
      return true;
    } catch (const Unreadable& u) {
      error = "saving to " + path_ + " failed: " + u.why;
    } catch (const StoreError& e) {
      error = "saving to " + path_ + " failed: " + e.what();
    }
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
  }

  std::string describe() const override { return "sqlite:" + path_; }

 private:
  std::map<std::string, StoreValue, std::less<>> readAll() {
    std::map<std::string, StoreValue, std::less<>> values;
    Statement rows(db_, "SELECT key, type, value FROM progress");
    while (rows.step()) values.emplace(rows.text(0), readRow(rows));
    return values;
  }

  std::string path_;
  sqlite3* db_ = nullptr;
  std::unique_ptr<Statement> put_, del_;
  std::map<std::string, StoreValue, std::less<>> loaded_;
  bool haveLoaded_ = false;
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

std::unique_ptr<StoreBackend> makeSqliteBackend(const std::string& path, std::string* warning) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path parent = fs::path(path).parent_path();
  if (!parent.empty()) fs::create_directories(parent, ec);
  if (ec) throw StoreError("cannot create folder " + parent.string() + ": " + ec.message());

  auto backend = std::make_unique<SqliteBackend>(path);
  try {
    backend->open();
    return backend;
  } catch (const Unreadable& u) {
    backend->close();
    std::string aside = keepAside(path);
    std::string msg = "progress save " + path + " could not be read (" + u.why + "); kept it as " +
                      aside + " and started a fresh save";
    if (warning) *warning = msg;
    else std::fprintf(stderr, "warning: %s\n", msg.c_str());
  }
  backend = std::make_unique<SqliteBackend>(path);
  try {
    backend->open();
  } catch (const Unreadable& u) {
    throw StoreError("fresh progress save " + path + " is unreadable: " + u.why);
  }
  return backend;
}

#else

std::unique_ptr<StoreBackend> makeSqliteBackend(const std::string& path, std::string*) {
  throw StoreError("the browser build has no SQLite save (" + path + ")");
}

#endif

}  // namespace tt
