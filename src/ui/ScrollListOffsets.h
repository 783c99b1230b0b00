#pragma once
// ScrollListOffsets: running sums of the entry sizes of a linear recycled
// list, so finding the first visible entry and an entry's offset costs the
// same for 100 entries as for 100,000.
//
// Offsets are added up in float in entry order, as a walk from the first
// entry would, so both give the same positions. Sizes that shrink the sum
// (negative sizes or gaps) fall back to that walk.
#include <vector>

class ScrollListOffsets {
 public:
  // Rebuilds from sizes[i] (heights or widths).
  void Build(const std::vector<float>& sizes, float padding, float gap);
  void Invalidate() { valid_ = false; }
  bool valid(float padding, float gap) const { return valid_ && padding == padding_ && gap == gap_; }

  // padding + the sum of (size + gap) of the entries before `i`.
  float StartOf(int i) const;
  // The first entry whose far edge reaches `start`; the entry count if none.
  int FirstVisible(float start) const;
  int count() const { return static_cast<int>(sizes_.size()); }

 private:
  std::vector<float> starts_;
  std::vector<float> sizes_;
  float padding_ = 0;
  float gap_ = 0;
  bool monotonic_ = true;
  bool valid_ = false;
};
