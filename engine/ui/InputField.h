#pragma once
// InputField: an editable one-line text (`engine.InputField` for scripts).
//
// The text shows in textComponent; placeholder shows while the text is
// empty. characterLimit (0: none) caps the text's length in UTF-16 units,
// never splitting a character. Setting a different text (text property,
// typing, AppendText, Backspace) updates the shown text and calls
// onValueChanged with it; SetTextWithoutNotify does not.
//
// Typing: a press selects the field (the event system's selection); while
// selected, interactable and not read-only it takes the window's typed text
// of each frame (Input.inputString), Backspace removes the last character,
// and Return or KeypadEnter ends the edit: onEndEdit is called with the
// text and the selection is cleared. Losing the selection ends it too.
// Line breaks and other control characters are not taken.
#include <memory>
#include <string>

#include "engine/ui/Selectable.h"
#include "engine/ui/Text.h"
#include "engine/ui/UIEvents.h"

namespace engine {

class InputField : public Selectable,
                   public IPointerDownHandler,
                   public ISelectHandler,
                   public IDeselectHandler,
                   public IUpdateSelectedHandler {
 public:
  const std::string& text() const { return text_; }
  void set_text(std::string text);
  void SetTextWithoutNotify(std::string text);
  int characterLimit() const { return characterLimit_; }
  void set_characterLimit(int limit);
  bool readOnly() const { return readOnly_; }
  void set_readOnly(bool v) { readOnly_ = v; }
  Text* textComponent() const { return textComponent_.get(); }
  void set_textComponent(Text* t);
  Graphic* placeholder() const { return placeholder_.get(); }
  void set_placeholder(Graphic* g);
  bool isFocused() const { return focused_; }

  StringEvent& onValueChanged() { return *onValueChanged_; }
  const std::shared_ptr<StringEvent>& onValueChangedShared() const { return onValueChanged_; }
  StringEvent& onEndEdit() { return *onEndEdit_; }
  const std::shared_ptr<StringEvent>& onEndEditShared() const { return onEndEdit_; }

  // What typing does, for callers that feed text themselves.
  void AppendText(const std::string& typed);
  void Backspace();
  void ActivateInputField();
  void DeactivateInputField();

  void OnPointerDown(PointerEventData& eventData) override;
  void OnSelect(PointerEventData& eventData) override;
  void OnDeselect(PointerEventData& eventData) override;
  void OnUpdateSelected(PointerEventData& eventData) override;

  // `text` cut to at most `limit` UTF-16 units (0: uncut), on a character boundary.
  static std::string Limit(const std::string& text, int limit);

 protected:
  void OnEnable() override { Show(); }
  void OnDestroy() override {
    onValueChanged_->RemoveAllListeners();
    onEndEdit_->RemoveAllListeners();
  }

 private:
  void Set(std::string text, bool notify);
  void Show();

  std::string text_;
  int characterLimit_ = 0;
  bool readOnly_ = false;
  bool focused_ = false;
  Ref<Text> textComponent_;
  Ref<Graphic> placeholder_;
  std::shared_ptr<StringEvent> onValueChanged_ = std::make_shared<StringEvent>();
  std::shared_ptr<StringEvent> onEndEdit_ = std::make_shared<StringEvent>();
};

}  // namespace engine
