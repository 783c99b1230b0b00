#pragma once
// Text: a UI component holding the text a label shows. Only the string is
// kept here; laying it out is the renderer's business.
#include <string>

#include "engine/scene/Behaviour.h"

namespace engine {

class Text : public Behaviour {
 public:
  const std::string& text() const { return text_; }
  void set_text(std::string text) { text_ = std::move(text); }

 private:
  std::string text_;
};

}  // namespace engine
