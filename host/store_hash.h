// The checksum the save back ends keep beside what they store, so a damaged save is caught when it
// is read instead of loading as a different game. FNV-1a over bytes, 64 bits, with a final mix.
#pragma once
#include <cstdint>
#include <cstring>
#include <string_view>

#include "host/store.h"

namespace tt {

class StoreHash {
 public:
  StoreHash& bytes(std::string_view s) {
    for (unsigned char c : s) h_ = (h_ ^ c) * 0x100000001b3ull;
    return *this;
  }
  // A whole number in one step (the final mix spreads it).
  StoreHash& number(uint64_t v) {
    h_ = (h_ ^ v) * 0x9e3779b97f4a7c15ull;
    h_ ^= h_ >> 29;
    return *this;
  }
  uint64_t value() const {
    uint64_t z = h_;  // splitmix64's finaliser: every input bit reaches every output bit
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }

 private:
  uint64_t h_ = 0xcbf29ce484222325ull;
};

// One stored key and its value. Floats hash by value as the back ends give them back: every NaN
// alike and -0 as 0 (SQLite keeps neither apart).
inline uint64_t rowChecksum(std::string_view key, const StoreValue& v) {
  StoreHash h;
  h.number(key.size()).bytes(key).number(v.index());
  if (auto* i = std::get_if<int32_t>(&v)) {
    h.number(uint64_t(uint32_t(*i)));
  } else if (auto* f = std::get_if<float>(&v)) {
    uint32_t bits = 0;
    if (*f != *f) bits = 0x7fc00000u;
    else if (*f != 0) std::memcpy(&bits, f, sizeof bits);
    h.number(bits);
  } else {
    const auto& s = std::get<std::string>(v);
    h.number(s.size()).bytes(s);
  }
  return h.value();
}

}  // namespace tt
