#include "engine/ui/Text.h"

#include "engine/reflect/ClassBuilder.h"

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Text>("engine", "Text")
      .Base<Behaviour>()
      .Property("text", [](const Text& t) { return t.text(); }, [](Text& t, std::string s) { t.set_text(std::move(s)); });
}
