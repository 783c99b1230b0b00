/*
 * Runs a modal notice on a dialog object supplied from outside and mirrors it on the screen with
 * toolkit objects. The dialog has to be set first, which binds its parts; the three public show
 * methods then gather slots, labels and callbacks and pass them to Show. A click on a drawn button
 * presses the bound Button, whose listener enters OnClick, and that runs the callback, stores the
 * index and hides the dialog. The stored index is static and is what WaitForResponse polls. The
 * drawn objects are a snapshot, rebuilt whenever the code here changes the dialog.
 */
#include "src/update/UINoticeTip.h"

#include <algorithm>
#include <exception>
#include <type_traits>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/scene/Transform.h"
#include "engine/toolkit/GButton.h"
#include "engine/toolkit/GGraph.h"
#include "engine/toolkit/GRoot.h"
#include "engine/toolkit/GTextField.h"
#include "src/core/Logger.h"

namespace {

constexpr const char* kTitlePath = "Canvas/BgRoot/BgParent/WinTitle";
constexpr const char* kNoticePath = "Canvas/ContentRoot/NoticeInfo";
// The order matters: Bind uses the same index for these paths and for its arrays of members.
constexpr const char* kSlotPaths[] = {"Canvas/ContentRoot/ButtonOne", "Canvas/ContentRoot/ButtonTwo",
                                      "Canvas/ContentRoot/ButtonThree"};

// Returns null and adds the path to `missing` when either the child or the wanted component isn't
// there, so Bind can report all gaps together. GameObject has its own branch because it is the
// object itself, not a component on it.
template <typename T>
engine::Ref<T> FindPart(engine::Transform* root, const std::string& path, std::vector<std::string>& missing) {
  engine::Transform* part = root->Find(path);
  T* found = nullptr;
  if constexpr (std::is_same_v<T, engine::GameObject>)
    found = part ? part->gameObject() : nullptr;
  else
    found = part ? part->gameObject()->template GetComponent<T>() : nullptr;
  if (!found) missing.push_back(path);
  return engine::Ref<T>(found);
}

}  // namespace

void UINoticeTip::Init() {
  // A new manager has seen no answer yet, so nothing waits on a stale click.
  lastClickIndex_ = -1;
}

// Setting the same object again returns early; going on would hide its slots and drop the
// listeners of a notice that is open. Bind comes before ResetView because ResetView works through
// the bound parts.
void UINoticeTip::set_UIGameObject(engine::GameObject* dialog) {
  if (dialog == go.get()) return;
  go = engine::Ref<engine::GameObject>(dialog);
  Bind();
  ResetView(isShowing_);
}

// Clears the parts before looking anything up, so no reference to a former dialog stays behind;
// Dispose uses this by calling it with `go` null. A part that isn't found stays null, which is why
// the other methods test each one before use.
void UINoticeTip::Bind() {
  titleText = noticeText = buttonOneText = buttonTwoText = buttonThreeText = nullptr;
  buttonOne = buttonTwo = buttonThree = nullptr;
  buttonOneGo = buttonTwoGo = buttonThreeGo = nullptr;
  if (!go) return;
  engine::Transform* root = go->transform();
  std::vector<std::string> missing;
  titleText = FindPart<engine::Text>(root, kTitlePath, missing);
  noticeText = FindPart<engine::Text>(root, kNoticePath, missing);
  engine::Ref<engine::GameObject>* slotGos[] = {&buttonOneGo, &buttonTwoGo, &buttonThreeGo};
  engine::Ref<engine::Button>* buttons[] = {&buttonOne, &buttonTwo, &buttonThree};
  engine::Ref<engine::Text>* labels[] = {&buttonOneText, &buttonTwoText, &buttonThreeText};
  // Index 1, for example, looks up "Canvas/ContentRoot/ButtonTwo", then that path with "/Button"
  // and with "/Button/text". Each lookup starts at the root, so one gap doesn't stop the others.
  for (int i = 0; i < 3; ++i) {
    const std::string slot = kSlotPaths[i];
    *slotGos[i] = FindPart<engine::GameObject>(root, slot, missing);
    *buttons[i] = FindPart<engine::Button>(root, slot + "/Button", missing);
    *labels[i] = FindPart<engine::Text>(root, slot + "/Button/text", missing);
  }
  if (missing.empty()) return;
  std::string list;
  for (const auto& path : missing) list += (list.empty() ? "" : ", ") + path;
  Logger::LogError("UINoticeTip: the dialog object {0} lacks {1}", go->name(), list);
}

