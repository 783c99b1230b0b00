#pragma once
// KeyCode: the keys and mouse buttons the key-state service knows
// (`engine.KeyCode` for scripts). Printable keys carry their ASCII value;
// the others the usual numbers past 255; mouse buttons are Mouse0 (left),
// Mouse1 (right), Mouse2 (middle) and up to Mouse6.
#include <cstdint>
#include <string_view>

namespace engine {

// One list drives the enumeration, its script description and its names.
#define TOLVA_KEYCODES(KEY)                                                                                     \
  KEY(None, 0) KEY(Backspace, 8) KEY(Tab, 9) KEY(Clear, 12) KEY(Return, 13) KEY(Pause, 19) KEY(Escape, 27)      \
  KEY(Space, 32) KEY(Exclaim, 33) KEY(DoubleQuote, 34) KEY(Hash, 35) KEY(Dollar, 36) KEY(Percent, 37)           \
  KEY(Ampersand, 38) KEY(Quote, 39) KEY(LeftParen, 40) KEY(RightParen, 41) KEY(Asterisk, 42) KEY(Plus, 43)      \
  KEY(Comma, 44) KEY(Minus, 45) KEY(Period, 46) KEY(Slash, 47) KEY(Alpha0, 48) KEY(Alpha1, 49)                  \
  KEY(Alpha2, 50) KEY(Alpha3, 51) KEY(Alpha4, 52) KEY(Alpha5, 53) KEY(Alpha6, 54) KEY(Alpha7, 55)               \
  KEY(Alpha8, 56) KEY(Alpha9, 57) KEY(Colon, 58) KEY(Semicolon, 59) KEY(Less, 60) KEY(Equals, 61)               \
  KEY(Greater, 62) KEY(Question, 63) KEY(At, 64) KEY(LeftBracket, 91) KEY(Backslash, 92)                        \
  KEY(RightBracket, 93) KEY(Caret, 94) KEY(Underscore, 95) KEY(BackQuote, 96) KEY(A, 97) KEY(B, 98)             \
  KEY(C, 99) KEY(D, 100) KEY(E, 101) KEY(F, 102) KEY(G, 103) KEY(H, 104) KEY(I, 105) KEY(J, 106)                \
  KEY(K, 107) KEY(L, 108) KEY(M, 109) KEY(N, 110) KEY(O, 111) KEY(P, 112) KEY(Q, 113) KEY(R, 114)               \
  KEY(S, 115) KEY(T, 116) KEY(U, 117) KEY(V, 118) KEY(W, 119) KEY(X, 120) KEY(Y, 121) KEY(Z, 122)               \
  KEY(Delete, 127) KEY(Keypad0, 256) KEY(Keypad1, 257) KEY(Keypad2, 258) KEY(Keypad3, 259)                      \
  KEY(Keypad4, 260) KEY(Keypad5, 261) KEY(Keypad6, 262) KEY(Keypad7, 263) KEY(Keypad8, 264)                     \
  KEY(Keypad9, 265) KEY(KeypadPeriod, 266) KEY(KeypadDivide, 267) KEY(KeypadMultiply, 268)                      \
  KEY(KeypadMinus, 269) KEY(KeypadPlus, 270) KEY(KeypadEnter, 271) KEY(KeypadEquals, 272) KEY(UpArrow, 273)     \
  KEY(DownArrow, 274) KEY(RightArrow, 275) KEY(LeftArrow, 276) KEY(Insert, 277) KEY(Home, 278)                  \
  KEY(End, 279) KEY(PageUp, 280) KEY(PageDown, 281) KEY(F1, 282) KEY(F2, 283) KEY(F3, 284) KEY(F4, 285)         \
  KEY(F5, 286) KEY(F6, 287) KEY(F7, 288) KEY(F8, 289) KEY(F9, 290) KEY(F10, 291) KEY(F11, 292)                  \
  KEY(F12, 293) KEY(Numlock, 300) KEY(CapsLock, 301) KEY(ScrollLock, 302) KEY(RightShift, 303)                  \
  KEY(LeftShift, 304) KEY(RightControl, 305) KEY(LeftControl, 306) KEY(RightAlt, 307) KEY(LeftAlt, 308)         \
  KEY(RightCommand, 309) KEY(LeftCommand, 310) KEY(LeftWindows, 311) KEY(RightWindows, 312) KEY(Menu, 319)      \
  KEY(Mouse0, 323) KEY(Mouse1, 324) KEY(Mouse2, 325) KEY(Mouse3, 326) KEY(Mouse4, 327) KEY(Mouse5, 328)         \
  KEY(Mouse6, 329)

enum class KeyCode : int32_t {
#define TOLVA_KEYCODE_ENUMERATOR(name, value) name = value,
  TOLVA_KEYCODES(TOLVA_KEYCODE_ENUMERATOR)
#undef TOLVA_KEYCODE_ENUMERATOR
};

// Every value above is below this: the key-state service keeps one bit per value.
inline constexpr int kKeyCodeLimit = 330;

// The key an SDL key symbol (SDL_Keycode) stands for; None for keys without a code.
KeyCode KeyCodeFromSdl(int32_t sdlKeycode);
// The key of a mouse button number (SDL's 1 = left, 2 = middle, 3 = right,
// 4 and 5 = the side buttons); None for others.
KeyCode KeyCodeFromSdlMouseButton(int sdlButton);
// The enumerator's name ("Space"); empty for a value outside the list.
std::string_view KeyCodeName(KeyCode key);

}  // namespace engine
