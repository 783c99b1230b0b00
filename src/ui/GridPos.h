#pragma once
// GridPos: one cell of a recycled grid: its column and row (clamped to the
// grid), its pixel offset (from the unclamped column and row) and its entry
// index, row by row, or column by column after AxisFlip. A grid without
// columns or rows has only the cell (0, 0) with index -1.
class GridPos {
 public:
  GridPos() = default;
  GridPos(int x, int y, int gridColCount, int gridRowCount, float gridW, float gridH);

  // Numbers the cell column by column.
  void AxisFlip() { index = x * _gridRowCount + y; }

  int x = 0;
  int y = 0;
  float pixelX = 0;
  float pixelY = 0;
  int index = -1;
  int _gridRowCount = 0;
  int _gridColCount = 0;
  float _gridW = 0;
  float _gridH = 0;
};