void UINoticeTip::ClearScreenView() {
  for (auto& object : screenView_)
    if (object) object->Dispose();
  // Emptying the list keeps the next call from disposing the same objects again.
  screenView_.clear();
}

// Builds everything anew from the dialog's present state, so it has to run after any change to
// texts, slots or activity. With the dialog inactive it stops after clearing, which is how the
// notice leaves the screen.
void UINoticeTip::RefreshScreenView() {
  ClearScreenView();
  engine::GRoot* root = engine::GRoot::inst();
  if (!go || !root || !go->activeInHierarchy()) return;
  const float sw = static_cast<float>(engine::Screen::width());
  const float sh = static_cast<float>(engine::Screen::height());
  // The panel is 420 wide at most and keeps 16 free on either side of a narrow screen: 1280 by 720
  // gives w = 420, x = 430, y = 250, while a width of 400 gives w = 368, x = 16.
  const float w = std::min(sw - 32, 420.0f), h = 220;
  const float x = (sw - w) / 2, y = (sh - h) / 2;
  // Children are added from back to front, so the shade has to come first and the buttons last.
  // The list keeps a reference to each object for ClearScreenView.
  auto add = [&](engine::Ref<engine::GObject> object, float ox, float oy, float ow, float oh) {
    object->SetXY(ox, oy);
    object->SetSize(ow, oh);
    root->AddChild(object.raw());
    screenView_.push_back(object);
  };
  auto shade = engine::MakeRef<engine::GGraph>();  // dims the screen and keeps clicks off what lies below
  shade->color = {0, 0, 0, 0.5f};
  add(shade, 0, 0, sw, sh);
  auto panel = engine::MakeRef<engine::GGraph>();
  panel->color = {0.96f, 0.95f, 0.9f, 1};
  add(panel, x, y, w, h);
  auto text = [&](const std::string& value, int size, float ty, float th) {
    auto field = engine::MakeRef<engine::GTextField>();
    field->set_text(value);
    field->set_fontSize(size);
    field->set_align(1);
    field->set_color({0.12f, 0.12f, 0.12f, 1});
    add(field, x + 16, ty, w - 32, th);
  };
  // Measured from the panel's top, the title covers 16 to 48, the message 64 to 154 and the
  // buttons 160 to 204, so a change to one height or offset has to respect the others.
  text(titleText ? titleText->text() : "", 24, y + 16, 32);
  text(noticeText ? noticeText->text() : "", 18, y + 64, 90);
  std::vector<std::pair<engine::Button*, std::string>> shown;
  const std::pair<engine::Ref<engine::GameObject>*, std::pair<engine::Ref<engine::Button>*, engine::Ref<engine::Text>*>>
      slots[] = {{&buttonOneGo, {&buttonOne, &buttonOneText}},
                 {&buttonTwoGo, {&buttonTwo, &buttonTwoText}},
                 {&buttonThreeGo, {&buttonThree, &buttonThreeText}}};
  // A slot is drawn only if its object is active and its Button was bound; a missing label merely
  // leaves the title empty.
  for (const auto& [slotGo, parts] : slots)
    if (*slotGo && (*slotGo)->activeInHierarchy() && *parts.first)
      shown.emplace_back(parts.first->get(), *parts.second ? (*parts.second)->text() : "");
  const float gap = 16, bh = 44;
  // The buttons share the width left after a gap on each side and between them: at w = 420, two
  // get (420 - 48) / 2 = 186 each and three about 118.7. The test for no buttons avoids dividing
  // by zero.
  const float bw = shown.empty() ? 0 : (w - gap * static_cast<float>(shown.size() + 1)) / static_cast<float>(shown.size());
  for (size_t i = 0; i < shown.size(); ++i) {
    auto button = engine::MakeRef<engine::GButton>();
    button->set_title(shown[i].second);
    // The click comes long after this method has returned, so the listener holds a Ref of its own
    // and tests it rather than keeping the raw pointer from `shown`.
    engine::Ref<engine::Button> target(shown[i].first);
    button->onClick().AddListener([target] {
      // Press can lead through OnClick to RefreshScreenView, which disposes the toolkit button
      // being clicked, so nothing here may use that button afterwards.
      if (target) target->Press();
    });
    add(button, x + gap + static_cast<float>(i) * (bw + gap), y + h - bh - 16, bw, bh);
  }
}

