// The browser build's save: the page's localStorage behind the text-slot back end.
#ifdef __EMSCRIPTEN__
#include <emscripten.h>

#include <cstdio>
#include <string>
#include <vector>

#include "host/store.h"

namespace {

// localStorage may be missing or throw (private modes, storage turned off, quota): every call
// catches and answers "absent" / "not stored" instead of aborting the game.
// JavaScript inside: the C++ layout would break it.
// clang-format off
EM_JS(int, tt_local_storage_usable, (), {
  try {
    var probe = "tickettown.probe";
    window.localStorage.setItem(probe, "1");
    window.localStorage.removeItem(probe);
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

// Byte length of the slot's UTF-8 text, or -1 when absent.
// JavaScript inside: the C++ layout would break it.
// clang-format off
EM_JS(int, tt_local_storage_length, (const char* name), {
  try {
    var v = window.localStorage.getItem(UTF8ToString(name));
    return v === null ? -1 : lengthBytesUTF8(v);
  } catch (e) {
    return -1;
  }
});
// clang-format on

// JavaScript inside: the C++ layout would break it.
// clang-format off
EM_JS(void, tt_local_storage_copy, (const char* name, char* out, int size), {
  try {
    var v = window.localStorage.getItem(UTF8ToString(name));
    stringToUTF8(v === null ? "" : v, out, size);
  } catch (e) {
    stringToUTF8("", out, size);
  }
});
// clang-format on

// JavaScript inside: the C++ layout would break it.
// clang-format off
EM_JS(int, tt_local_storage_set, (const char* name, const char* text), {
  try {
    window.localStorage.setItem(UTF8ToString(name), UTF8ToString(text));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

class LocalStorageSlots final : public tt::TextSlots {
 public:
  std::optional<std::string> get(const std::string& name) override {
    int n = tt_local_storage_length(name.c_str());
    if (n < 0) return std::nullopt;
    std::vector<char> buf(size_t(n) + 1);
    tt_local_storage_copy(name.c_str(), buf.data(), int(buf.size()));
    return std::string(buf.data(), size_t(n));
  }
  // Our save texts are ASCII (see store_text.cpp), so no NUL can cut them short on the way.
  bool set(const std::string& name, const std::string& text) override {
    return tt_local_storage_set(name.c_str(), text.c_str()) != 0;
  }
};

// The slot's text moves to `to` (replacing what was there) and the slot is emptied; 0 when the
// page cannot do it, and then nothing changed.
// JavaScript inside: the C++ layout would break it.
// clang-format off
EM_JS(int, tt_local_storage_move, (const char* from, const char* to), {
  try {
    var v = window.localStorage.getItem(UTF8ToString(from));
    if (v !== null) window.localStorage.setItem(UTF8ToString(to), v);
    window.localStorage.removeItem(UTF8ToString(from));
    return 1;
  } catch (e) {
    return 0;
  }
});
// clang-format on

std::string saveSlot(const std::string& keyPrefix) { return keyPrefix + ".progress"; }

}  // namespace

namespace tt {

std::string browserSaveAsideSlot(const std::string& keyPrefix) { return saveSlot(keyPrefix) + ".previous"; }

bool setBrowserSaveAside(const std::string& keyPrefix) {
  return tt_local_storage_move(saveSlot(keyPrefix).c_str(), browserSaveAsideSlot(keyPrefix).c_str()) != 0;
}

std::unique_ptr<StoreBackend> openBrowserStore(std::string keyPrefix, std::string* warning) {
  if (!tt_local_storage_usable()) {
    std::string msg =
        "this page cannot keep a save (localStorage is unavailable); progress lasts until the page closes";
    if (warning) *warning = msg;
    else std::fprintf(stderr, "warning: %s\n", msg.c_str());
    return nullptr;
  }
  return makeTextSlotBackend(std::make_unique<LocalStorageSlots>(), saveSlot(keyPrefix), warning);
}

}  // namespace tt
#endif
