// Frame times of the last frames, for the probe and the frame-time figures.
#pragma once
#include <array>
#include <cstddef>

namespace tt::app {

class FrameStats {
 public:
  static constexpr size_t kKept = 600;

  // intervalMs: since the previous frame began; workMs: what this frame spent stepping and drawing.
  void add(double intervalMs, double workMs) {
    interval_[next_] = intervalMs;
    work_[next_] = workMs;
    next_ = (next_ + 1) % kKept;
    if (count_ < kKept) ++count_;
  }
  size_t count() const { return count_; }
  // Oldest first.
  double interval(size_t i) const { return interval_[index(i)]; }
  double work(size_t i) const { return work_[index(i)]; }

 private:
  size_t index(size_t i) const { return (next_ + kKept - count_ + i) % kKept; }
  std::array<double, kKept> interval_{}, work_{};
  size_t next_ = 0, count_ = 0;
};

}  // namespace tt::app
