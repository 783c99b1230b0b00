/*
 * Checks how SceneLoader turns JSON text into live objects, from a single template or from a scene
 * with several roots. Probe behaviours are registered by reflection, so the loader can create them
 * by type name and fill their members by field name. The probe copies some members in Awake, which
 * lets the tests see whether values and references were in place before hooks ran. Broken input is
 * judged by the exact error lines captured in the log and by what still got loaded.
 */
#include "engine/scene/SceneLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reflect/ClassBuilder.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace loadprobe {

// Used as an element of Widget::injections, so a reference has to be resolved inside a struct that
// sits inside an array.
struct Injection {
  std::string name;
  engine::GameObject* value = nullptr;
};

class Label : public engine::Behaviour {
 public:
  std::string text;
};

// Set only while a SceneLoaderTest runs; Awake skips it when null.
std::vector<std::string>* g_awakeLog = nullptr;

// Records what its fields held when Awake ran.
class Widget : public engine::Behaviour {
 public:
  int count = 0;
  std::string label;
  engine::Color tint;
  engine::Vector3 offset;
  engine::RuntimePlatform platform = engine::RuntimePlatform::LinuxPlayer;
  std::vector<std::string> words;
  std::vector<Injection> injections;
  engine::GameObject* target = nullptr;
  Label* title = nullptr;
  engine::Transform* anchor = nullptr;

  // Snapshots taken in Awake. Comparing them with the final members separates "set before Awake"
  // from "set at some point".
  std::string labelAtAwake;
  Label* titleAtAwake = nullptr;
  void Awake() override {
    labelAtAwake = label;
    titleAtAwake = title;
    if (g_awakeLog) g_awakeLog->push_back(gameObject()->name());
  }
};

}  // namespace loadprobe

// The names given here are the ones the JSON uses under "type" and "values". A member left out
// would be reported as unknown by the loader. labelAtAwake has a getter and no setter, which makes
// it the read-only case in the error test.
TOLVA_REFLECT {
  using namespace engine;
  using loadprobe::Widget;
  ClassBuilder<loadprobe::Injection>("", "Injection")
      .Constructor<>()
      .Field("name", &loadprobe::Injection::name)
      .Field("value", &loadprobe::Injection::value);
  ClassBuilder<loadprobe::Label>("", "Label").Base<Behaviour>().Field("text", &loadprobe::Label::text);
  ClassBuilder<Widget>("", "Widget")
      .Base<Behaviour>()
      .Field("count", &Widget::count)
      .Field("label", &Widget::label)
      .Field("tint", &Widget::tint)
      .Field("offset", &Widget::offset)
      .Field("platform", &Widget::platform)
      .Field("words", &Widget::words)
      .Field("injections", &Widget::injections)
      .Field("target", &Widget::target)
      .Field("title", &Widget::title)
      .Field("anchor", &Widget::anchor)
      .Property("labelAtAwake", [](const Widget& w) { return w.labelAtAwake; });
}

namespace engine {
namespace {

using loadprobe::Label;
using loadprobe::Widget;

// Covers the short forms: two numbers for a vector leave z at 0, three numbers for a rotation are
// Euler degrees, and four are a quaternion. Reference paths begin with the root's own name, so
// "Panel/Title" is the child Title. The component refers to children listed after it, so
// references can't be resolved while reading straight through.
constexpr const char* kPanel = R"({
  "name": "Panel",
  "layer": 5,
  "tag": "UI",
  "position": [1, 2, 3],
  "rotation": [0, 0, 90],
  "scale": [2, 2],
  "components": [
    {"type": "Widget", "values": {
      "count": 3, "label": "hello", "tint": "#FF000080", "offset": [1, 2],
      "platform": "Android", "words": ["a", "b"],
      "injections": [{"name": "title", "value": {"$ref": "Panel/Title"}}],
      "target": {"$ref": "Panel/Body"},
      "title": {"$ref": "Panel/Title"},
      "anchor": {"$ref": "Panel/Body/Icon"}
    }}
  ],
  "children": [
    {"name": "Title", "components": [{"type": "Label", "values": {"text": "Welcome"}}]},
    {"name": "Body", "active": false, "children": [{"name": "Icon", "rotation": [0, 0, 0, 2]}]}
  ]
})";

class SceneLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { loadprobe::g_awakeLog = &awakeLog; }
  // awakeLog dies with the fixture, so the global pointer has to be dropped first.
  void TearDown() override { loadprobe::g_awakeLog = nullptr; }
  World world;
  tolva::test::LogCapture logs;
  std::vector<std::string> awakeLog;
};

TEST_F(SceneLoaderTest, BuildsTheTreeWithValuesInPlaceBeforeAwake) {
  Ref<GameObject> panel = SceneLoader::InstantiateTemplate(kPanel, nullptr, "UI/Panel.prefab");
  ASSERT_TRUE(panel);
  // The streamed text is evaluated only when the check fails, and then there is at least one
  // error, so index 0 exists.
  EXPECT_TRUE(logs.Errors().empty()) << logs.Errors()[0];
  EXPECT_TRUE(panel->activeInHierarchy());
  EXPECT_EQ(panel->layer(), 5);
  EXPECT_EQ(panel->tag(), "UI");
  Transform* t = panel->transform();
  EXPECT_EQ(t->localPosition(), Vector3(1, 2, 3));
  EXPECT_NEAR(t->localEulerAngles().z, 90, 1e-3);
  // The template gives only two numbers, and the missing z becomes 0, not 1.
  EXPECT_EQ(t->localScale(), Vector3(2, 2, 0));
  ASSERT_EQ(t->childCount(), 2);
  Transform* title = t->Find("Title");
  Transform* body = t->Find("Body");
  Transform* icon = t->Find("Body/Icon");
  ASSERT_TRUE(title && body && icon);
  EXPECT_FALSE(body->gameObject()->activeSelf());
  EXPECT_EQ(icon->localRotation(), Quaternion(0, 0, 0, 1));  // normalised

  auto* w = panel->GetComponent<Widget>();
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->count, 3);
  EXPECT_EQ(w->labelAtAwake, "hello");  // set before Awake
  // A non-null title at this point means the child and its Label already existed when the root's
  // Awake ran.
  EXPECT_EQ(w->titleAtAwake, title->gameObject()->GetComponent<Label>());
  EXPECT_FLOAT_EQ(w->tint.r, 1.0f);
  // The last two hex digits of "#FF000080" are the alpha: 0x80 is 128, and 128 / 255 is about
  // 0.502.
  EXPECT_NEAR(w->tint.a, 128 / 255.0f, 1e-6);
  EXPECT_EQ(w->offset, Vector3(1, 2, 0));
  EXPECT_EQ(w->platform, RuntimePlatform::Android);
  EXPECT_EQ(w->words, (std::vector<std::string>{"a", "b"}));
  ASSERT_EQ(w->injections.size(), 1u);
  EXPECT_EQ(w->injections[0].name, "title");
  EXPECT_EQ(w->injections[0].value, title->gameObject());
  EXPECT_EQ(w->target, body->gameObject());
  EXPECT_EQ(w->anchor, icon);  // a Transform member gets the object's transform
  EXPECT_EQ(title->gameObject()->GetComponent<Label>()->text, "Welcome");
}

