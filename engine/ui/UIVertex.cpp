#include "engine/ui/UIVertex.h"

#include "engine/reflect/ClassBuilder.h"

// Script description. Colours are the byte colour seen as a float colour.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<UIVertex>("engine", "UIVertex")
      .Constructor<>()
      .Field("position", &UIVertex::position)
      .Field("normal", &UIVertex::normal)
      .Field("tangent", &UIVertex::tangent)
      .Property("color", [](const UIVertex& v) { return v.color.ToColor(); },
                [](UIVertex& v, Color c) { v.color = Color32::From(c); })
      .Field("uv0", &UIVertex::uv0)
      .Field("uv1", &UIVertex::uv1)
      .Field("uv2", &UIVertex::uv2)
      .Field("uv3", &UIVertex::uv3)
      .StaticProperty("simpleVert", [] { return UIVertex::simpleVert(); });
}
