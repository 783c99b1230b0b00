/*
 * Translates SDL key symbols and mouse button numbers into KeyCode values and names those values.
 * The TOLVA_KEYCODES list expands here into both the name switch and the script description, so a
 * new entry reaches them by itself; a key whose SDL symbol differs from its value also needs a
 * case in KeyCodeFromSdl. Input without a match becomes KeyCode::None, which the key-state service
 * ignores.
 */
#include "engine/input/KeyCode.h"

#include <SDL.h>

#include "engine/reflect/ClassBuilder.h"

namespace engine {

// Symbols in the listed ranges are cast directly: SDL's 97 for the A key is KeyCode::A. Values 65
// to 90 are left out because the list has no codes there, so they fall through the switch to None.
KeyCode KeyCodeFromSdl(int32_t sym) {
  // Printable keys share their ASCII values; SDL reports letters in lower case.
  if ((sym >= 8 && sym <= 9) || sym == 12 || sym == 13 || sym == 19 || sym == 27 || (sym >= 32 && sym <= 64) ||
      (sym >= 91 && sym <= 122) || sym == 127) {
    const auto key = static_cast<KeyCode>(sym);
    // Every value in the present ranges has a name; the check matters if a range is widened past
    // the list.
    return KeyCodeName(key).empty() ? KeyCode::None : key;
  }
  // SDL forms these symbols from a scancode with bit 30 set, far above kKeyCodeLimit, so a cast
  // would not do.
  switch (sym) {
    case SDLK_KP_0: return KeyCode::Keypad0;
    case SDLK_KP_1: return KeyCode::Keypad1;
    case SDLK_KP_2: return KeyCode::Keypad2;
    case SDLK_KP_3: return KeyCode::Keypad3;
    case SDLK_KP_4: return KeyCode::Keypad4;
    case SDLK_KP_5: return KeyCode::Keypad5;
    case SDLK_KP_6: return KeyCode::Keypad6;
    case SDLK_KP_7: return KeyCode::Keypad7;
    case SDLK_KP_8: return KeyCode::Keypad8;
    case SDLK_KP_9: return KeyCode::Keypad9;
    case SDLK_KP_PERIOD: return KeyCode::KeypadPeriod;
    case SDLK_KP_DIVIDE: return KeyCode::KeypadDivide;
    case SDLK_KP_MULTIPLY: return KeyCode::KeypadMultiply;
    case SDLK_KP_MINUS: return KeyCode::KeypadMinus;
    case SDLK_KP_PLUS: return KeyCode::KeypadPlus;
    case SDLK_KP_ENTER: return KeyCode::KeypadEnter;
    case SDLK_KP_EQUALS: return KeyCode::KeypadEquals;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_INSERT: return KeyCode::Insert;
    case SDLK_HOME: return KeyCode::Home;
    case SDLK_END: return KeyCode::End;
    case SDLK_PAGEUP: return KeyCode::PageUp;
    case SDLK_PAGEDOWN: return KeyCode::PageDown;
    case SDLK_F1: return KeyCode::F1;
    case SDLK_F2: return KeyCode::F2;
    case SDLK_F3: return KeyCode::F3;
    case SDLK_F4: return KeyCode::F4;
    case SDLK_F5: return KeyCode::F5;
    case SDLK_F6: return KeyCode::F6;
    case SDLK_F7: return KeyCode::F7;
    case SDLK_F8: return KeyCode::F8;
    case SDLK_F9: return KeyCode::F9;
    case SDLK_F10: return KeyCode::F10;
    case SDLK_F11: return KeyCode::F11;
    case SDLK_F12: return KeyCode::F12;
    case SDLK_NUMLOCKCLEAR: return KeyCode::Numlock;
    case SDLK_CAPSLOCK: return KeyCode::CapsLock;
    case SDLK_SCROLLLOCK: return KeyCode::ScrollLock;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_LALT: return KeyCode::LeftAlt;
    // LeftWindows and RightWindows are in the list but are never returned here.
    case SDLK_RGUI: return KeyCode::RightCommand;
    case SDLK_LGUI: return KeyCode::LeftCommand;
    // Both symbols share one held bit, so releasing either releases Menu.
    case SDLK_MENU:
    case SDLK_APPLICATION: return KeyCode::Menu;
    case SDLK_PAUSE: return KeyCode::Pause;
    default: return KeyCode::None;
  }
}

// SDL numbers middle 2 and right 3, the reverse of Mouse1 and Mouse2, so adding an offset would
// swap them.
KeyCode KeyCodeFromSdlMouseButton(int button) {
  switch (button) {
    case SDL_BUTTON_LEFT: return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT: return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE: return KeyCode::Mouse2;
    case SDL_BUTTON_X1: return KeyCode::Mouse3;
    case SDL_BUTTON_X2: return KeyCode::Mouse4;
    default: return KeyCode::None;
  }
}

// Names are string literals, so the view stays valid for the whole run. A value listed twice would
// be a duplicate case and fail to compile. None yields "None", not an empty name.
std::string_view KeyCodeName(KeyCode key) {
  switch (key) {
#define TOLVA_KEYCODE_NAME_CASE(name, value) \
  case KeyCode::name: return #name;
    TOLVA_KEYCODES(TOLVA_KEYCODE_NAME_CASE)
#undef TOLVA_KEYCODE_NAME_CASE
  }
  return {};
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<KeyCode> keys("engine", "KeyCode");
#define TOLVA_KEYCODE_MEMBER(name, value) keys.Member(#name, KeyCode::name);
  TOLVA_KEYCODES(TOLVA_KEYCODE_MEMBER)
#undef TOLVA_KEYCODE_MEMBER
}
