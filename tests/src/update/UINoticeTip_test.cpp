#include "src/update/UINoticeTip.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/SceneLoader.h"
#include "engine/scene/Transform.h"
#include "engine/world/World.h"
#include "src/core/Logger.h"
#include "src/lua/binding/LuaEnv.h"
#include "tests/support/LogCapture.h"

using engine::GameObject;
using engine::Ref;
using tolva::test::LogCapture;

namespace {

// A dialog template in the scene loader's form, with every part the tip binds.
std::string Slot(const std::string& name) {
  return R"({"name": ")" + name + R"(", "children": [{"name": "Button", "components": [{"type": "Button"}],
      "children": [{"name": "text", "components": [{"type": "engine.Text", "values": {"text": "?"}}]}]}]})";
}
const std::string kDialogTemplate = R"({
  "name": "NoticeTip",
  "children": [{"name": "Canvas", "children": [
    {"name": "BgRoot", "children": [{"name": "BgParent", "children": [
      {"name": "WinTitle", "components": [{"type": "Text"}]}]}]},
    {"name": "ContentRoot", "children": [
      {"name": "NoticeInfo", "components": [{"type": "Text", "values": {"text": "placeholder"}}]},
      )" + Slot("ButtonOne") + ",\n" + Slot("ButtonTwo") + ",\n" + Slot("ButtonThree") + R"(
    ]}
  ]}]
})";

constexpr double kDt = 1.0 / 60.0;

class Host : public engine::Behaviour {};

class UINoticeTipTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::ResetForTests();
    dialog = engine::SceneLoader::InstantiateTemplate(kDialogTemplate, nullptr, "NoticeTip.prefab");
    ASSERT_TRUE(dialog);
    tip = UINoticeTip::Instance();
    ASSERT_NE(tip, nullptr);
  }
  void TearDown() override { Logger::ResetForTests(); }

  engine::Button* Button(int slot) const {
    engine::Ref<engine::Button>* buttons[] = {&tip->buttonOne, &tip->buttonTwo, &tip->buttonThree};
    return buttons[slot]->get();
  }
  // Which of the three slots are shown, as "1.3".
  std::string ShownSlots() const {
    std::string out;
    const Ref<GameObject>* slots[] = {&tip->buttonOneGo, &tip->buttonTwoGo, &tip->buttonThreeGo};
    for (int i = 0; i < 3; ++i)
      if ((*slots[i])->activeSelf()) out += (out.empty() ? "" : ".") + std::to_string(i + 1);
    return out;
  }
  int ListenerCount() const {
    int n = 0;
    for (int i = 0; i < 3; ++i) n += Button(i)->onClick().listenerCount();
    return n;
  }

  engine::World world;
  LogCapture log;
  Ref<GameObject> dialog;
  UINoticeTip* tip = nullptr;
};

TEST_F(UINoticeTipTest, ATemplateWithTheChildPathsBindsEveryPartAndStartsHidden) {
  tip->set_UIGameObject(dialog.get());
  EXPECT_EQ(tip->UIGameObject(), dialog.get());
  EXPECT_EQ(tip->go.get(), dialog.get());
  engine::Transform* root = dialog->transform();
  const auto textAt = [&](const char* path) { return root->Find(path)->gameObject()->GetComponent<engine::Text>(); };
  EXPECT_EQ(tip->titleText.get(), textAt("Canvas/BgRoot/BgParent/WinTitle"));
  EXPECT_EQ(tip->noticeText.get(), textAt("Canvas/ContentRoot/NoticeInfo"));
  EXPECT_EQ(tip->buttonTwoGo.get(), root->Find("Canvas/ContentRoot/ButtonTwo")->gameObject());
  EXPECT_EQ(tip->buttonThree.get(),
            root->Find("Canvas/ContentRoot/ButtonThree/Button")->gameObject()->GetComponent<engine::Button>());
  EXPECT_EQ(tip->buttonOneText.get(), textAt("Canvas/ContentRoot/ButtonOne/Button/text"));
  EXPECT_EQ(tip->buttonOneText->text(), "?");  // the template's values arrived
  for (int i = 0; i < 3; ++i) EXPECT_NE(Button(i), nullptr);
  EXPECT_TRUE(log.Errors().empty());
  // The view follows IsShowing, false before any notice.
  EXPECT_FALSE(tip->IsShowing());
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_EQ(ShownSlots(), "");
  EXPECT_EQ(tip->progress(), 0.0f);
}

