#pragma once
// HorizontalLayoutSettings: the spacing of a horizontal recycled list (pixels).
class HorizontalLayoutSettings {
 public:
  float paddingLeft = 0;
  float paddingRight = 0;
  float gap = 0;
};