// Serves both opening and closing, and leaves the slots hidden and the buttons without listeners
// either way. Show then turns on what it needs.
void UINoticeTip::ResetView(bool isShow) {
  isShowing_ = isShow;
  // Only opening clears the answer. Closing must keep it, since OnClick stores the index just
  // before it hides the dialog.
  if (isShow) lastClickIndex_ = -1;
  if (!go) return;
  go->SetActive(isShow);
  for (auto* slot : {&buttonOneGo, &buttonTwoGo, &buttonThreeGo})
    if (*slot) (*slot)->SetActive(false);
  // Without this, a reused button would also run the callback of the previous notice.
  for (auto* button : {&buttonOne, &buttonTwo, &buttonThree})
    if (*button) (*button)->onClick().RemoveAllListeners();
  RefreshScreenView();
}

// The three arrays must hold at least `count` entries, and the callbacks are moved out of theirs.
// With no dialog set, it logs an error and changes nothing.
void UINoticeTip::Show(const std::string& title, const std::string& content, const Slot* slots,
                       const std::string* labels, Action* callbacks, int count) {
  if (!go) {
    Logger::LogError("You should set UIGameObject first!");
    return;
  }
  // Has to come before the listeners are added, because it removes all of them.
  ResetView(true);
  const unsigned serial = ++showSerial_;
  for (int i = 0; i < count; ++i)
    if (*slots[i].go) (*slots[i].go)->SetActive(true);
  if (titleText) titleText->set_text(title);
  if (noticeText) noticeText->set_text(content);
  // The index passed on is the position among the buttons in use, not the slot's number in the
  // dialog.
  for (int i = 0; i < count; ++i) {
    if (*slots[i].label) (*slots[i].label)->set_text(labels[i]);
    if (!*slots[i].button) continue;
    // Held by Ref: the listener lives on the script's dialog, which may outlive the tip.
    engine::Ref<UINoticeTip> self(this);
    (*slots[i].button)->onClick().AddListener([self, callback = std::move(callbacks[i]), i, serial] {
      if (self) self->OnClick(callback, i, serial);
    });
  }
  // ResetView already drew once, but before the slots, texts and labels were in place.
  RefreshScreenView();
}

// The callback is taken by value because it may show another notice, which removes the listener
// holding the original while it is still running. In that case the serials differ: if notice 4's
// callback opens notice 5, 4 != 5 and the method returns with the index still at -1. Exceptions
// are logged and swallowed, so a failing callback still counts as an answer and closes the notice.
void UINoticeTip::OnClick(Action callback, int index, unsigned serial) {
  if (callback) {
    try {
      callback();
    } catch (const std::exception& e) {
      Logger::LogError("UINoticeTip: button callback failed: {0}", e.what());
    } catch (...) {
      Logger::LogError("UINoticeTip: button callback failed");
    }
  }
  // The callback opened another notice: that one stays open and unanswered.
  if (serial != showSerial_) return;
  lastClickIndex_ = index;
  ResetView(false);
}

void UINoticeTip::ShowOneButtonTip(const std::string& title, const std::string& content, const std::string& btnText,
                                   Action callback) {
  // The entries point at the member references, and the arrays need to live only until Show
  // returns, since the listeners keep their own copies of what they use.
  const Slot slots[] = {{&buttonOneGo, &buttonOne, &buttonOneText}};
  const std::string labels[] = {btnText};
  Action callbacks[] = {std::move(callback)};
  Show(title, content, slots, labels, callbacks, 1);
}

void UINoticeTip::ShowTwoButtonTip(const std::string& title, const std::string& content, const std::string& btnText1,
                                   const std::string& btnText2, Action callback1, Action callback2) {
  // Index 1 thus belongs to buttonThree here, whereas ShowThreeButtonTip gives that button index
  // 2.
  const Slot slots[] = {{&buttonOneGo, &buttonOne, &buttonOneText}, {&buttonThreeGo, &buttonThree, &buttonThreeText}};
  const std::string labels[] = {btnText1, btnText2};
  Action callbacks[] = {std::move(callback1), std::move(callback2)};
  Show(title, content, slots, labels, callbacks, 2);
}

