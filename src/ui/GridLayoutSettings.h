#pragma once
// GridLayoutSettings: the spacing and shape of a recycled grid (pixels).
// FLEXIBLE fits as many columns as the viewport holds (and writes that count
// back into constraintCount); the fixed constraints take constraintCount
// columns or rows.
enum class EGridConstraint { FLEXIBLE = 0, FIXED_COLUMN_COUNT = 1, FIXED_ROW_COUNT = 2 };

class GridLayoutSettings {
 public:
  float paddingLeft = 0;
  float paddingRight = 0;
  float paddingTop = 0;
  float paddingBottom = 0;
  float gapX = 0;
  float gapY = 0;
  EGridConstraint constraint = EGridConstraint::FLEXIBLE;
  int constraintCount = 2;
};
