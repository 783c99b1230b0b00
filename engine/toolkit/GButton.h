#pragma once
// GButton: a toolkit button: its rectangle filled with `color` (darker while
// the pointer holds it) and its title centred on it. Its click area is its
// rectangle; clicks run onClick (see GObject).
#include <string>

#include "engine/core/Color.h"
#include "engine/core/Ref.h"
#include "engine/toolkit/GObject.h"
#include "engine/toolkit/GTextField.h"

namespace engine {

class GButton : public GObject {
 public:
  GButton();

  const std::string& title() const { return label_->text(); }
  void set_title(std::string v) { label_->set_text(std::move(v)); }
  // The title's text field (font, size, colour); it is not a child of the root.
  GTextField* titleField() const { return label_.raw(); }

  Color color{0.2f, 0.45f, 0.85f, 1};
  // Set by the stage while a pointer is pressed on the button.
  bool pressed = false;

  void Draw(ToolkitCanvas& canvas) override;

 protected:
  void OnObjectDestroy() override;

 private:
  Ref<GTextField> label_;
};

}  // namespace engine