TEST_F(UINoticeTipTest, EachVariantShowsItsSlotsAndAClickAnswersWithItsIndex) {
  tip->set_UIGameObject(dialog.get());
  struct Case {
    int variant;     // buttons
    int pressSlot;   // 0..2
    std::string slots;
    int index;
  };
  const std::vector<Case> cases = {
      {1, 0, "1", 0}, {2, 0, "1.3", 0}, {2, 2, "1.3", 1}, {3, 0, "1.2.3", 0}, {3, 1, "1.2.3", 1}, {3, 2, "1.2.3", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.variant) + " buttons, slot " + std::to_string(c.pressSlot + 1));
    std::vector<std::string> calls;
    const auto record = [&](std::string name) {
      return [&calls, name] { calls.push_back(name + ":" + std::to_string(UINoticeTip::LastClickIndex())); };
    };
    if (c.variant == 1) tip->ShowOneButtonTip("T1", "C1", "ok", record("a"));
    if (c.variant == 2) tip->ShowTwoButtonTip("T2", "C2", "yes", "no", record("a"), record("b"));
    if (c.variant == 3) tip->ShowThreeButtonTip("T3", "C3", "x", "y", "z", record("a"), record("b"), record("c"));
    EXPECT_TRUE(tip->IsShowing());
    EXPECT_TRUE(dialog->activeSelf());
    EXPECT_EQ(UINoticeTip::LastClickIndex(), -1);
    EXPECT_FALSE(tip->isDone());
    EXPECT_EQ(ShownSlots(), c.slots);
    const std::string n = std::to_string(c.variant);
    EXPECT_EQ(tip->titleText->text(), "T" + n);
    EXPECT_EQ(tip->noticeText->text(), "C" + n);
    if (c.variant == 2) {
      EXPECT_EQ(tip->buttonOneText->text(), "yes");
      EXPECT_EQ(tip->buttonThreeText->text(), "no");
      Button(1)->Press();  // the hidden middle slot does nothing
      EXPECT_TRUE(calls.empty());
    }
    if (c.variant == 3) {
      EXPECT_EQ(tip->buttonTwoText->text(), "y");
    }

    Button(c.pressSlot)->Press();
    // The callback runs first, before the index is recorded.
    const std::string callbackName(1, static_cast<char>('a' + c.index));
    EXPECT_EQ(calls, std::vector<std::string>{callbackName + ":-1"});
    EXPECT_EQ(UINoticeTip::LastClickIndex(), c.index);
    EXPECT_TRUE(tip->isDone());
    EXPECT_FALSE(tip->IsShowing());
    EXPECT_FALSE(dialog->activeSelf());
    EXPECT_EQ(ShownSlots(), "");
    EXPECT_EQ(ListenerCount(), 0);
  }
}

TEST_F(UINoticeTipTest, ASecondShowReplacesTextsSlotsAndCallbacks) {
  tip->set_UIGameObject(dialog.get());
  std::vector<std::string> calls;
  tip->ShowThreeButtonTip("old", "old", "1", "2", "3", [&] { calls.push_back("old1"); },
                          [&] { calls.push_back("old2"); }, [&] { calls.push_back("old3"); });
  Button(0)->onClick().AddListener([&] { calls.push_back("script"); });
  tip->ShowTwoButtonTip("new", "new text", "A", "B", [&] { calls.push_back("new1"); }, nullptr);
  EXPECT_EQ(tip->titleText->text(), "new");
  EXPECT_EQ(ShownSlots(), "1.3");
  EXPECT_EQ(ListenerCount(), 2);  // every earlier listener went, the script's too
  Button(1)->Press();
  EXPECT_TRUE(calls.empty());
  Button(2)->Press();  // an absent callback still answers
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(UINoticeTip::LastClickIndex(), 1);

  tip->ShowOneButtonTip("again", "", "ok", [&] { calls.push_back("one"); });
  EXPECT_FALSE(tip->isDone());  // a new show starts over
  Button(0)->Press();
  EXPECT_EQ(calls, std::vector<std::string>{"one"});
}

