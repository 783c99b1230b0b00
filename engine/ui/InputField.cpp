/*
 * Holds the text of an editable field and feeds typed input into it. Every change of text goes
 * through Set, which applies the limit, refreshes the shown components and calls the change event
 * if asked. Focus is a flag of its own beside the event system's selection: selecting or
 * activating raises it, and DeactivateInputField lowers it and reports the end of the edit.
 * OnUpdateSelected takes input only while that flag is up.
 */
#include "engine/ui/InputField.h"

#include "engine/input/Input.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/text/Utf8.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace engine {

std::string InputField::Limit(const std::string& text, int limit) {
  // Malformed bytes are written back as U+FFFD, so the field always holds valid UTF-8.
  std::string out;
  out.reserve(text.size());
  size_t units = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char32_t c = NextCodepoint(text, i);
    // Characters from U+10000 up take two UTF-16 units. With a limit of 3, two letters followed by
    // such a character would make 4, so the result is the two letters. The loop stops there and
    // does not look for a shorter character further on.
    const size_t w = c >= 0x10000 ? 2 : 1;
    if (limit > 0 && units + w > static_cast<size_t>(limit)) break;
    units += w;
    AppendUtf8(out, c);
  }
  return out;
}

void InputField::Show() {
  if (textComponent_) textComponent_->set_text(text_);
  if (placeholder_) placeholder_->set_enabled(text_.empty());
}

void InputField::Set(std::string text, bool notify) {
  // The limit is applied before the comparison, so typing into a full field changes nothing and
  // calls no event: with limit 3, "abc" plus "d" is cut back to "abc".
  text = Limit(text, characterLimit_);
  if (text == text_) return;
  text_ = std::move(text);
  Show();
  if (notify) {
    // The local pointer keeps the event alive through the call, even if a listener destroys this
    // field. The text is stored and shown before this, so listeners see the new state.
    std::shared_ptr<StringEvent> event = onValueChanged_;
    event->Invoke(text_);
  }
}

void InputField::set_text(std::string text) { Set(std::move(text), true); }
void InputField::SetTextWithoutNotify(std::string text) { Set(std::move(text), false); }

void InputField::set_characterLimit(int limit) {
  characterLimit_ = limit < 0 ? 0 : limit;
  // Passing the current text through Set again trims it to the new limit; listeners are called
  // only if that shortened it.
  Set(text_, true);
}

void InputField::set_textComponent(Text* t) {
  textComponent_ = t;
  Show();
}

void InputField::set_placeholder(Graphic* g) {
  placeholder_ = g;
  Show();
}

void InputField::AppendText(const std::string& typed) {
  std::string add;
  size_t i = 0;
  while (i < typed.size()) {
    const char32_t c = NextCodepoint(typed, i);
    // Drops control characters, among them tab, line breaks and delete. Return and Backspace take
    // effect through their keys in OnUpdateSelected instead.
    if (c < 0x20 || c == 0x7F) continue;
    AppendUtf8(add, c);
  }
  if (add.empty()) return;
  Set(text_ + add, true);
}

void InputField::Backspace() {
  if (text_.empty()) return;
  // Starts at the last byte and steps back over UTF-8 continuation bytes, which have the form
  // 10xxxxxx, to the lead byte. For a two-byte character this moves one step, so the whole
  // character goes and the text stays valid.
  size_t end = text_.size() - 1;
  while (end > 0 && (static_cast<unsigned char>(text_[end]) & 0xC0) == 0x80) --end;
  Set(text_.substr(0, end), true);
}

void InputField::ActivateInputField() {
  if (EventSystem* es = EventSystem::current()) es->SetSelectedGameObject(gameObject());
  // Set whether or not there is an event system or the field is interactable; OnUpdateSelected
  // checks the latter before it takes input.
  focused_ = true;
}

void InputField::DeactivateInputField() {
  // Lets onEndEdit run once per edit. Return ends the edit and then clears the selection, and a
  // deselect arriving after that finds the flag already down.
  if (!focused_) return;
  focused_ = false;
  std::shared_ptr<StringEvent> event = onEndEdit_;
  event->Invoke(text_);
}

void InputField::OnPointerDown(PointerEventData& eventData) {
  if (eventData.button != PointerEventData::InputButton::Left || !IsInteractable()) return;
  ActivateInputField();
}

void InputField::OnSelect(PointerEventData&) {
  if (IsInteractable()) focused_ = true;
}

void InputField::OnDeselect(PointerEventData&) { DeactivateInputField(); }

void InputField::OnUpdateSelected(PointerEventData&) {
  if (!focused_ || !IsInteractable() || readOnly_) return;
  // Typed text is taken before the keys are looked at, so characters arriving in the same frame as
  // Return are part of the text given to onEndEdit.
  const std::string typed = Input::inputString();
  if (!typed.empty()) AppendText(typed);
  if (Input::GetKeyDown(KeyCode::Backspace)) Backspace();
  if (Input::GetKeyDown(KeyCode::Return) || Input::GetKeyDown(KeyCode::KeypadEnter)) {
    DeactivateInputField();
    // An onEndEdit listener may have selected another object, so the selection is cleared only if
    // it is still this field.
    if (EventSystem* es = EventSystem::current(); es && es->currentSelectedGameObject() == gameObject())
      es->SetSelectedGameObject(nullptr);
  }
}

}  // namespace engine

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<InputField>("engine", "InputField")
      .Base<Selectable>()
      .Property("text", [](const InputField& f) { return f.text(); },
                [](InputField& f, std::string s) { f.set_text(std::move(s)); })
      .Property("characterLimit", &InputField::characterLimit, &InputField::set_characterLimit)
      .Property("readOnly", &InputField::readOnly, &InputField::set_readOnly)
      .Property("textComponent", &InputField::textComponent, &InputField::set_textComponent)
      .Property("placeholder", &InputField::placeholder, &InputField::set_placeholder)
      .Property("isFocused", &InputField::isFocused)
      .Property("onValueChanged", [](const InputField& f) { return f.onValueChangedShared(); })
      .Property("onEndEdit", [](const InputField& f) { return f.onEndEditShared(); })
      .Method("SetTextWithoutNotify", [](InputField& f, std::string s) { f.SetTextWithoutNotify(std::move(s)); },
              {"input"})
      .Method("AppendText", &InputField::AppendText, {"typed"})
      .Method("Backspace", &InputField::Backspace)
      .Method("ActivateInputField", &InputField::ActivateInputField)
      .Method("DeactivateInputField", &InputField::DeactivateInputField);
}
