/*
 * Turns queued SDL events into one world's key, axis, pointer and application state. Feed appends
 * to a queue under a mutex; ProcessFrame takes the whole queue, clears the frame's down and up
 * bits, applies the batch in order and then moves the smoothed axes. Keys and mouse buttons share
 * bit sets indexed by KeyCode, which axes and named buttons read through small tables. Only the
 * queue is locked, so queries must not run on another thread while ProcessFrame does.
 */
#include "engine/input/InputSystem.h"

#include <SDL.h>

#include <algorithm>
#include <bitset>
#include <initializer_list>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/ui/EventSystem.h"
#include "engine/world/World.h"

namespace engine {

namespace {

using KeyBits = std::bitset<kKeyCodeLimit>;

// Gives -1 for KeyCode::None and for values outside the bit sets. Callers test for that, so
// pressing, releasing or querying an unmapped key does nothing and reads false.
int KeyIndex(KeyCode key) {
  const int i = static_cast<int>(key);
  return i > 0 && i < kKeyCodeLimit ? i : -1;
}

// The initializer_lists only point at their elements. That works for the static tables below,
// whose backing arrays live as long as they do; a row filled from a temporary list would dangle.
struct AxisKeys {
  std::string_view name;
  std::initializer_list<KeyCode> negative;
  std::initializer_list<KeyCode> positive;
};

// A row's position is also its slot in Impl::axisValues.
const AxisKeys kInputAxes[] = {
    {"Horizontal", {KeyCode::LeftArrow, KeyCode::A}, {KeyCode::RightArrow, KeyCode::D}},
    {"Vertical", {KeyCode::DownArrow, KeyCode::S}, {KeyCode::UpArrow, KeyCode::W}},
};

struct ButtonKeys {
  std::string_view name;
  std::initializer_list<KeyCode> keys;
};

const ButtonKeys kInputButtons[] = {
    {"Jump", {KeyCode::Space}},
    {"Fire1", {KeyCode::LeftControl, KeyCode::Mouse0}},
    {"Fire2", {KeyCode::LeftAlt, KeyCode::Mouse1}},
    {"Fire3", {KeyCode::LeftShift, KeyCode::Mouse2}},
    {"Submit", {KeyCode::Return, KeyCode::KeypadEnter}},
    {"Cancel", {KeyCode::Escape}},
};

// Returns an address inside kInputAxes, not a copy, because GetAxis derives the row index from it.
// Names match exactly, including case.
const AxisKeys* FindInputAxis(std::string_view name) {
  for (const AxisKeys& a : kInputAxes)
    if (a.name == name) return &a;
  return nullptr;
}

// The smoothed axis follows the raw one at this rate (units per real second).
constexpr double kAxisRate = 3.0;

// A pointerId of 0 means the button drives no pointer, as with the side buttons; the returned Left
// is then only a filler, and MouseButton stops before using it.
PointerEventData::InputButton PointerButtonOf(int sdlButton, int& pointerId) {
  switch (sdlButton) {
    case SDL_BUTTON_RIGHT: pointerId = InputSystem::kMouseRightPointer; return PointerEventData::InputButton::Right;
    case SDL_BUTTON_MIDDLE: pointerId = InputSystem::kMouseMiddlePointer; return PointerEventData::InputButton::Middle;
    case SDL_BUTTON_LEFT: pointerId = InputSystem::kMouseLeftPointer; return PointerEventData::InputButton::Left;
    default: pointerId = 0; return PointerEventData::InputButton::Left;
  }
}

}  // namespace

struct InputSystem::Impl {
  // -1 marks a press that no physics step has seen, so fixed times are taken to be 0 or more.
  explicit Impl(World& w) : world(w) { std::fill(std::begin(stepOfPress), std::end(stepOfPress), -1.0); }

  World& world;
  // Guards `queued` and nothing else.
  std::mutex queueMutex;
  std::vector<SDL_Event> queued;