TEST_F(UINoticeTipTest, ACallbackThatShowsAnotherNoticeKeepsItOpen) {
  tip->set_UIGameObject(dialog.get());
  tip->ShowOneButtonTip("first", "", "next", [&] { tip->ShowTwoButtonTip("second", "", "a", "b", nullptr, nullptr); });
  Button(0)->Press();
  EXPECT_TRUE(tip->IsShowing());
  EXPECT_TRUE(dialog->activeSelf());
  EXPECT_EQ(tip->titleText->text(), "second");
  EXPECT_EQ(UINoticeTip::LastClickIndex(), -1);
  EXPECT_EQ(ShownSlots(), "1.3");
  Button(2)->Press();
  EXPECT_EQ(UINoticeTip::LastClickIndex(), 1);
  EXPECT_FALSE(tip->IsShowing());
}

TEST_F(UINoticeTipTest, IsDoneNeedsADialogAndAnAnswer) {
  EXPECT_FALSE(tip->isDone());
  tip->set_UIGameObject(dialog.get());
  tip->ShowOneButtonTip("t", "c", "ok", nullptr);
  EXPECT_FALSE(tip->isDone());
  Button(0)->Press();
  EXPECT_TRUE(tip->isDone());
  tip->set_UIGameObject(nullptr);
  EXPECT_FALSE(tip->isDone());
  EXPECT_EQ(tip->buttonOne.get(), nullptr);
}

TEST_F(UINoticeTipTest, WaitForResponseWaitsThroughHideTipUntilAClick) {
  tip->set_UIGameObject(dialog.get());
  tip->ShowTwoButtonTip("t", "c", "a", "b", nullptr, nullptr);
  Ref<GameObject> hostGo = GameObject::Create("host");
  Host* host = hostGo->AddComponent<Host>();
  int answered = -2;
  engine::Coroutine waiting = host->StartCoroutine([](UINoticeTip* t, int& out) -> engine::Routine {
    co_await t->WaitForResponse();
    out = UINoticeTip::LastClickIndex();
  }(tip, answered));
  engine::Coroutine direct = host->StartCoroutine(tip->WaitForResponse());
  world.StepFrames(3, kDt);
  tip->HideTip();  // hides without answering
  EXPECT_FALSE(dialog->activeSelf());
  EXPECT_TRUE(tip->IsShowing());
  EXPECT_EQ(UINoticeTip::LastClickIndex(), -1);
  world.StepFrames(3, kDt);
  EXPECT_FALSE(waiting.finished());
  EXPECT_FALSE(direct.finished());
  EXPECT_EQ(answered, -2);

  dialog->SetActive(true);
  tip->buttonThree->Press();
  world.Step(kDt);
  EXPECT_TRUE(direct.finished());  // on the first frame after the click
  world.Step(kDt);                 // a routine waiting on it resumes after it
  EXPECT_TRUE(waiting.finished());
  EXPECT_EQ(answered, 1);
}

TEST_F(UINoticeTipTest, ShowingWithoutADialogLogsTheErrorAndShowsNothing) {
  tip->ShowOneButtonTip("t", "c", "ok", [] { FAIL() << "never bound"; });
  tip->ShowThreeButtonTip("t", "c", "1", "2", "3", nullptr, nullptr, nullptr);
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"You should set UIGameObject first!",
                                                     "You should set UIGameObject first!"}));
  EXPECT_FALSE(tip->IsShowing());
  EXPECT_FALSE(tip->isDone());
}