void UINoticeTip::ShowThreeButtonTip(const std::string& title, const std::string& content,
                                     const std::string& btnText1, const std::string& btnText2,
                                     const std::string& btnText3, Action callback1, Action callback2,
                                     Action callback3) {
  // The order of the entries sets the reported indices, 0 to 2, and must match the order of labels
  // and callbacks.
  const Slot slots[] = {{&buttonOneGo, &buttonOne, &buttonOneText},
                        {&buttonTwoGo, &buttonTwo, &buttonTwoText},
                        {&buttonThreeGo, &buttonThree, &buttonThreeText}};
  const std::string labels[] = {btnText1, btnText2, btnText3};
  Action callbacks[] = {std::move(callback1), std::move(callback2), std::move(callback3)};
  Show(title, content, slots, labels, callbacks, 3);
}

// Slots and listeners are left alone, and a routine in WaitForResponse goes on waiting because no
// index is stored.
void UINoticeTip::HideTip() {
  if (go) go->SetActive(false);
  RefreshScreenView();
}

// Ends at once if an answer is already stored. As the index is shared, a new notice shown before
// the waiting routine resumes sets it back to -1, and the routine then waits for that one.
engine::Routine UINoticeTip::WaitForResponse() {
  while (lastClickIndex_ == -1) co_await engine::NextFrame();
}

// Since the dialog is required too, an answered tip stops being done once Dispose has dropped it.
bool UINoticeTip::isDone() const { return go && lastClickIndex_ != -1; }

// The drawn objects go first, then the dialog, and Bind with `go` null releases the part
// references. The base class call comes last, after the final use of the members.
void UINoticeTip::Dispose() {
  ClearScreenView();
  if (go) engine::Object::Destroy(go.get());
  go = nullptr;
  Bind();
  MonoSingleton<UINoticeTip>::Dispose();
}

// Script description.
#include "engine/reflect/ClassBuilder.h"

// The quoted names are the ones scripts use, so renaming a C++ member is harmless to them while
// changing a string here is not. The argument names follow the order of the C++ parameters.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<UINoticeTip>("", "UINoticeTip")
      .Base<Behaviour>()
      .StaticProperty("Instance", [] { return UINoticeTip::Instance(); })
      .Field("go", &UINoticeTip::go)
      .Field("titleText", &UINoticeTip::titleText)
      .Field("noticeText", &UINoticeTip::noticeText)
      .Field("buttonOneText", &UINoticeTip::buttonOneText)
      .Field("buttonTwoText", &UINoticeTip::buttonTwoText)
      .Field("buttonThreeText", &UINoticeTip::buttonThreeText)
      .Field("buttonOne", &UINoticeTip::buttonOne)
      .Field("buttonTwo", &UINoticeTip::buttonTwo)
      .Field("buttonThree", &UINoticeTip::buttonThree)
      .Field("buttonOneGo", &UINoticeTip::buttonOneGo)
      .Field("buttonTwoGo", &UINoticeTip::buttonTwoGo)
      .Field("buttonThreeGo", &UINoticeTip::buttonThreeGo)
      .StaticProperty("LastClickIndex", [] { return UINoticeTip::LastClickIndex(); })
      .Property("IsShowing", [](const UINoticeTip& t) { return t.IsShowing(); })
      .Property("UIGameObject", [](const UINoticeTip& t) { return t.UIGameObject(); },
                [](UINoticeTip& t, GameObject* dialog) { t.set_UIGameObject(dialog); })
      .Method("ShowOneButtonTip", &UINoticeTip::ShowOneButtonTip,
              {"title", "content", "btnText", Arg("callback", Value())})
      .Method("ShowTwoButtonTip", &UINoticeTip::ShowTwoButtonTip,
              {"title", "content", "btnText1", "btnText2", Arg("callback1", Value()), Arg("callback2", Value())})
      .Method("ShowThreeButtonTip", &UINoticeTip::ShowThreeButtonTip,
              {"title", "content", "btnText1", "btnText2", "btnText3", Arg("callback1", Value()),
               Arg("callback2", Value()), Arg("callback3", Value())})
      .Method("HideTip", &UINoticeTip::HideTip)
      .Method("WaitForResponse", &UINoticeTip::WaitForResponse)
      .Property("isDone", [](const UINoticeTip& t) { return t.isDone(); })
      .Property("progress", [](const UINoticeTip& t) { return t.progress(); })
      .Method("Dispose", [](UINoticeTip& t) { t.Dispose(); });
}
