#include "engine/toolkit/GButton.h"

#include "engine/reflect/ClassBuilder.h"
#include "engine/toolkit/ToolkitCanvas.h"

namespace engine {

GButton::GButton() : label_(MakeRef<GTextField>()) {
  label_->set_align(1);
  label_->set_fontSize(20);
}

void GButton::Draw(ToolkitCanvas& canvas) {
  const Rect r = GlobalRect();
  Color fill = color;
  if (pressed) fill = {fill.r * 0.7f, fill.g * 0.7f, fill.b * 0.7f, fill.a};
  canvas.FillRect(r, Color32::From(fill));
  // The title centred: its field spans the button's width, its top placed so
  // the text's height sits in the middle.
  label_->SetSize(r.width, 0);
  label_->SetXY(r.x, r.y + (r.height - label_->textHeight()) / 2);
  label_->Draw(canvas);
}

void GButton::OnObjectDestroy() {
  label_->Dispose();
  GObject::OnObjectDestroy();
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GButton>("engine", "GButton")
      .Base<GObject>()
      .Constructor([] { return MakeRef<GButton>(); })
      .Property("title", &GButton::title, &GButton::set_title)
      .Property("titleField", &GButton::titleField)
      .Field("color", &GButton::color);
}
