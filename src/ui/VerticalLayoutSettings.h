#pragma once
// VerticalLayoutSettings: the spacing of a vertical recycled list (pixels).
class VerticalLayoutSettings {
 public:
  float paddingTop = 0;
  float paddingBottom = 0;
  float gap = 0;
};
