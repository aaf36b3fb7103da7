// Values grouped by grid cell without sorting: a hash of the cell keys numbers the cells, then one
// counting pass lays the values out cell by cell. Internal to the broad phase.
#pragma once
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace tt {

class CellTable {
 public:
  // Replaces the contents; values keep their relative order within a cell.
  void build(const std::vector<std::pair<uint64_t, uint32_t>>& entries) {
    size_t slots = 16;
    while (slots < 2 * entries.size()) slots *= 2;
    mask_ = slots - 1;
    slotCell_.assign(slots, -1);
    slotKey_.resize(slots);
    keys_.clear();
    cellOfEntry_.resize(entries.size());
    for (size_t i = 0; i < entries.size(); ++i) {
      uint64_t k = entries[i].first;
      size_t s = hash(k) & mask_;
      while (slotCell_[s] >= 0 && slotKey_[s] != k) s = (s + 1) & mask_;
      if (slotCell_[s] < 0) {
        slotCell_[s] = int32_t(keys_.size());
        slotKey_[s] = k;
        keys_.push_back(k);
      }
      cellOfEntry_[i] = uint32_t(slotCell_[s]);
    }
    start_.assign(keys_.size() + 1, 0);
    for (uint32_t c : cellOfEntry_) ++start_[c + 1];
    for (size_t c = 1; c < start_.size(); ++c) start_[c] += start_[c - 1];
    values_.resize(entries.size());
    fill_.assign(start_.begin(), start_.end() - 1);
    for (size_t i = 0; i < entries.size(); ++i) values_[fill_[cellOfEntry_[i]]++] = entries[i].second;
  }

  size_t cellCount() const { return keys_.size(); }
  uint64_t key(size_t cell) const { return keys_[cell]; }
  const uint32_t* begin(size_t cell) const { return values_.data() + start_[cell]; }
  const uint32_t* end(size_t cell) const { return values_.data() + start_[cell + 1]; }
  // The cell of a key, or -1 when no value lies there.
  long find(uint64_t k) const {
    if (slotCell_.empty()) return -1;
    for (size_t s = hash(k) & mask_;; s = (s + 1) & mask_) {
      if (slotCell_[s] < 0) return -1;
      if (slotKey_[s] == k) return slotCell_[s];
    }
  }

 private:
  static size_t hash(uint64_t k) {
    k ^= k >> 33;
    k *= 0xff51afd7ed558ccdull;
    k ^= k >> 33;
    return size_t(k);
  }
  size_t mask_ = 0;
  std::vector<int32_t> slotCell_;  // -1: empty slot
  std::vector<uint64_t> slotKey_;
  std::vector<uint64_t> keys_;   // by cell number
  std::vector<uint32_t> start_;  // values of cell c: [start_[c], start_[c + 1])
  std::vector<uint32_t> values_;
  std::vector<uint32_t> cellOfEntry_, fill_;  // scratch
};

}  // namespace tt
