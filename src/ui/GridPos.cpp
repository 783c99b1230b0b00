/*
 * Works out a cell's position and row-by-row index once, in the constructor; later changes to x or
 * y do not update them.
 */
#include "src/ui/GridPos.h"

#include <algorithm>

#include "engine/reflect/ClassBuilder.h"

GridPos::GridPos(int x0, int y0, int gridColCount, int gridRowCount, float gridW, float gridH)
    : _gridRowCount(gridRowCount), _gridColCount(gridColCount), _gridW(gridW), _gridH(gridH) {
  if (gridColCount == 0 || gridRowCount == 0) return;
  // Only the upper end is clamped, so a range end past the grid stops at the last cell: column 7
  // of 5 gives x = 4.
  x = std::min(x0, gridColCount - 1);
  y = std::min(y0, gridRowCount - 1);
  pixelX = static_cast<float>(x0) * gridW;
  pixelY = static_cast<float>(y0) * gridH;
  index = y * gridColCount + x;
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GridPos>("", "GridPos")
      .Constructor<int, int, int, int, float, float>({"x", "y", "gridColCount", "gridRowCount", "gridW", "gridH"})
      .Field("x", &GridPos::x)
      .Field("y", &GridPos::y)
      .Field("pixelX", &GridPos::pixelX)
      .Field("pixelY", &GridPos::pixelY)
      .Field("index", &GridPos::index)
      .Method("AxisFlip", &GridPos::AxisFlip);
}
