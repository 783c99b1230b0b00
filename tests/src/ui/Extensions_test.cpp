/*
 * Exercises the small helpers that wrap game objects, transforms, UI components, animation and
 * video, from C++ and from Lua. One table-driven test calls them on absent targets and checks both
 * the result and the number of error lines. The other tests share a fixture with one world and one
 * root object, and often set a value through one helper family and read it back through another,
 * so that the families must agree. The Lua test reaches the same helpers as methods on a game
 * object handed to the script.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/animation/Animation.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/video/VideoPlayer.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaEnv.h"
#include "src/ui/AnimationEx.h"
#include "src/ui/GameObjectEx.h"
#include "src/ui/ImageEx.h"
#include "src/ui/RectTransformEx.h"
#include "src/ui/TextEx.h"
#include "src/ui/TransformEx.h"
#include "src/ui/UIButtonEx.h"
#include "src/ui/VideoPlayerEx.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;

// Every helper on an absent target: no crash, the neutral result, and an
// error line only where the target must be present.
TEST(ExtensionsTest, AbsentTargetsAreTolerated) {
  // The world is declared first so that it exists before the game object created at the end and is
  // torn down after it.
  engine::World world;
  struct Case {
    const char* name;
    std::function<float()> call;  // NAN for operations without a result
    float expected;
    bool logsError;
  };
  GameObject* go = nullptr;
  Transform* t = nullptr;
  engine::RectTransform* r = nullptr;
  engine::Image* img = nullptr;
  engine::Text* text = nullptr;
  // Operations without a result return this marker, so they fit the same table as the getters. The
  // loop compares with EXPECT_EQ, so the marker has to equal itself, which NaN does not.
  const float none = -12345;
  // Wraps a void call as one that returns the marker. The function is captured by value because
  // the wrapper outlives this call, while the targets captured by reference in the table live
  // until the end of the test.
  auto act = [none](std::function<void()> f) {
    return [f, none] {
      f();
      return none;
    };
  };
  // The targets are typed null pointers, so each call picks the same overload as a real object
  // would. Lookups are turned into 1 or 0 for found or not. The neutral result is 0 except for
  // GetTextX and GetTextY, which give -1, and only the rows for SetParent, SetSize and the two
  // SetEnabled helpers expect an error line.
  const std::vector<Case> cases = {
      {"Get", [&] { return GameObjectEx::Get(go, "a") ? 1.0f : 0.0f; }, 0, false},
      {"GetTextComponent", [&] { return GameObjectEx::GetTextComponent(go, "a") ? 1.0f : 0.0f; }, 0, false},
      {"T.GetImageComponent", [&] { return TransformEx::GetImageComponent(t, "a") ? 1.0f : 0.0f; }, 0, false},
      {"AddChild", [&] { return GameObjectEx::AddChild(go, static_cast<GameObject*>(nullptr)) ? 1.0f : 0.0f; }, 0, false},
      {"GetOrAdd", [&] { return TransformEx::GetOrAdd<engine::Text>(go) ? 1.0f : 0.0f; }, 0, false},
      {"SetVisible", act([&] { GameObjectEx::SetVisible(go, false); }), none, false},
      {"T.SetParentVisible", act([&] { TransformEx::SetParentVisible(t, false); }), none, false},
      {"SetMonoGameobjectActive", act([&] { GameObjectEx::SetMonoGameobjectActive(nullptr, true); }), none, false},
      {"ClearChildren", act([&] { GameObjectEx::ClearChildren(go); }), none, false},
      {"Release", act([&] { GameObjectEx::Release(go); }), none, false},
      {"SetParent", act([&] { GameObjectEx::SetParent(go, static_cast<Transform*>(nullptr)); }), none, true},
      {"SetPosition", act([&] { GameObjectEx::SetPosition(go, 1, 2, 3, true); }), none, false},
      {"GetPositionX", [&] { return GameObjectEx::GetPositionX(go, false); }, 0, false},
      {"T.GetPositionZ", [&] { return TransformEx::GetPositionZ(t, true); }, 0, false},
      {"T.GetScaleY", [&] { return TransformEx::GetScaleY(t); }, 0, false},
      {"GetRotationZ", [&] { return GameObjectEx::GetRotationZ(go, false); }, 0, false},
      {"GetSizeDeltaX", [&] { return GameObjectEx::GetSizeDeltaX(go); }, 0, false},
      {"LerpToTargetPos", act([&] { GameObjectEx::LerpToTargetPos(go, {1, 1, 1}, 0.5f); }), none, false},
      {"SetText", act([&] { GameObjectEx::SetText(go, "Label", "x"); }), none, false},
      {"AddButtonListener", act([&] { GameObjectEx::AddButtonListener(go, [] {}); }), none, false},
      {"AnimationPlay", act([&] { GameObjectEx::AnimationPlay(go, "walk"); }), none, false},
      {"R.GetAnchoredPositionY", [&] { return RectTransformEx::GetAnchoredPositionY(r); }, 0, false},
      {"R.GetSizeX", [&] { return RectTransformEx::GetSizeX(r); }, 0, false},
      {"R.SetTop", act([&] { RectTransformEx::SetTop(r, 3); }), none, false},
      {"R.SetSize", act([&] { RectTransformEx::SetSize(r, 3, 4); }), none, true},
      {"I.ResetSize", act([&] { ImageEx::ResetSize(img); }), none, false},
      {"I.SetColorA", act([&] { ImageEx::SetColorA(img, 0.5f); }), none, false},
      {"I.GetSizeDeltaY", [&] { return ImageEx::GetSizeDeltaY(img); }, 0, false},
      {"I.SetEnabled", act([&] { ImageEx::SetEnabled(img, true, false); }), none, true},
      {"X.SetText", act([&] { TextEx::SetText(text, 1.5); }), none, false},
      {"X.GetTextX", [&] { return TextEx::GetTextX(text); }, -1, false},
      {"X.GetTextY", [&] { return TextEx::GetTextY(text); }, -1, false},
      {"X.SetEnabled", act([&] { TextEx::SetEnabled(text, false, true); }), none, true},
      {"B.RemoveButtonAllListener", act([&] { UIButtonEx::RemoveButtonAllListener(nullptr); }), none, false},
      {"A.SetAnimationSpeed", act([&] { AnimationEx::SetAnimationSpeed(nullptr, "walk", 2); }), none, false},
      {"V.ClearVideoClip", act([&] { VideoPlayerEx::ClearVideoClip(nullptr); }), none, false},
  };
  for (const Case& c : cases) {
    // A fresh capture for each row keeps an error logged by one helper from being counted against
    // the next.
    tolva::test::LogCapture log;
    EXPECT_EQ(c.call(), c.expected) << c.name;
    EXPECT_EQ(log.Errors().size(), c.logsError ? 1u : 0u) << c.name;
  }

  // A destroyed object counts as absent.
  Ref<GameObject> gone = GameObject::Create("Gone");
  engine::Object::DestroyImmediate(gone.raw());
  EXPECT_EQ(GameObjectEx::GetPositionY(gone.raw(), false), 0);
  // There is no value to check here; the call passes by not crashing on the destroyed object.
  GameObjectEx::SetVisible(gone.raw(), true);
}

// Members are built in order and destroyed in reverse, so the world must stay declared before the
// object that lives in it.
class ExtensionsObjectTest : public ::testing::Test {
 protected:
  engine::World world_;
  Ref<GameObject> go_ = GameObject::Create("Panel");
};

TEST_F(ExtensionsObjectTest, LookupVisibilityAndHierarchy) {
  Ref<GameObject> label = GameObject::Create("Label");
  label->transform()->SetParent(go_->transform(), false);
  auto* text = label->AddComponent<engine::Text>();
  EXPECT_EQ(GameObjectEx::GetTextComponent(go_.raw(), "Label"), text);
  EXPECT_EQ(TransformEx::GetTextComponent(go_->transform(), "Label"), text);
  // The label exists but carries no image, so the lookup must return null and not add the
  // component.
  EXPECT_EQ(GameObjectEx::GetImageComponent(go_.raw(), "Label"), nullptr);
  // GetOrAdd has to return the text that is already there; adding a second one would give a
  // different pointer.
  EXPECT_EQ(TransformEx::GetOrAdd<engine::Text>(label.raw()), text);

  // Called on the child, this switches the parent off and leaves the child's own flag alone.
  GameObjectEx::SetParentVisible(label.raw(), false);
  EXPECT_FALSE(go_->activeSelf());
  // The helper takes a component but hides its whole object. Showing the panel afterwards must not
  // bring the label back, because activeSelf is each object's own flag.
  TextEx::SetVisible(text, false);
  GameObjectEx::SetVisible(go_.raw(), true);
  EXPECT_TRUE(go_->activeSelf());
  EXPECT_FALSE(label->activeSelf());
  GameObjectEx::SetMonoGameobjectActive(text, true);
  EXPECT_TRUE(label->activeSelf());

  // Four extras and the label make five children. Several are needed because a loop that removes
  // by rising index while the list shrinks would skip every second one.
  for (int i = 0; i < 4; ++i) GameObject::Create("extra")->transform()->SetParent(go_->transform(), false);
  ASSERT_EQ(go_->transform()->childCount(), 5);
  GameObjectEx::ClearChildren(go_.raw());
  // The count is read after one frame, which gives the removal time to finish.
  world_.StepFrames(1);
  EXPECT_EQ(go_->transform()->childCount(), 0) << "every child, not every other one";
}

TEST_F(ExtensionsObjectTest, TransformAndRectangleValues) {
  GameObjectEx::SetPosition(go_.raw(), 1, 2, 3, true);
  // Changing one axis must keep the others, so x is still the 1 set above. The object has no
  // parent, and both values of the last flag read the same position.
  TransformEx::SetPositionZ(go_->transform(), 9, true);
  EXPECT_EQ(GameObjectEx::GetPositionZ(go_.raw(), true), 9);
  EXPECT_EQ(TransformEx::GetPositionX(go_->transform(), false), 1);

  // The factor is limited to the range 0 to 1. Here 2 acts as 1 and lands exactly on the target;
  // -1 below acts as 0 and moves nothing.
  GameObjectEx::LerpToTargetPos(go_.raw(), {11, 2, 9}, 2);
  EXPECT_EQ(GameObjectEx::GetPositionX(go_.raw(), false), 11) << "speed above 1 jumps";
  GameObjectEx::LerpToTargetPos(go_.raw(), {0, 0, 0}, -1);
  EXPECT_EQ(GameObjectEx::GetPositionX(go_.raw(), false), 11) << "negative speed stays";
  // A quarter of the way from 11 to 21 is 11 + 10 * 0.25 = 13.5.
  GameObjectEx::LerpToTargetPos(go_.raw(), {21, 2, 9}, 0.25f);
  EXPECT_FLOAT_EQ(GameObjectEx::GetPositionX(go_.raw(), false), 13.5f);

  TransformEx::SetScaleY(go_->transform(), 3);
  EXPECT_EQ(TransformEx::GetScaleY(go_->transform()), 3);
  EXPECT_EQ(TransformEx::GetScaleX(go_->transform()), 1);
  GameObjectEx::SetRotation(go_.raw(), 0, 0, 90, true);
  // The angle is compared with a tolerance, since converting a rotation to degrees and back need
  // not be exact in floats.
  EXPECT_NEAR(GameObjectEx::GetRotationZ(go_.raw(), true), 90, 1e-3);

  // The size and anchor helpers need a rectangle, so the object is given one before they are
  // called.
  auto* rect = engine::RectTransform::Ensure(go_.raw());
  RectTransformEx::SetSize(rect, 120, 30);
  EXPECT_EQ(RectTransformEx::GetSizeX(rect), 120) << "the width";
  EXPECT_EQ(RectTransformEx::GetSizeY(rect), 30) << "the height";
  // Only the height changes. The width of 120 must survive and be visible through the transform
  // helper as well.
  GameObjectEx::SetSizeY(go_.raw(), 44);
  EXPECT_EQ(TransformEx::GetSizeDeltaX(go_->transform()), 120);
  EXPECT_EQ(GameObjectEx::GetSizeDeltaY(go_.raw()), 44);
  RectTransformEx::SetAnchoredPosition(rect, 5, 6);
  // The offset is added to the current position: (5, 6) plus (1, -1) gives (6, 5).
  RectTransformEx::SetAnchoredPositionOffset(rect, 1, -1);
  EXPECT_EQ(RectTransformEx::GetAnchoredPositionX(rect), 6);
  EXPECT_EQ(RectTransformEx::GetAnchoredPositionY(rect), 5);
  // The value goes into the y of offsetMax as it is, with no change of sign.
  RectTransformEx::SetTop(rect, 7);
  EXPECT_EQ(RectTransformEx::GetOffsetMax(rect).y, 7);
}

TEST_F(ExtensionsObjectTest, TextImageAndButton) {
  auto* text = go_->AddComponent<engine::Text>();
  TextEx::SetText(text, 1.5);
  EXPECT_EQ(text->text(), "1.5");
  // The explicit 64-bit type selects the integer form, which prints no decimal point.
  TextEx::SetText(text, int64_t{42});
  EXPECT_EQ(text->text(), "42");
  // A float has to be printed with float precision. Widened to double first, 0.1f could show as
  // 0.10000000149.
  TextEx::SetText(text, 0.1f);
  EXPECT_EQ(text->text(), "0.1");
  TextEx::SetTextColor(text, 1, 0, 0, 0.5f);
  EXPECT_FLOAT_EQ(text->color().a, 0.5f);

  Ref<GameObject> holder = GameObject::Create("Holder");
  auto* button = holder->AddComponent<engine::Button>();
  std::vector<std::string> calls;
  // Stands in for an object wired up in the editor. It notes the name of each method it is sent,
  // in the same list the runtime listener writes to, so the list shows the order of both.
  struct Receiver : engine::Behaviour {
    std::vector<std::string>* calls = nullptr;
    bool ReceiveMessage(std::string_view method, const std::string&) override {
      calls->push_back(std::string(method));
      return true;
    }
  };
  auto* receiver = holder->AddComponent<Receiver>();
  receiver->calls = &calls;
  // A persistent call names its target object and method as data, while the runtime listener below
  // is a function. Invoke must run the persistent one first.
  button->onClick().set_persistentCalls({{Ref<GameObject>(holder.raw()), "OnEditorClick", ""}});
  GameObjectEx::AddButtonListener(holder.raw(), [&] { calls.push_back("runtime"); });
  button->onClick().Invoke();
  EXPECT_EQ(calls, (std::vector<std::string>{"OnEditorClick", "runtime"}));
  calls.clear();
  // Nothing else fires the event after the list is cleared, so this helper itself must invoke it
  // once. By then the runtime listener is gone, and only the persistent call is recorded.
  UIButtonEx::RemoveButtonAllListener(button);
  EXPECT_EQ(calls, (std::vector<std::string>{"OnEditorClick"})) << "the editor's listener runs once";
}

TEST_F(ExtensionsObjectTest, ScriptsCallTheHelpersAsMethods) {
  Ref<GameObject> label = GameObject::Create("Label");
  label->transform()->SetParent(go_->transform(), false);
  auto* text = label->AddComponent<engine::Text>();
  LuaEnv env;
  ASSERT_TRUE(env.SetGlobal("go", engine::Value(Ref<engine::Object>(go_.raw()))));
  // The colon calls pass the object as the helper's first argument. The text is written once
  // through the component and once through the panel, which reads the first value back to build
  // "hello!". A lookup that finds nothing must reach the script as nil.
  LuaCallResult r = env.DoString(
      "local text = go:GetTextComponent('Label')\n"
      "text:SetText('hello')\n"
      "go:SetText('Label', text.text .. '!')\n"
      "go.transform:SetPositionX(4, true)\n"
      "local rect = go.transform:GetRectTransformComponent('Label')\n"
      "x = go:GetPositionX(true)\n"
      "missing = go:GetImageComponent('Nope')\n"
      "go:SetVisible(false)\n");
  // A script error is reported with its own text and ends the test, because the checks below would
  // only repeat the failure.
  ASSERT_TRUE(r.ok) << r.error.Text();
  EXPECT_EQ(text->text(), "hello!");
  // The position is a float in C++ but has to print as "4" when it comes back from Lua.
  EXPECT_EQ(env.GetGlobal("x").ToString(), "4");
  EXPECT_TRUE(env.GetGlobal("missing").IsNil());
  EXPECT_FALSE(go_->activeSelf());
}

}  // namespace
