/*
 * Fills the object's global rectangle with its colour, read anew on each Draw, so a changed colour
 * shows the next time it is drawn.
 */
#include "engine/toolkit/GGraph.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/toolkit/ToolkitCanvas.h"

namespace engine {

void GGraph::Draw(ToolkitCanvas& canvas) { canvas.FillRect(GlobalRect(), Color32::From(color)); }

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GGraph>("engine", "GGraph")
      .Base<GObject>()
      .Constructor([] { return MakeRef<GGraph>(); })
      .Field("color", &GGraph::color);
}
