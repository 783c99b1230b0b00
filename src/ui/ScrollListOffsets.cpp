/*
 * Computes every entry's start once, then answers offset and first-visible queries from the stored
 * sums.
 */
#include "src/ui/ScrollListOffsets.h"

#include <algorithm>

void ScrollListOffsets::Build(const std::vector<float>& sizes, float padding, float gap) {
  sizes_ = sizes;
  // The extra slot holds the position after the last entry: sizes {10, 20}, padding 5 and gap 2
  // give 5, 17, 39.
  starts_.resize(sizes.size() + 1);
  padding_ = padding;
  gap_ = gap;
  monotonic_ = true;
  float position = padding;
  float lastEnd = -3.4e38f;
  for (size_t i = 0; i < sizes.size(); ++i) {
    starts_[i] = position;
    const float end = position + sizes[i];
    // The binary search needs far edges that never decrease; otherwise FirstVisible walks the
    // entries.
    if (end < lastEnd) monotonic_ = false;
    lastEnd = end;
    position += sizes[i] + gap;
  }
  starts_[sizes.size()] = position;
  valid_ = true;
}

float ScrollListOffsets::StartOf(int i) const {
  if (starts_.empty()) return padding_;
  i = std::clamp(i, 0, static_cast<int>(starts_.size()) - 1);
  return starts_[i];
}

int ScrollListOffsets::FirstVisible(float start) const {
  const int n = count();
  if (!monotonic_) {
    for (int i = 0; i < n; ++i)
      if (starts_[i] + sizes_[i] >= start) return i;
    return n;
  }
  int lo = 0, hi = n;
  while (lo < hi) {
    const int mid = lo + (hi - lo) / 2;
    if (starts_[mid] + sizes_[mid] >= start)
      hi = mid;
    else
      lo = mid + 1;
  }
  return lo;
}
