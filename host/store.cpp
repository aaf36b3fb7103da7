#include "host/store.h"

#include <cstdlib>
#include <filesystem>

namespace tt {

// ---- Store -------------------------------------------------------------------------------------

Store::Store(std::unique_ptr<StoreBackend> backend) : backend_(backend ? std::move(backend) : makeMemoryBackend()) {
  values_ = backend_->load();
  lastError_ = backend_->unwritable();
  failing_ = !lastError_.empty();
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
  if (it == values_.end()) it = values_.emplace(std::string(key), std::move(v)).first;
  else it->second = std::move(v);
  markChanged(key, &it->second);
}

void Store::deleteKey(std::string_view key) {
  auto it = values_.find(key);
  if (it == values_.end()) return;
  values_.erase(it);
  markChanged(key, nullptr);
}

void Store::markChanged(std::string_view key, const StoreValue* value) {
  auto it = pending_.find(key);
  if (it == pending_.end()) it = pending_.emplace(std::string(key), Pending{}).first;
  it->second.value = value;  // values_'s nodes stay put, and only deleteKey erases (and clears this)
  if (!it->second.dirty) {
    it->second.dirty = true;
    dirty_.push_back(&*it);
  }
}

bool Store::flush() {
  if (dirty_.empty()) return true;
  changes_.clear();
  for (auto* p : dirty_) changes_.push_back({p->first, p->second.value});
  std::string error;
  bool ok = backend_->commit(changes_, error);
  changes_.clear();  // its views must not outlive this call
  if (!ok) {
    // Keep the changes pending: the values stay readable and the next flush tries again,
    // so a full disk costs nothing once space is back.
    lastError_ = error.empty() ? "saving to " + backend_->describe() + " failed" : error;
    failing_ = true;
    ++failedFlushes_;
    return false;
  }
  for (auto* p : dirty_) p->second.dirty = false;
  dirty_.clear();
  lastError_.clear();
  failing_ = false;
  return true;
}

// ---- memory back end ---------------------------------------------------------------------------

namespace {

class MemoryBackend final : public StoreBackend {
 public:
  std::map<std::string, StoreValue, std::less<>> load() override { return values_; }
  bool commit(const std::vector<StoreChange>& changes, std::string&) override {
    for (const auto& c : changes) {
      auto it = values_.find(c.key);
      if (!c.value) {
        if (it != values_.end()) values_.erase(it);
      } else if (it != values_.end()) {
        it->second = *c.value;
      } else {
        values_.emplace(std::string(c.key), *c.value);
      }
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

}  // namespace tt
