// The progress store: typed key-value pairs that survive a restart. Writes land in memory at once;
// the world flushes each frame's changes to the back end in one transaction.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

namespace tt {

using StoreValue = std::variant<int32_t, float, std::string>;

// One key's change in a flush. Views into the store: valid only during the commit call.
struct StoreChange {
  std::string_view key;
  const StoreValue* value = nullptr;  // null: deleted
};

// Where the values live between runs.
class StoreBackend {
 public:
  virtual ~StoreBackend() = default;
  // Everything stored (a file that cannot be read was already kept aside when it was opened).
  virtual std::map<std::string, StoreValue, std::less<>> load() = 0;
  // One transaction: all of the changes or none. False, with the reason in `error`, when nothing
  // was written. Never throws: the browser build runs without exceptions.
  // The reason reads as plain words that name the save, e.g. "the disk holding PATH is full".
  virtual bool commit(const std::vector<StoreChange>& changes, std::string& error) = 0;
  virtual std::string describe() const = 0;
  // Why this save cannot be written at all, known when it was opened (a read-only file); empty
  // when writes can be tried.
  virtual std::string unwritable() const { return {}; }
};

struct StoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

std::unique_ptr<StoreBackend> makeMemoryBackend();
// SQLite file in WAL mode, held for this process alone (PATH.lock; a second game on the same save
// gets a StoreError naming the file). A file that is not a readable save (damaged, failed
// checksum, not a save at all) is renamed to PATH.corrupt-N and a warning is returned through
// `warning` before a fresh store starts. A save that can be read but not written opens, and its
// backend says why in unwritable(). `vfs` names a registered SQLite VFS (tests inject faults).
std::unique_ptr<StoreBackend> makeSqliteBackend(const std::string& path, std::string* warning = nullptr,
                                                const char* vfs = nullptr);

// A page's named text slots: the browser's localStorage, or a map in tests.
class TextSlots {
 public:
  virtual ~TextSlots() = default;
  virtual std::optional<std::string> get(const std::string& name) = 0;
  virtual bool set(const std::string& name, const std::string& text) = 0;  // false: not stored (quota)
};
// The whole save as one text in the slot `name`; each flush is one write of that slot, so a frame
// lands whole or not at all (the browser has no transactions). A slot whose text is not a
// readable save is copied to name.corrupt-N first, reported through `warning` (or stderr), and a
// fresh save starts; the copy is never overwritten. If it cannot be copied, the slot is left as
// it is, the warning says so, and the result is null (a World then keeps progress in memory).
// Throws nothing.
std::unique_ptr<StoreBackend> makeTextSlotBackend(std::unique_ptr<TextSlots> slots, std::string name,
                                                  std::string* warning = nullptr);
#ifdef __EMSCRIPTEN__
// The browser build's save: the page's localStorage, slot "<keyPrefix>.progress" (one write per
// frame that changed something). Null, with the reason in `warning` (or on stderr), when the page
// cannot keep a save (no localStorage, as in some private modes) or holds an unreadable one it
// cannot keep aside; hand the result to WorldOptions::storeBackend either way (null: in memory).
std::unique_ptr<StoreBackend> openBrowserStore(std::string keyPrefix = "tickettown", std::string* warning = nullptr);
// Start over: the save moves aside to "<keyPrefix>.progress.previous" (replacing the one kept
// there before), so the next start is a fresh town. Close the store first (nothing may write the
// old save again). False when the page cannot do it; nothing changed then.
bool setBrowserSaveAside(const std::string& keyPrefix = "tickettown");
std::string browserSaveAsideSlot(const std::string& keyPrefix = "tickettown");
#endif

// $XDG_DATA_HOME/tickettown/progress.db, or ~/.local/share/tickettown/progress.db.
std::string defaultSavePath();

class Store {
 public:
  explicit Store(std::unique_ptr<StoreBackend> backend);  // null: in memory
  ~Store();

  // Reads name their default; a key written as another type reads as the default.
  int32_t getInt(std::string_view key, int32_t def = 0) const;
  float getFloat(std::string_view key, float def = 0) const;
  std::string getString(std::string_view key, std::string_view def = "") const;
  bool hasKey(std::string_view key) const;

  void setInt(std::string_view key, int32_t v);
  void setFloat(std::string_view key, float v);
  void setString(std::string_view key, std::string_view v);
  void deleteKey(std::string_view key);

  // Writes this frame's changes in one transaction (the world calls it after every frame).
  // On failure the changes stay pending for the next flush and lastError() says why.
  bool flush();
  // True while saves fail: since the last flush failed, or since opening a save that cannot be
  // written. Cleared by the next flush that lands.
  bool failing() const { return failing_; }
  // Why saves fail, in plain words naming the save; empty while they work.
  const std::string& lastError() const { return lastError_; }
  // Flushes that failed since the store opened (a later success does not undo them).
  uint64_t failedFlushes() const { return failedFlushes_; }
  size_t pendingChanges() const { return dirty_.size(); }
  const std::map<std::string, StoreValue, std::less<>>& all() const { return values_; }
  StoreBackend& backend() { return *backend_; }

  // Called on every write, also of an unchanged value (for traces).
  std::function<void(std::string_view key, const StoreValue& v)> onWrite;

 private:
  // A key changed since the last flush that landed. Entries stay once made, so a frame that
  // changes known keys allocates nothing.
  struct Pending {
    const StoreValue* value = nullptr;  // into values_; null: deleted
    bool dirty = false;
  };
  // Hashed: looked up on every write of a frame, beside values_.
  struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
  };
  using PendingMap = std::unordered_map<std::string, Pending, KeyHash, std::equal_to<>>;
  void put(std::string_view key, StoreValue v);
  void markChanged(std::string_view key, const StoreValue* value);
  std::unique_ptr<StoreBackend> backend_;
  std::map<std::string, StoreValue, std::less<>> values_;
  PendingMap pending_;
  std::vector<PendingMap::value_type*> dirty_;  // in order of first change; elements outlive rehashes
  std::vector<StoreChange> changes_;            // reused by every flush
  std::string lastError_;
  bool failing_ = false;
  uint64_t failedFlushes_ = 0;
};

// Composed keys: decimal text of a 32-bit integer joined to a fixed word, no separator.
inline std::string numberKey(int32_t n, std::string_view suffix) { return std::to_string(n) + std::string(suffix); }
inline std::string prefixKey(std::string_view prefix, int32_t n) { return std::string(prefix) + std::to_string(n); }

}  // namespace tt
