// Bitwise equality of plain values (poses, shapes, fields): what a cache may trust. Word by word
// and inline: a libc memcmp call costs more than the compare for values this small.
#pragma once
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace tt {

template <class T>
inline bool sameBits(const T& a, const T& b) {
  static_assert(std::is_trivially_copyable_v<T> && sizeof(T) % 4 == 0, "plain values of whole words only");
  uint32_t x[sizeof(T) / 4], y[sizeof(T) / 4];
  std::memcpy(x, &a, sizeof(T));
  std::memcpy(y, &b, sizeof(T));
  uint32_t diff = 0;
  for (size_t i = 0; i < sizeof(T) / 4; ++i) diff |= x[i] ^ y[i];
  return diff == 0;
}

}  // namespace tt
