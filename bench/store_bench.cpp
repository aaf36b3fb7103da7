// What one frame's save costs: flushing a frame of changed keys to the SQLite save.
#include <benchmark/benchmark.h>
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
