// The progress save as one text (the browser's localStorage holds text, and one slot write is the
// only atomic step it offers). Plain ASCII, one key per line:
//   tickettown-progress 2
//   i <key> <decimal>        32-bit int
//   f <key> <8 hex digits>   32-bit float, its bits (NaN and -0 survive)
//   s <key> <text>           string
//   end <number of keys> <checksum>
// The end line tells a cut-off text from a short save; its checksum (16 hex digits, store_hash.h,
// of every line before it) catches a changed byte. Saves of version 1 have no checksum and load
// as they are. Keys and strings escape bytes outside '!'..'~' and '%' as %XX, so any bytes
// round-trip.
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>

#include "host/store.h"
#include "host/store_hash.h"

namespace tt {

namespace {

// The first line must equal one of these two texts exactly. encode writes only version 2, so a
// loaded version 1 save gains its checksum at the next commit.
constexpr std::string_view kHeader = "tickettown-progress 2";
constexpr std::string_view kHeaderWithoutChecksum = "tickettown-progress 1";

// Sixteen digits and the closing NUL fill the 17 bytes exactly. decode compares the result as
// text, so case and zero padding matter.
std::string checksumText(std::string_view body) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016" PRIX64, StoreHash().bytes(body).value());
  return buf;
}

// Escaping the space and the newline is what lets decode split the text on them: "a b%" becomes
// "a%20b%25".
void escapeInto(std::string& out, std::string_view s) {
  static const char* hex = "0123456789ABCDEF";
  for (char ch : s) {
    // Where char is signed, a byte such as 0xC3 would be negative and index in front of the table;
    // unsigned, it gives C and 3.
    auto b = static_cast<unsigned char>(ch);
    if (b <= 0x20 || b >= 0x7f || b == '%') {
      out += '%';
      out += hex[b >> 4];
      out += hex[b & 15];
    } else {
      out += ch;
    }
  }
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Undoes escapeInto, replacing what `out` held. On false, `out` keeps the part decoded so far.
bool unescape(std::string_view s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '%') {
      out += s[i];
      continue;
    }
    // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 refuses it.
    if (i + 2 >= s.size()) return false;
    int hi = hexDigit(s[i + 1]), lo = hexDigit(s[i + 2]);
    if (hi < 0 || lo < 0) return false;
    out += char(hi * 16 + lo);
    i += 2;
  }
  return true;
}

std::string encode(const std::map<std::string, StoreValue, std::less<>>& values) {
  std::string out(kHeader);
  out += '\n';
  for (const auto& [key, value] : values) {
    // The longest number text, " -2147483648\n", takes 13 characters and a NUL, so 16 bytes are
    // enough.
    char buf[16];
    if (auto* i = std::get_if<int32_t>(&value)) {
      out += "i ";
      escapeInto(out, key);
      std::snprintf(buf, sizeof buf, " %" PRId32 "\n", *i);
      out += buf;
    } else if (auto* f = std::get_if<float>(&value)) {
      uint32_t bits;
      std::memcpy(&bits, f, sizeof bits);
      out += "f ";
      escapeInto(out, key);
      std::snprintf(buf, sizeof buf, " %08" PRIX32 "\n", bits);
      out += buf;
    } else {
      out += "s ";
      escapeInto(out, key);
      out += ' ';
      escapeInto(out, std::get<std::string>(value));
      out += '\n';
    }
  }
  // The right side is built before anything is appended, so the checksum covers the header and the
  // key lines but not the end line. decode cuts its body at the same place.
  out += "end " + std::to_string(values.size()) + " " + checksumText(out) + "\n";
  return out;
}

