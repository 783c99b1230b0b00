#pragma once
// GGraph: a toolkit object that fills its rectangle with one colour (panels,
// backgrounds, dimming layers). A fully transparent colour draws nothing but
// still takes clicks, as a modal layer does.
#include "engine/core/Color.h"
#include "engine/toolkit/GObject.h"

namespace engine {

class GGraph : public GObject {
 public:
  Color color = Color::white();
  void Draw(ToolkitCanvas& canvas) override;
};

}  // namespace engine