  // `held` lasts across frames, while `down` and `up` are cleared at the start of each
  // ProcessFrame.
  KeyBits held, down, up;
  // Presses not yet seen by a physics step, and the step that saw each.
  KeyBits pressedForStep;
  // Mutable because the const query DownInStep records the step in it.
  mutable double stepOfPress[kKeyCodeLimit];
  // Already in screen points, with y growing upwards.
  Vector2 mouse;
  // SDL finger id -> pointer id.
  std::map<SDL_FingerID, int> fingers;
  float axisValues[std::size(kInputAxes)] = {};
  bool focused = true;
  bool paused = false;
  // Holds kind and name together, such as "axis:Foo"; mutable so that const queries can add to it.
  mutable std::set<std::string> reported;

  bool Held(KeyCode k) const { return KeyIndex(k) >= 0 && held[KeyIndex(k)]; }
  bool Down(KeyCode k) const { return KeyIndex(k) >= 0 && down[KeyIndex(k)]; }
  bool Up(KeyCode k) const { return KeyIndex(k) >= 0 && up[KeyIndex(k)]; }

  // Sets `down` only on the change from released to held. A release later in the same batch leaves
  // `down` and `pressedForStep` set, so a quick tap is still noticed.
  void Press(KeyCode k) {
    const int i = KeyIndex(k);
    if (i < 0 || held[i]) return;
    held[i] = true;
    down[i] = true;
    pressedForStep[i] = true;
  }

  // A press seen by a physics step is gone once the frame's input comes in.
  void ForgetStepPresses() {
    // Only stamped presses are dropped. One still at -1 stays pending through frames that run no
    // physics step.
    for (int i = 0; i < kKeyCodeLimit; ++i)
      if (stepOfPress[i] >= 0) {
        stepOfPress[i] = -1;
        pressedForStep[i] = false;
      }
  }

  // The first query inside a step stamps the press with that step's fixedTime, and later queries
  // compare against the stamp. With a press pending, a query in the step at 0.02 stores 0.02 and
  // gives true, a second reader in that step also gets true, and the step at 0.04 gets false. The
  // stamp comes from the query, not from the step itself.
  bool DownInStep(KeyCode k) const {
    const int i = KeyIndex(k);
    if (i < 0) return false;
    const TimeState& t = world.time();
    if (!t.inFixedStep) return down[i];
    if (!pressedForStep[i]) return false;
    if (stepOfPress[i] < 0) stepOfPress[i] = t.fixedTime;
    return stepOfPress[i] == t.fixedTime;
  }
  // A key that is not held is skipped, so a key-up arriving after focus loss already released the
  // key does not set `up` again.
  void Release(KeyCode k) {
    const int i = KeyIndex(k);
    if (i < 0 || !held[i]) return;
    held[i] = false;
    up[i] = true;
  }

  // insert() reports whether the entry is new, so a name queried every frame logs a single line.
  // The same name may log once as an axis and once as a button.
  void ReportUnknown(const char* what, std::string_view name) const {
    std::string key = std::string(what) + ":" + std::string(name);
    if (!reported.insert(std::move(key)).second) return;
    Debug::LogError(Format("Input {0} {1} is not set up", what, std::string(name)));
  }

  // Keys on one side count once: A with LeftArrow is still -1, and adding D gives 1 - 1 = 0.
  float RawAxis(const AxisKeys& a) const {
    bool neg = false, pos = false;
    for (KeyCode k : a.negative) neg = neg || Held(k);
    for (KeyCode k : a.positive) pos = pos || Held(k);
    return static_cast<float>(pos) - static_cast<float>(neg);
  }

  // Tests a button's keys with `test`; false with a line for an unknown name.
  template <typename Test>
  bool Button(std::string_view name, Test test) const {
    // The test runs on each key separately. With LeftControl held, pressing Mouse0 makes "Fire1"
    // read down again, and letting go of one reads up while the other is still held.
    for (const ButtonKeys& b : kInputButtons)
      if (b.name == name) return std::any_of(b.keys.begin(), b.keys.end(), test);
    if (const AxisKeys* a = FindInputAxis(name))
      return std::any_of(a->negative.begin(), a->negative.end(), test) ||
             std::any_of(a->positive.begin(), a->positive.end(), test);
    ReportUnknown("button", name);
    return false;
  }

