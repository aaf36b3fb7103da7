// The pick every waiting character makes among seats, tables or stops: a uniformly random free one.
#pragma once
#include <cstdint>
#include <vector>

#include "host/handles.h"
#include "host/services.h"

namespace tt {

// A uniformly random entry of `list` that `isFree` accepts, or null when none does (the caller
// tries again later instead of drawing forever). It draws until it hits a free one, so a run's
// random sequence depends on how many were taken.
template <class T, class IsFree>
T* drawFree(Random& random, const std::vector<Ref<T>>& list, IsFree isFree) {
  bool anyFree = false;
  for (const Ref<T>& r : list)
    if (T* t = r.get(); t && isFree(*t)) anyFree = true;
  if (!anyFree) return nullptr;
  for (;;) {
    T* t = list[size_t(random.range(0, int32_t(list.size())))].get();
    if (t && isFree(*t)) return t;
  }
}

}  // namespace tt