// Fills `values`; on failure says which line and what is wrong.
bool decode(std::string_view text, std::map<std::string, StoreValue, std::less<>>& values, std::string& why) {
  // A failure part way leaves the keys read so far in `values`; open clears them.
  values.clear();
  const std::string_view whole = text;
  size_t lineNo = 0;
  bool ended = false, checked = false;
  while (!text.empty()) {
    ++lineNo;
    // The end line needs its '\n' as well, so a save that lost only its last byte is refused too.
    size_t nl = text.find('\n');
    if (nl == std::string_view::npos) {
      why = "line " + std::to_string(lineNo) + " is cut off";
      return false;
    }
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl + 1);
    auto bad = [&](const std::string& what) {
      why = "line " + std::to_string(lineNo) + ": " + what;
      return false;
    };
    if (ended) return bad("text after the end line");
    if (lineNo == 1) {
      if (line == kHeader) checked = true;
      else if (line != kHeaderWithoutChecksum) return bad("not a Ticket Town save");
      continue;
    }
    size_t s1 = line.find(' ');
    // Without this test a line that has no space would search from npos + 1, which wraps round to
    // 0.
    size_t s2 = s1 == std::string_view::npos ? s1 : line.find(' ', s1 + 1);
    std::string_view kind = line.substr(0, s1);
    if (kind == "end") {
      const std::string count = std::to_string(values.size());
      std::string_view rest = s1 == std::string_view::npos ? std::string_view() : line.substr(s1 + 1);
      if (rest.substr(0, rest.find(' ')) != count) return bad("the key count does not match");
      if (checked) {
        // `line` is a view into `whole`, so the pointer difference is the offset of the end line,
        // and `body` is every byte before it.
        std::string_view body = whole.substr(0, size_t(line.data() - whole.data()));
        if (rest != count + " " + checksumText(body))
          return bad("the checksum does not match: the save was damaged or changed outside the game");
      } else if (rest != count) {
        return bad("the key count does not match");
      }
      ended = true;
      continue;
    }
    // A key line has exactly two spaces, since escaped text holds none. An empty string still
    // passes: "s name " has both spaces and an empty value.
    if (s2 == std::string_view::npos || line.find(' ', s2 + 1) != std::string_view::npos)
      return bad("expected a kind, a key and a value");
    std::string key;
    if (!unescape(line.substr(s1 + 1, s2 - s1 - 1), key)) return bad("bad escape in the key");
    std::string_view raw = line.substr(s2 + 1);
    StoreValue v;
    if (kind == "i") {
      int32_t n = 0;
      // from_chars takes no leading space or '+' and reports an out-of-range number through `ec`.
      // The check on `end` refuses trailing characters, as in "12x".
      auto [end, ec] = std::from_chars(raw.data(), raw.data() + raw.size(), n);
      if (raw.empty() || ec != std::errc() || end != raw.data() + raw.size())
        return bad("\"" + key + "\" is not a 32-bit integer");
      v = n;
    } else if (kind == "f") {
      uint32_t bits = 0;
      if (raw.size() != 8) return bad("\"" + key + "\" is not a float");
      for (char c : raw) {
        int d = hexDigit(c);
        if (d < 0) return bad("\"" + key + "\" is not a float");
        bits = bits * 16 + uint32_t(d);
      }
      float f;
      std::memcpy(&f, &bits, sizeof f);
      v = f;
    } else if (kind == "s") {
      std::string str;
      if (!unescape(raw, str)) return bad("bad escape in the value of \"" + key + "\"");
      v = std::move(str);
    } else {
      return bad("unknown kind \"" + std::string(kind) + "\"");
    }
    // emplace changes nothing when the key exists, so a duplicate makes the whole save unreadable
    // instead of one value quietly winning.
    if (!values.emplace(std::move(key), std::move(v)).second) return bad("a key appears twice");
  }
  if (!ended) {
    why = lineNo == 0 ? "it is empty" : "it is cut off before its end line";
    return false;
  }
  return true;
}

void report(std::string* warning, const std::string& msg) {
  if (warning) *warning = msg;
  else std::fprintf(stderr, "warning: %s\n", msg.c_str());
}

// Keeps the whole save in values_ as it was last read or stored. The constructor reads nothing, so
// open must run before load or commit; each commit then rewrites the entire slot.
class TextSlotBackend final : public StoreBackend {
 public:
  TextSlotBackend(std::unique_ptr<TextSlots> slots, std::string name)
      : slots_(std::move(slots)), name_(std::move(name)) {}

  // Reads the save; false when it is unreadable and could not be kept aside.
  bool open(std::string* warning) {
    std::optional<std::string> text = slots_->get(name_);
    if (!text) return true;  // a first run
    std::string why;
    if (decode(*text, values_, why)) return true;
    values_.clear();
    // The unreadable text is copied before a commit can overwrite the slot. If the copy fails,
    // false makes makeTextSlotBackend return null, so no commit can destroy the only copy.
    std::optional<std::string> aside = keepAside(*text);
    if (!aside) {
      report(warning, "progress save " + name_ + " could not be read (" + why +
                          ") and could not be kept aside; it was left as it is and nothing will be saved");
      return false;
    }
    report(warning, "progress save " + name_ + " could not be read (" + why + "); kept it as " + *aside +
                        " and started a fresh save");
    return true;
  }

  std::map<std::string, StoreValue, std::less<>> load() override { return values_; }

  bool commit(const std::vector<StoreChange>& changes, std::string& error) override {
    // Changes go to a copy, in order, so the last change to a key wins. A change without a value
    // erases its key, and erasing a missing key is no error.
    auto next = values_;
    for (const auto& c : changes) {
      auto it = next.find(c.key);
      if (!c.value) {
        if (it != next.end()) next.erase(it);
      } else if (it != next.end()) {
        it->second = *c.value;
      } else {
        next.emplace(std::string(c.key), *c.value);
      }
    }
    if (!slots_->set(name_, encode(next))) {
      error = "the browser refused to store " + name_ + " (its storage for this site is full or turned off)";
      return false;
    }
    values_ = std::move(next);  // only once it is stored: a refused frame stays pending
    return true;
  }

  std::string describe() const override { return "text slot " + name_; }

 private:
  // Copies an unreadable save to the first free name.corrupt-N; never writes over one.
  std::optional<std::string> keepAside(const std::string& text) {
    // With .corrupt-1 and .corrupt-2 taken, the text goes to .corrupt-3. A refused write ends the
    // search at once.
    for (int n = 1;; ++n) {
      std::string aside = name_ + ".corrupt-" + std::to_string(n);
      if (slots_->get(aside)) continue;
      if (!slots_->set(aside, text)) return std::nullopt;
      return aside;
    }
  }

  std::unique_ptr<TextSlots> slots_;
  std::string name_;
  std::map<std::string, StoreValue, std::less<>> values_;
};

}  // namespace

std::unique_ptr<StoreBackend> makeTextSlotBackend(std::unique_ptr<TextSlots> slots, std::string name,
                                                  std::string* warning) {
  auto backend = std::make_unique<TextSlotBackend>(std::move(slots), std::move(name));
  if (!backend->open(warning)) return nullptr;
  return backend;
}

}  // namespace tt