TEST_F(SceneLoaderTest, EachInstantiationIsAnIndependentCopy) {
  auto parent = GameObject::Create("Canvas");
  Ref<GameObject> a = SceneLoader::InstantiateTemplate(kPanel, parent->transform());
  Ref<GameObject> b = SceneLoader::InstantiateTemplate(kPanel, parent->transform());
  ASSERT_TRUE(a && b);
  EXPECT_NE(a.raw(), b.raw());
  EXPECT_EQ(a->transform()->parent(), parent->transform());
  EXPECT_EQ(parent->transform()->childCount(), 2);
  EXPECT_EQ(a->transform()->localPosition(), Vector3(1, 2, 3));  // local values survive the parenting
  // References point inside each copy.
  EXPECT_EQ(b->GetComponent<Widget>()->target, b->transform()->Find("Body")->gameObject());
  a->GetComponent<Widget>()->count = 99;
  EXPECT_EQ(b->GetComponent<Widget>()->count, 3);
  Object::DestroyImmediate(a.raw());
  EXPECT_TRUE(b);
  // One entry per Widget, with nothing added by destroying the first copy.
  EXPECT_EQ(awakeLog, (std::vector<std::string>{"Panel", "Panel"}));
}

TEST_F(SceneLoaderTest, AnInactiveRootRunsNoHook) {
  Ref<GameObject> go = SceneLoader::InstantiateTemplate(
      R"({"name": "Hidden", "active": false, "components": [{"type": "Widget", "values": {"label": "x"}}]})");
  ASSERT_TRUE(go);
  EXPECT_FALSE(go->activeSelf());
  EXPECT_TRUE(awakeLog.empty());
  // Activation triggers the delayed Awake, which must still find the value loaded earlier.
  go->SetActive(true);
  EXPECT_EQ(go->GetComponent<Widget>()->labelAtAwake, "x");
}

TEST_F(SceneLoaderTest, ErrorsAreLoggedWithTheirPathAndTheRestLoads) {
  Ref<GameObject> go = SceneLoader::InstantiateTemplate(R"({
    "name": "Root",
    "colour": 1,
    "layer": 40,
    "components": [
      {"type": "Wigdet"},
      {"type": "Transform", "values": {"localScale": [3, 3, 3]}},
      {"type": "engine.GameObject"},
      {"type": "Widget", "values": {
        "count": "three", "label": "kept", "nope": 1, "title": {"$ref": "Root/Missing"},
        "target": {"$ref": "Root/Child", "component": "Label"}, "tint": [1, 2],
        "labelAtAwake": "x", "platform": "Amiga", "offset": [1, "y"]}}
    ],
    "children": [{"name": "Child"}, 7]
  })", nullptr, "broken.prefab");
  ASSERT_TRUE(go);
  // The order is part of the check. Problems with keys, component types and children come first,
  // and those in component values follow, so /children/1 precedes /components/3/values/count.
  // Values are therefore applied after the tree is built. The Transform entry at index 1 causes no
  // error: it sets values on the transform the object already has.
  std::vector<std::string> expected = {
      "SceneLoader: broken.prefab at /colour: unknown key \"colour\"",
      "SceneLoader: broken.prefab at /layer: expected an integer from 0 to 31, got an integer",
      "SceneLoader: broken.prefab at /components/0/type: unknown component type \"Wigdet\"",
      "SceneLoader: broken.prefab at /components/2/type: engine.GameObject is not a component that can be added",
      "SceneLoader: broken.prefab at /children/1: expected an object, got an integer",
      "SceneLoader: broken.prefab at /components/3/values/count: expected an integer, got a string",
      "SceneLoader: broken.prefab at /components/3/values/nope: Widget has no member \"nope\"",
      "SceneLoader: broken.prefab at /components/3/values/title/$ref: no object \"Root/Missing\" in this document",
      "SceneLoader: broken.prefab at /components/3/values/target/component: \"Root/Child\" has no Label",
      "SceneLoader: broken.prefab at /components/3/values/tint: expected an array of 3 or 4 numbers or \"#RRGGBB\", "
      "got an array",
      "SceneLoader: broken.prefab at /components/3/values/labelAtAwake: Widget.labelAtAwake is read-only",
      "SceneLoader: broken.prefab at /components/3/values/platform: RuntimePlatform has no member \"Amiga\"",
      "SceneLoader: broken.prefab at /components/3/values/offset/1: expected a number, got a string",
  };
  EXPECT_EQ(logs.Errors(), expected);
  // Everything that was valid is there.
  auto* w = go->GetComponent<Widget>();
  ASSERT_NE(w, nullptr);
  // The faulty members beside it stop neither this value nor the Awake that copies it.
  EXPECT_EQ(w->labelAtAwake, "kept");
  EXPECT_EQ(go->transform()->localScale(), Vector3(3, 3, 3));
  EXPECT_NE(go->transform()->Find("Child"), nullptr);
  // Layer 40 lies outside 0 to 31 and is refused, not clamped to 31, so the layer stays at 0.
  EXPECT_EQ(go->layer(), 0);
}