  // Reads the height on every call, so the conversion follows a change of screen size.
  Vector2 FromWindow(float x, float y) const {
    return WindowToScreen(x, y, Screen::StateOf(&world).height);
  }

  void SetFocused(bool f) {
    if (focused == f) return;
    focused = f;
    // Comes before the world is told, so code that runs in response to the focus change already
    // finds nothing held.
    if (!f) ReleaseEverything();
    world.SetApplicationFocused(f);
  }
  // Several SDL events lead to the same state, such as minimised and then hidden; the comparison
  // lets only the first through. Unlike losing focus, pausing releases no keys.
  void SetPaused(bool p) {
    if (paused == p) return;
    paused = p;
    world.SetApplicationPaused(p);
  }
  void Quit() {
    ApplicationState& app = world.app();
    // The first request wins: an exit code set by an earlier quit is kept.
    if (app.quitRequested) return;
    app.quitRequested = true;
    app.exitCode = 0;
  }

  // What the window no longer tells us about once it lost focus.
  void ReleaseEverything() {
    // Mouse buttons go first, through MouseButton, so that their pointers also get a PointerUp.
    // Were the plain loop below to run first, the bits would be clear and MouseButton would return
    // early.
    for (int b : {SDL_BUTTON_LEFT, SDL_BUTTON_RIGHT, SDL_BUTTON_MIDDLE})
      if (Held(KeyCodeFromSdlMouseButton(b))) MouseButton(b, false, mouse, true);
    for (int i = 0; i < kKeyCodeLimit; ++i)
      if (held[i]) Release(static_cast<KeyCode>(i));
    // The map stores ids without positions, so the last mouse position is sent for each finger.
    for (auto& [finger, pointer] : fingers) PointerUp(pointer, mouse);
    // Later motion or up events for these fingers find no entry and are ignored.
    fingers.clear();
  }

  // The target is looked up afresh for each event, since handlers of earlier events in the batch
  // may have changed what is on top. Without an EventSystem the pointer event is dropped, while
  // key state still changes.
  void PointerDown(int pointerId, Vector2 pos, PointerEventData::InputButton button) {
    if (EventSystem* es = EventSystem::current()) es->PointerDown(es->RaycastTopmost(pos), pos, pointerId, button);
  }
  void PointerMove(int pointerId, Vector2 pos) {
    if (EventSystem* es = EventSystem::current()) es->PointerMove(es->RaycastTopmost(pos), pos, pointerId);
  }
  void PointerUp(int pointerId, Vector2 pos) {
    if (EventSystem* es = EventSystem::current()) es->PointerUp(es->RaycastTopmost(pos), pos, pointerId);
  }

  void MouseButton(int sdlButton, bool pressed, Vector2 pos, bool sendsPointer) {
    const KeyCode key = KeyCodeFromSdlMouseButton(sdlButton);
    // A press that is already held (or a release of nothing) changes nothing.
    if (key == KeyCode::None || Held(key) == pressed) return;
    // Position and key bits are updated before the pointer event goes out, so its handlers read
    // the new state.
    mouse = pos;
    pressed ? Press(key) : Release(key);
    int pointerId = 0;
    const auto button = PointerButtonOf(sdlButton, pointerId);
    if (!sendsPointer || pointerId == 0) return;
    pressed ? PointerDown(pointerId, pos, button) : PointerUp(pointerId, pos);
  }

  // Ids are reused: with fingers on 0, 1 and 2, lifting 1 makes the next touch 1 again.
  int FreePointerId() const {
    int id = 0;
    for (;; ++id) {
      bool used = false;
      for (const auto& [finger, pointer] : fingers) used = used || pointer == id;
      if (!used) return id;
    }
  }

