// Float to int without undefined behaviour: out of range (a huge speed, a far-off point) clamps to
// the range, NaN gives the low end. Inside the range it truncates exactly as a cast does.
#pragma once
#include <climits>

namespace tt {

inline int clampedInt(float v, int lo = INT_MIN, int hi = INT_MAX) {
  if (!(v >= float(lo))) return lo;
  if (v >= float(hi)) return hi;  // float(INT_MAX) rounds up to 2^31, which no int holds
  return int(v);
}

}  // namespace tt