TEST_F(SceneLoaderTest, UnusableDocumentsGiveNothingAndOneErrorLine) {
  std::string deep;
  // Opens kMaxDepth + 2 nested objects around one innermost object, enough to pass the limit. The
  // closing loop must run the same number of times, or the text would fail as malformed JSON
  // instead of as too deep.
  for (int i = 0; i <= SceneLoader::kMaxDepth + 1; ++i) deep += R"({"children": [)";
  deep += "{}";
  for (int i = 0; i <= SceneLoader::kMaxDepth + 1; ++i) deep += "]}";
  struct Case {
    std::string json;
    std::string error;
  };
  // The inputs fail for different reasons: no text, text cut short, valid JSON whose root isn't an
  // object, a byte that isn't valid UTF-8, and a number beyond the range of a double. The messages
  // are matched as substrings, so the parser's own wording may follow.
  std::vector<Case> cases = {
      {"", "at /: malformed JSON: parse error at line 1, column 1"},
      {"{\"name\": ", "at /: malformed JSON"},
      {"[1, 2]", "at /: expected an object, got an array"},
      {"\"\xff\"", "at /: malformed JSON"},
      {"{\"name\": 1e999}", "at /: malformed JSON"},
  };
  for (auto& c : cases) {
    // Errors pile up in the capture, so it is emptied for each case to make the count of one
    // meaningful.
    logs.Clear();
    EXPECT_FALSE(SceneLoader::InstantiateTemplate(c.json)) << c.json;
    ASSERT_EQ(logs.Errors().size(), 1u) << c.json;
    EXPECT_NE(logs.Errors()[0].find(c.error), std::string::npos) << logs.Errors()[0];
  }
  // Too deep: the levels that fit load, the rest is refused with one line.
  logs.Clear();
  EXPECT_TRUE(SceneLoader::InstantiateTemplate(deep));
  ASSERT_EQ(logs.Errors().size(), 1u);
  EXPECT_NE(logs.Errors()[0].find("nested deeper than 64 levels"), std::string::npos);
}

TEST_F(SceneLoaderTest, SceneDocumentsLoadEveryRootWithCrossReferences) {
  // Launch refers to an object under UIRoot, a root listed after it, so the reference can only be
  // resolved once both roots are built.
  auto roots = SceneLoader::LoadSceneObjects(R"({"objects": [
    {"name": "Launch", "components": [{"type": "Widget", "values": {"target": {"$ref": "UIRoot/Top"}}}]},
    {"name": "UIRoot", "children": [{"name": "Top"}]}
  ]})");
  ASSERT_EQ(roots.size(), 2u);
  EXPECT_TRUE(logs.Errors().empty());
  EXPECT_EQ(roots[0]->GetComponent<Widget>()->target, roots[1]->transform()->GetChild(0)->gameObject());
  EXPECT_EQ(GameObject::Find("UIRoot/Top"), roots[1]->transform()->GetChild(0)->gameObject());

  // A scene document keeps its roots under "objects"; a single object's own keys at the top level
  // give no roots and an error.
  EXPECT_TRUE(SceneLoader::LoadSceneObjects(R"({"name": "x"})").empty());
  EXPECT_TRUE(logs.Contains("at /name: unknown key \"name\""));
}

}  // namespace
}  // namespace engine