  // On an 800 by 600 screen a touch at (1.0, 1.0) scales to (800, 600), is limited to (799, 599)
  // and becomes screen point (799, 0). Values outside 0..1 land on the nearest edge.
  Vector2 FingerPosition(const SDL_TouchFingerEvent& f) const {
    const ScreenState& s = Screen::StateOf(&world);
    const float y = std::clamp(f.y, 0.0f, 1.0f) * static_cast<float>(s.height);
    const float x = std::clamp(f.x, 0.0f, 1.0f) * static_cast<float>(s.width);
    // The far edges (1.0) still lie on the last pixel.
    return FromWindow(std::min(x, static_cast<float>(s.width - 1)), std::min(y, static_cast<float>(s.height - 1)));
  }

  void Apply(const SDL_Event& e) {
    switch (e.type) {
      case SDL_KEYDOWN:
        if (!e.key.repeat) Press(KeyCodeFromSdl(e.key.keysym.sym));
        break;
      case SDL_KEYUP: Release(KeyCodeFromSdl(e.key.keysym.sym)); break;
      case SDL_MOUSEMOTION: {
        mouse = FromWindow(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
        if (e.motion.which == SDL_TOUCH_MOUSEID) break;
        PointerMove(kMouseLeftPointer, mouse);
        if (Held(KeyCode::Mouse1)) PointerMove(kMouseRightPointer, mouse);
        if (Held(KeyCode::Mouse2)) PointerMove(kMouseMiddlePointer, mouse);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
        MouseButton(e.button.button, e.type == SDL_MOUSEBUTTONDOWN,
                    FromWindow(static_cast<float>(e.button.x), static_cast<float>(e.button.y)),
                    e.button.which != SDL_TOUCH_MOUSEID);
        break;
      case SDL_FINGERDOWN: {
        // A repeated down for a tracked finger is ignored and keeps its id.
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || fingers.count(e.tfinger.fingerId)) break;
        const int id = FreePointerId();
        fingers[e.tfinger.fingerId] = id;
        PointerDown(id, FingerPosition(e.tfinger), PointerEventData::InputButton::Left);
        break;
      }
      case SDL_FINGERMOTION: {
        auto it = fingers.find(e.tfinger.fingerId);
        if (e.tfinger.touchId != SDL_MOUSE_TOUCHID && it != fingers.end()) PointerMove(it->second, FingerPosition(e.tfinger));
        break;
      }
      case SDL_FINGERUP: {
        auto it = fingers.find(e.tfinger.fingerId);
        if (e.tfinger.touchId == SDL_MOUSE_TOUCHID || it == fingers.end()) break;
        // Copied out because erase() invalidates `it`. Erasing first means touchCount() no longer
        // includes this finger while PointerUp handlers run.
        const int id = it->second;
        fingers.erase(it);
        PointerUp(id, FingerPosition(e.tfinger));
        break;
      }
      case SDL_QUIT: Quit(); break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND: SetPaused(true); break;
      case SDL_APP_WILLENTERFOREGROUND:
      case SDL_APP_DIDENTERFOREGROUND: SetPaused(false); break;
      case SDL_WINDOWEVENT:
        switch (e.window.event) {
          case SDL_WINDOWEVENT_CLOSE: Quit(); break;
          case SDL_WINDOWEVENT_FOCUS_GAINED: SetFocused(true); break;
          case SDL_WINDOWEVENT_FOCUS_LOST: SetFocused(false); break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_HIDDEN: SetPaused(true); break;
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
          case SDL_WINDOWEVENT_SHOWN: SetPaused(false); break;
          default: break;
        }
        break;
      default: break;
    }
  }

  // At dt 0.1 the step is 0.3, so an axis going from 0 to 1 reads 0.3, 0.6, 0.9, then 1, as min()
  // stops the overshoot. If raw turns to -1 while the value is 0.6, the negative product resets it
  // to 0 and the same call moves it on to -0.3. A negative dt counts as 0.
  void UpdateAxes(double dt) {
    const float step = static_cast<float>(kAxisRate * std::max(0.0, dt));
    for (size_t i = 0; i < std::size(kInputAxes); ++i) {
      const float raw = RawAxis(kInputAxes[i]);
      float& v = axisValues[i];
      if (raw * v < 0) v = 0;
      v = v < raw ? std::min(v + step, raw) : std::max(v - step, raw);
    }
  }
};

InputSystem::InputSystem(World& world) : impl_(std::make_unique<Impl>(world)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
InputSystem::~InputSystem() = default;

void InputSystem::Feed(const SDL_Event& event) {
  std::lock_guard<std::mutex> lock(impl_->queueMutex);
  impl_->queued.push_back(event);
}

void InputSystem::ProcessFrame() {
  std::vector<SDL_Event> batch;
  {
    // Swapping keeps the lock short and lets a handler run by Apply call Feed without deadlock; an
    // event fed that way waits for the next frame.
    std::lock_guard<std::mutex> lock(impl_->queueMutex);
    batch.swap(impl_->queued);
  }
  impl_->down.reset();
  impl_->up.reset();
  // Must precede Apply: run afterwards, it would wipe a new press of a key whose previous press
  // was already stamped.
  impl_->ForgetStepPresses();
  for (const SDL_Event& e : batch) impl_->Apply(e);
  // Comes last so the axes follow keys pressed in this batch.
  impl_->UpdateAxes(impl_->world.time().unscaledDeltaTime);
}

bool InputSystem::GetKey(KeyCode key) const { return impl_->Held(key); }
bool InputSystem::GetKeyDown(KeyCode key) const { return impl_->Down(key); }
bool InputSystem::GetKeyUp(KeyCode key) const { return impl_->Up(key); }
bool InputSystem::anyKey() const { return impl_->held.any(); }
bool InputSystem::anyKeyDown() const { return impl_->down.any(); }

namespace {
// Relies on Mouse0 to Mouse6 being consecutive: button 2 gives 323 + 2 = 325, Mouse2.
KeyCode MouseKey(int button) {
  return button >= 0 && button <= 6 ? static_cast<KeyCode>(static_cast<int>(KeyCode::Mouse0) + button) : KeyCode::None;
}
}  // namespace

bool InputSystem::GetMouseButton(int button) const { return impl_->Held(MouseKey(button)); }
bool InputSystem::GetMouseButtonDown(int button) const { return impl_->Down(MouseKey(button)); }
bool InputSystem::GetMouseButtonUp(int button) const { return impl_->Up(MouseKey(button)); }

float InputSystem::GetAxisRaw(std::string_view axis) const {
  if (const AxisKeys* a = FindInputAxis(axis)) return impl_->RawAxis(*a);
  impl_->ReportUnknown("axis", axis);
  return 0;
}

float InputSystem::GetAxis(std::string_view axis) const {
  // The pointer difference is the row index: 0 for "Horizontal", 1 for "Vertical".
  if (const AxisKeys* a = FindInputAxis(axis)) return impl_->axisValues[a - kInputAxes];
  impl_->ReportUnknown("axis", axis);
  return 0;
}

bool InputSystem::GetButton(std::string_view button) const {
  return impl_->Button(button, [this](KeyCode k) { return impl_->Held(k); });
}
bool InputSystem::GetButtonDown(std::string_view button) const {
  return impl_->Button(button, [this](KeyCode k) { return impl_->Down(k); });
}
// Although const, a call inside a physics step may mark the press as seen by that step.
bool InputSystem::GetButtonDownInStep(std::string_view button) const {
  return impl_->Button(button, [this](KeyCode k) { return impl_->DownInStep(k); });
}
bool InputSystem::GetButtonUp(std::string_view button) const {
  return impl_->Button(button, [this](KeyCode k) { return impl_->Up(k); });
}

Vector3 InputSystem::mousePosition() const { return Vector3(impl_->mouse.x, impl_->mouse.y, 0); }
int InputSystem::touchCount() const { return static_cast<int>(impl_->fingers.size()); }
bool InputSystem::focused() const { return impl_->focused; }
bool InputSystem::paused() const { return impl_->paused; }

// The - 1 keeps pixel rows in range: at height 600, y 0 becomes 599 and y 599 becomes 0.
Vector2 InputSystem::WindowToScreen(float x, float y, int screenHeight) {
  return Vector2(x, static_cast<float>(screenHeight - 1) - y);
}

}  // namespace engine