TEST_F(UINoticeTipTest, ADialogMissingPartsNamesThemAndTheRestStillWorks) {
  Ref<GameObject> partial = engine::SceneLoader::InstantiateTemplate(
      R"({"name": "Bare", "children": [{"name": "Canvas", "children": [{"name": "ContentRoot", "children": [)" +
          Slot("ButtonOne") + "]}]}]}",
      nullptr, "Bare.prefab");
  ASSERT_TRUE(partial);
  tip->set_UIGameObject(partial.get());
  ASSERT_EQ(log.Errors().size(), 1u);
  const std::string line = log.Errors()[0];
  EXPECT_EQ(line.rfind("UINoticeTip: the dialog object Bare lacks Canvas/BgRoot/BgParent/WinTitle, "
                       "Canvas/ContentRoot/NoticeInfo, Canvas/ContentRoot/ButtonTwo, ",
                       0),
            0u)
      << line;
  EXPECT_NE(line.find("Canvas/ContentRoot/ButtonThree/Button/text"), std::string::npos);
  EXPECT_EQ(tip->buttonTwo.get(), nullptr);

  int clicks = 0;
  tip->ShowThreeButtonTip("t", "c", "1", "2", "3", [&] { ++clicks; }, nullptr, nullptr);
  EXPECT_EQ(tip->buttonOneText->text(), "1");
  tip->buttonOne->Press();
  EXPECT_EQ(clicks, 1);
  EXPECT_EQ(UINoticeTip::LastClickIndex(), 0);
  EXPECT_FALSE(partial->activeSelf());
}

TEST_F(UINoticeTipTest, DisposeDestroysTheDialog) {
  tip->set_UIGameObject(dialog.get());
  tip->ShowOneButtonTip("t", "c", "ok", nullptr);
  tip->Dispose();
  world.Step(kDt);
  EXPECT_FALSE(dialog);
  EXPECT_EQ(tip->UIGameObject(), nullptr);
  EXPECT_FALSE(tip->isDone());
  tip->ShowOneButtonTip("t", "c", "ok", nullptr);
  EXPECT_TRUE(log.Contains("You should set UIGameObject first!"));
}

TEST_F(UINoticeTipTest, ScriptsShowTheTipAndWaitForTheAnswerInARoutine) {
  Ref<GameObject> hostGo = GameObject::Create("host");
  Host* host = hostGo->AddComponent<Host>();
  LuaEnv env;
  ASSERT_TRUE(env.SetGlobal("dialog", engine::Value(dialog)));
  ASSERT_TRUE(env.SetGlobal("host", engine::Value(Ref<engine::Object>(host))));
  LuaCallResult r = env.DoString(R"(
    local tip = UINoticeTip.Instance
    tip.UIGameObject = dialog
    order = {}
    tip:ShowTwoButtonTip("更新提示", "本次更新需要下载1MB资源！", "确定", "取消",
                         function() order[#order + 1] = "ok" end)
    host:StartCoroutine(function()
      coroutine.yield(tip:WaitForResponse())
      order[#order + 1] = "answer " .. UINoticeTip.LastClickIndex
      order[#order + 1] = tostring(tip.isDone) .. " " .. tostring(tip.IsShowing) .. " " .. tip.progress
    end)
    return tip.buttonOneText.text, tip.titleText.text
  )", "@notice.lua");
  ASSERT_TRUE(r.ok) << r.error.Text();
  EXPECT_EQ(r.values.at(0).AsString(), "确定");
  EXPECT_EQ(r.values.at(1).AsString(), "更新提示");
  world.StepFrames(2, kDt);
  tip->buttonThree->Press();  // the second button has no callback
  world.StepFrames(2, kDt);
  LuaCallResult order = env.DoString("return table.concat(order, ',')", "@check.lua");
  ASSERT_TRUE(order.ok) << order.error.Text();
  EXPECT_EQ(order.first().AsString(), "answer 1,true false 0.0");
  EXPECT_NE(env.DoString("UINoticeTip.LastClickIndex = 3", "@set.lua").ok, true);  // set only by the tip
}

}  // namespace

#include "engine/reflect/ClassBuilder.h"

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Host>("NoticeTipTest", "Host").Base<Behaviour>();
}
