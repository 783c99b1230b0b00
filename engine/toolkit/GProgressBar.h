#pragma once
// GProgressBar: a toolkit bar filled from the left in proportion to value /
// max (clamped to 0..1; a max of 0 or less shows an empty bar), over its
// background colour.
#include "engine/core/Color.h"
#include "engine/toolkit/GObject.h"

namespace engine {

class GProgressBar : public GObject {
 public:
  double value = 0;
  double max = 100;
  Color color{0.3f, 0.8f, 0.4f, 1};
  Color backgroundColor{0.15f, 0.15f, 0.15f, 1};

  // The filled part, 0..1.
  double fraction() const;
  void Draw(ToolkitCanvas& canvas) override;
};

}  // namespace engine
