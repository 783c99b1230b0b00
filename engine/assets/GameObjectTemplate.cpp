/*
 * Holds an object tree as JSON text and builds copies of it on request. Parse checks the
 * document's form and depth and then keeps the original text, not the parsed tree; Instantiate
 * passes that text to SceneLoader each time.
 */
#include "engine/assets/GameObjectTemplate.h"

#include <nlohmann/json.hpp>

#include "engine/core/Format.h"
#include "engine/scene/SceneLoader.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

GameObjectTemplate::GameObjectTemplate(std::string name, std::string json)
    : Object(std::move(name)), json_(std::move(json)) {}

Ref<GameObjectTemplate> GameObjectTemplate::Parse(std::span<const uint8_t> json, std::string name,
                                                  std::string& error) {
  // Checked once here so a bundle reports a broken template when it is
  // loaded, not at each instantiation.
  bool tooDeep = false;
  const nlohmann::json::parser_callback_t limitDepth = [&](int depth, nlohmann::json::parse_event_t,
                                                           nlohmann::json&) {
    // The flag stays set once raised, so the callback rejects all later events too and no more of
    // the tree is kept.
    if (depth > kMaxDepth) tooDeep = true;
    return !tooDeep;
  };
  // The last argument turns exceptions off: malformed or empty input gives a discarded value,
  // tested below.
  const auto doc = nlohmann::json::parse(json.begin(), json.end(), limitDepth, false);
  // Tested first because rejecting events can also leave doc discarded, which would then be
  // reported as not being an object.
  if (tooDeep) {
    error = Format("template nests deeper than {0} levels", kMaxDepth);
    return {};
  }
  if (doc.is_discarded() || !doc.is_object()) {
    error = "template is not a JSON object";
    return {};
  }
  return MakeRef<GameObjectTemplate>(std::move(name), std::string(json.begin(), json.end()));
}

Ref<GameObject> GameObjectTemplate::Instantiate(Transform* parent) const {
  return SceneLoader::InstantiateTemplate(json_, parent, name());
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<GameObjectTemplate>("engine", "GameObjectTemplate")
      .Base<Object>()
      .Property("text", [](const GameObjectTemplate& t) { return t.text(); })
      .Method("Instantiate", [](const GameObjectTemplate& t) { return t.Instantiate(); })
      .Method("Instantiate", [](const GameObjectTemplate& t, Transform* parent) { return t.Instantiate(parent); },
              {"parent"});
}
