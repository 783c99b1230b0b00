#pragma once
// UINoticeTip: the launcher's modal notice box: a title, a message and one,
// two or three buttons, each with its own callback.
//
// The scripts build the dialog from their own template and hand it over
// through UIGameObject; the parts are found by fixed child paths below it:
//   "Canvas/BgRoot/BgParent/WinTitle"            title (Text)
//   "Canvas/ContentRoot/NoticeInfo"              message (Text)
//   "Canvas/ContentRoot/ButtonOne|Two|Three"     the three slots, shown or hidden
//   ".../ButtonOne|Two|Three/Button"             their buttons (Button)
//   ".../ButtonOne|Two|Three/Button/text"        their labels (Text)
// A dialog missing any of them logs one error line naming what is missing;
// the parts it has still work.
//
// Showing replaces the texts, the used slots and every click listener of the
// three buttons. A click runs its callback, records the button's index in
// LastClickIndex and hides the dialog; WaitForResponse lets a routine wait
// for that. A callback that shows another notice keeps that new notice open
// and unanswered. HideTip hides without answering.
//
// On the screen the dialog is drawn by the UI toolkit: while the dialog
// object is active, a centred panel shows the title, the message and a
// button per shown slot; clicking one presses that slot's Button, so the
// clicks run exactly what Button.Press does.
//
// Ownership: the dialog object belongs to the scripts' scene; the tip holds
// it through a Ref and destroys it only in Dispose.
#include <functional>
#include <string>
#include <vector>

#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/toolkit/GObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"
#include "src/core/MonoSingleton.h"

class UINoticeTip : public MonoSingleton<UINoticeTip> {
 public:
  using Action = std::function<void()>;

  engine::Ref<engine::GameObject> go;
  engine::Ref<engine::Text> titleText;
  engine::Ref<engine::Text> noticeText;
  engine::Ref<engine::Text> buttonOneText;
  engine::Ref<engine::Text> buttonTwoText;
  engine::Ref<engine::Text> buttonThreeText;
  engine::Ref<engine::Button> buttonOne;
  engine::Ref<engine::Button> buttonTwo;
  engine::Ref<engine::Button> buttonThree;
  engine::Ref<engine::GameObject> buttonOneGo;
  engine::Ref<engine::GameObject> buttonTwoGo;
  engine::Ref<engine::GameObject> buttonThreeGo;

  // The index of the last pressed button; -1 while the current notice waits
  // (and before any notice was answered).
  static int LastClickIndex() { return lastClickIndex_; }
  // True from showing until a button is pressed.
  bool IsShowing() const { return isShowing_; }

  engine::GameObject* UIGameObject() const { return go.get(); }
  // A different object is bound by the child paths and takes the current view.
  void set_UIGameObject(engine::GameObject* dialog);

  void ShowOneButtonTip(const std::string& title, const std::string& content, const std::string& btnText,
                        Action callback);
  // Slots one and three; the middle slot stays hidden. Indices 0 and 1.
  void ShowTwoButtonTip(const std::string& title, const std::string& content, const std::string& btnText1,
                        const std::string& btnText2, Action callback1, Action callback2);
  void ShowThreeButtonTip(const std::string& title, const std::string& content, const std::string& btnText1,
                          const std::string& btnText2, const std::string& btnText3, Action callback1,
                          Action callback2, Action callback3);
  // Hides the dialog object; IsShowing and LastClickIndex stay as they are.
  void HideTip();

  // A routine that ends on the first frame LastClickIndex is not -1.
  engine::Routine WaitForResponse();
  // False while no dialog object is set; else whether the notice was answered.
  bool isDone() const;
  float progress() const { return 0.0f; }

  // Destroys the dialog object (if any) and forgets it.
  void Dispose() override;

 protected:
  void Init() override;

 private:
  struct Slot {
    engine::Ref<engine::GameObject>* go;
    engine::Ref<engine::Button>* button;
    engine::Ref<engine::Text>* label;
  };
  void Bind();
  void ResetView(bool isShow);
  // Resets the view, then shows `count` slots of `slots` with labels and callbacks.
  void Show(const std::string& title, const std::string& content, const Slot* slots, const std::string* labels,
            Action* callbacks, int count);
  void OnClick(Action callback, int index, unsigned serial);

  // Rebuilds the toolkit objects that draw the dialog as it is now.
  void RefreshScreenView();
  void ClearScreenView();
  std::vector<engine::Ref<engine::GObject>> screenView_;

  bool isShowing_ = false;
  unsigned showSerial_ = 0;  // counts shows, so a click knows whether its callback opened a new notice
  static inline int lastClickIndex_ = -1;
};
