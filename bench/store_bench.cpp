// What one frame's save costs: flushing a frame of changed keys to the SQLite save, side by side
// with a plain SQLite loop doing the same rows in one transaction with one prepared statement.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/store.h"

namespace fs = std::filesystem;
using namespace tt;

namespace {

struct TempSave {
  TempSave() {
    std::string tmpl = (fs::temp_directory_path() / "tt-bench-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    dir = tmpl;
  }
  ~TempSave() { fs::remove_all(dir); }
  std::string path() const { return (dir / "progress.db").string(); }
  fs::path dir;
};

// One frame in which `keys` buy points each record a tick: owed amount, paid amount, wallet.
void BM_SqliteFlushFrame(benchmark::State& state) {
  const int keys = int(state.range(0));
  TempSave save;
  Store store(makeSqliteBackend(save.path()));
  std::vector<std::string> owed, paid;
  for (int i = 0; i < keys; ++i) {
    owed.push_back(numberKey(i, "PurchaseAmount"));
    paid.push_back(numberKey(i, "Spendamount"));
  }
  int32_t tick = 0;
  for (auto _ : state) {
    ++tick;
    for (int i = 0; i < keys; ++i) {
      // Half ints, half floats: together `keys` changed keys.
      if (i % 2 == 0) store.setInt(owed[i], 100000 - tick);
      else store.setFloat(paid[i], float(tick));
    }
    if (!store.flush()) state.SkipWithError(store.lastError().c_str());
  }
  state.SetItemsProcessed(state.iterations() * keys);
  state.counters["keys_per_frame"] = keys;
}
BENCHMARK(BM_SqliteFlushFrame)->Arg(1)->Arg(500)->Unit(benchmark::kMicrosecond);

// The floor for BM_SqliteFlushFrame: the same frame as plain SQLite calls. Same table, same rows
// (key, type name, value, checksum), WAL with synchronous NORMAL. range(1) picks the log policy:
// 1 the store's (emptied at about 1 MiB, see store_sqlite.cpp), 0 SQLite's default (4 MiB, never
// cut back), so the cost of that policy shows apart from the store's own.
void BM_PlainSqliteFrame(benchmark::State& state) {
  const int keys = int(state.range(0));
  TempSave save;
  sqlite3* db = nullptr;
  sqlite3_open(save.path().c_str(), &db);
  std::string setup = "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL;";
  if (state.range(1)) setup += "PRAGMA wal_autocheckpoint = 256; PRAGMA journal_size_limit = 1048576;";
  setup +=
      "CREATE TABLE progress (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value, sum INTEGER) WITHOUT ROWID";
  if (sqlite3_exec(db, setup.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
  sqlite3_stmt* put = nullptr;
  sqlite3_prepare_v2(db, "INSERT OR REPLACE INTO progress (key, type, value, sum) VALUES (?1, ?2, ?3, ?4)", -1, &put,
                     nullptr);
  std::vector<std::string> names;
  for (int i = 0; i < keys; ++i) names.push_back(numberKey(i, i % 2 ? "Spendamount" : "PurchaseAmount"));
  int32_t tick = 0;
  for (auto _ : state) {
    ++tick;
    sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    for (int i = 0; i < keys; ++i) {
      sqlite3_bind_text(put, 1, names[i].data(), int(names[i].size()), SQLITE_STATIC);
      if (i % 2 == 0) {
        sqlite3_bind_text(put, 2, "int", 3, SQLITE_STATIC);
        sqlite3_bind_int64(put, 3, 100000 - tick);
      } else {
        sqlite3_bind_text(put, 2, "float", 5, SQLITE_STATIC);
        sqlite3_bind_double(put, 3, float(tick));
      }
      sqlite3_bind_int64(put, 4, tick);  // a checksum's worth of integer
      if (sqlite3_step(put) != SQLITE_DONE) state.SkipWithError(sqlite3_errmsg(db));
      sqlite3_reset(put);
    }
    if (sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) state.SkipWithError(sqlite3_errmsg(db));
  }
  sqlite3_finalize(put);
  sqlite3_close(db);
  state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_PlainSqliteFrame)
    ->ArgsProduct({{1, 500}, {1, 0}})
    ->ArgNames({"keys", "store_log"})
    ->Unit(benchmark::kMicrosecond);

// The browser's save: the same frame of 500 changed keys, written as the one localStorage text
// (here a string in memory, so this is the cost of building the text).
struct StringSlots : TextSlots {
  std::string text;
  std::optional<std::string> get(const std::string&) override { return std::nullopt; }
  bool set(const std::string&, const std::string& t) override {
    text = t;
    return true;
  }
};

void BM_TextSlotFlushFrame(benchmark::State& state) {
  const int keys = int(state.range(0));
  Store store(makeTextSlotBackend(std::make_unique<StringSlots>(), "tickettown.progress"));
  std::vector<std::string> names;
  for (int i = 0; i < keys; ++i) names.push_back(numberKey(i, i % 2 ? "Spendamount" : "PurchaseAmount"));
  int32_t tick = 0;
  for (auto _ : state) {
    ++tick;
    for (int i = 0; i < keys; ++i) {
      if (i % 2 == 0) store.setInt(names[i], 100000 - tick);
      else store.setFloat(names[i], float(tick));
    }
    if (!store.flush()) state.SkipWithError(store.lastError().c_str());
  }
  state.SetItemsProcessed(state.iterations() * keys);
}
BENCHMARK(BM_TextSlotFlushFrame)->Arg(500)->Unit(benchmark::kMicrosecond);

// Reading the wallet every frame, as the wallet display does.
void BM_StoreRead(benchmark::State& state) {
  Store store(makeMemoryBackend());
  for (int i = 0; i < 500; ++i) store.setInt(numberKey(i, "PurchaseAmount"), i);
  store.setInt("totaldollar", 10);
  for (auto _ : state) benchmark::DoNotOptimize(store.getInt("totaldollar"));
}
BENCHMARK(BM_StoreRead);

}  // namespace
