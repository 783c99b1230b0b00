// Button calls set in a content file, apart from the listeners added at run time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/SceneLoader.h"
#include "engine/ui/Button.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

// The target's method and the run-time listener both write here, so one list shows their order. It
// outlives a test, hence the clear at the start.
std::vector<std::string> g_buttonCallsSeen;

class CallTarget : public Behaviour {
 public:
  void Open(const std::string& what) { g_buttonCallsSeen.push_back("Open " + what); }
};

// The two names join into the type tests.ButtonCallTarget that the content file asks for, and its
// calls find Open by the registered method name.
TOLVA_REFLECT {
  ClassBuilder<CallTarget>("tests", "ButtonCallTarget").Base<Behaviour>().Method("Open", &CallTarget::Open, {"what"});
}

TEST(ButtonCalls, ContentFileCallsRunBeforeRunTimeListenersAndOutliveRemoveAllListeners) {
  World world;
  tolva::test::LogCapture log;
  g_buttonCallsSeen.clear();
  Ref<GameObject> root = SceneLoader::InstantiateTemplate(R"({
    "name": "Panel",
    "components": [{"type": "tests.ButtonCallTarget"}],
    "children": [{"name": "Ok", "components": [{"type": "Button", "values": {
      "onClickCalls": [{"target": {"$ref": "Panel"}, "method": "Open", "argument": "shop"},
                       {"target": null, "method": "Open", "argument": "nothing"}]}}]}]
  })");
  ASSERT_TRUE(root);
  EXPECT_TRUE(log.Errors().empty()) << log.Errors().front();
  auto* button = root->transform()->Find("Ok")->gameObject()->GetComponent<Button>();
  ASSERT_TRUE(button);
  // The call with a null target is kept and counted, though it runs nothing.
  EXPECT_EQ(button->onClick().GetPersistentEventCount(), 2);
  button->onClick().AddListener([] { g_buttonCallsSeen.push_back("run-time"); });
  button->Press();
  button->onClick().RemoveAllListeners();
  // The call from the content file is still there and adds the second "Open shop", while the
  // run-time listener is gone.
  button->onClick().Invoke();
  EXPECT_EQ(g_buttonCallsSeen, (std::vector<std::string>{"Open shop", "run-time", "Open shop"}));
}

}  // namespace
}  // namespace engine
