/*
 * Collects engine log messages and draws them, with a frame rate, over the running game. Awake
 * registers one console, and OnEnable subscribes only that one to the log. Messages pass through
 * HandleLog to AddEntry, which fills the lists that OnGUI and DrawWindow show; those arriving
 * during drawing wait until the pass ends. Update measures the frame rate in the background,
 * whether or not the overlay is visible.
 */
#include "src/console/fpsPrint.h"

#include <cstdio>

#include "engine/app/Application.h"
#include "engine/app/Screen.h"
#include "engine/imgui/GUILayout.h"
#include "engine/log/Debug.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/time/Time.h"

using engine::Color;
using engine::GUI;
using engine::GUILayout;
using engine::LogType;
using engine::Rect;

fpsPrint* fpsPrint::instance_ = nullptr;
bool fpsPrint::debugMode = false;

namespace {
constexpr Color kConsoleYellow{1, 0.92156863f, 0.015686275f, 1};
constexpr const char* kConsoleSeparator = "\n------------------------------------------------------------\n";
}  // namespace

fpsPrint::fpsPrint() {
  const float w = static_cast<float>(engine::Screen::width());
  const float h = static_cast<float>(engine::Screen::height());
  // On a 1920 by 1080 screen the button is 1900 wide and the window 1900 by 1020, starting at y 60
  // and so ending at the bottom edge.
  _logButtonRect = {10, 10, w - 20, 40};
  _logWindowRect = {10, 60, w - 20, h - 60};
}

void fpsPrint::setOpenError() {
  debugMode = true;
  engine::PlayerPrefs::SetInt(kPrefKey, 1);
  engine::PlayerPrefs::Save();
}

void fpsPrint::setCloseError() {
  debugMode = false;
  engine::PlayerPrefs::SetInt(kPrefKey, 0);
  engine::PlayerPrefs::Save();
}

Color fpsPrint::ColorForRate(float fps) {
  if (fps < 10) return {1, 0, 0, 1};
  if (fps < 25) return kConsoleYellow;
  return {0, 1, 0, 1};
}

void fpsPrint::freshColor() { _labStyle.normal.textColor = ColorForRate(_currFPS); }

void fpsPrint::Awake() {
  if (instance_) {
    engine::Debug::LogError("multi instance!");
    return;
  }
  instance_ = this;
  registered_ = true;
  _sb.reserve(256);
}

void fpsPrint::Start() {
  _labStyle.fontSize = 30;
  _labErrorStyle.fontSize = 18;
  _labErrorStyle.normal.textColor = Color::red();
  _labStyle2.fontSize = engine::Screen::width() / 50;
  _lastInterval = engine::Time::realtimeSinceStartup();
  _frames = 0;
  // A stored value other than 1 also means off.
  debugMode = engine::PlayerPrefs::GetInt(kPrefKey, 0) == 1;
}

void fpsPrint::OnEnable() {
  // Awake must have set registered_ by now. A listener_ of 0 means not subscribed, which prevents
  // a second subscription. The listener captures this, and only OnDisable removes it.
  if (!registered_ || listener_) return;
  listener_ = engine::LogHub::Get().AddMainThreadListener([this](const engine::LogMessage& m) { HandleLog(m); });
}

void fpsPrint::OnDisable() {
  if (!listener_) return;
  engine::LogHub::Get().RemoveListener(listener_);
  listener_ = 0;
}

void fpsPrint::OnDestroy() {
  // Only the registered console gives up the registration.
  if (registered_ && instance_ == this) instance_ = nullptr;
  registered_ = false;
}

void fpsPrint::Update() {
  if (!registered_) return;
  ++_frames;
  const double now = engine::Time::realtimeSinceStartup();
  // Dividing by the time that really passed, not by the interval, keeps the rate right when a
  // frame overruns: 60 frames in 1.004 s give 59.8, not 60.
  if (_lastInterval + _updateInterval < now) {
    _currFPS = static_cast<float>(_frames / (now - _lastInterval));
    _frames = 0;
    _lastInterval = now;
    char text[32];
    std::snprintf(text, sizeof text, "%.1f FPS", static_cast<double>(_currFPS));
    _format = text;
    freshColor();
  }
}

void fpsPrint::HandleLog(const engine::LogMessage& message) {
  if (drawing_) {
    heldWhileDrawing_.push_back(message);
    return;
  }
  AddEntry(message);
}

void fpsPrint::AddEntry(const engine::LogMessage& message) {
  if (message.type == LogType::Error || message.type == LogType::Exception)
    listExceptions.push_back(message.condition + "\n" + message.stackTrace);
  std::lock_guard<std::mutex> lock(_lockSign);
  // With 201 entries the oldest 100 go and 101 stay, so the list holds 102 after this message.
  if (_messageList.size() > kTrimAbove)
    _messageList.erase(_messageList.begin(), _messageList.begin() + static_cast<std::ptrdiff_t>(kTrimCount));
  _sb.clear();
  _sb += kConsoleSeparator;
  _sb += message.condition;
  _sb += '\n';
  _sb += message.stackTrace;
  _messageList.emplace_back(_sb, message.type);
}

void fpsPrint::OnGUI() {
  if (!registered_ || !debugMode) return;
  // Sets drawing_ for the whole pass and clears it on every way out, including the early return
  // below. Without it, a message logged by a label would grow listExceptions while the loop
  // iterates over it. The held messages are swapped out first, so the loop runs over a list that
  // nothing else can change.
  struct Held {
    fpsPrint& self;
    explicit Held(fpsPrint& s) : self(s) { self.drawing_ = true; }
    ~Held() {
      self.drawing_ = false;
      std::vector<engine::LogMessage> held;
      held.swap(self.heldWhileDrawing_);
      for (const engine::LogMessage& m : held) self.AddEntry(m);
    }
  } held(*this);

  // The Windows desktop player shows its errors elsewhere.
  if (engine::Application::platform() != engine::RuntimePlatform::WindowsPlayer) {
    const Color saved = GUI::color();
    GUI::set_color(Color::red());
    for (const std::string& text : listExceptions) GUILayout::Label(text, _labErrorStyle);
    GUI::set_color(saved);
  }
  _display = GUI::Toggle({static_cast<float>(engine::Screen::width() / 2), 10, 200, 30}, _display, "Debug");
  if (!_display) return;
  GUI::skin().textField.fontSize = 18;
  GUI::skin().button.fontSize = 18;
  GUI::Label(_labRect, _format, _labStyle);
  // Closing takes effect in the next pass; the window is still submitted once more in this one.
  if (GUI::Button(_logButtonRect, _logButtonName)) _display = false;
  _logWindowRect = GUILayout::Window(WINDOW_ID, _logWindowRect, [this](int id) { DrawWindow(id); }, "LogInfo");
}

void fpsPrint::DrawWindow(int) {
  // AddEntry locks this same mutex, which isn't recursive, so nothing called from here may reach
  // AddEntry.
  std::lock_guard<std::mutex> lock(_lockSign);
  _scrollPos = GUILayout::BeginScrollView(_scrollPos);
  for (size_t i = 0; i < _messageList.size(); ++i) {
    const ConsoleMessage& entry = _messageList[i];
    // Each entry is compared with its direct predecessor, stack trace included, so only runs
    // collapse: A, A, B, A is shown as A, B, A.
    if (_collapse && i > 0 && entry.message() == _messageList[i - 1].message()) continue;
    Color c = Color::white();
    if (entry.type() == LogType::Error || entry.type() == LogType::Exception) c = Color::green();
    else if (entry.type() == LogType::Warning) c = kConsoleYellow;
    GUI::set_contentColor(c);
    _labStyle2.normal.textColor = c;
    GUILayout::Label(entry.message(), _labStyle2);
  }
  GUI::set_contentColor(Color::white());
  GUILayout::EndScrollView();
  GUILayout::BeginHorizontal();
  // The lists are emptied only after the loop above, which holds references into _messageList.
  if (GUILayout::Button(_clearLabel)) {
    _messageList.clear();
    listExceptions.clear();
  }
  _collapse = GUILayout::Toggle(_collapse, _collapseLabel, {GUILayout::ExpandWidth(false)});
  GUILayout::EndHorizontal();
  GUI::DragWindow(_dragRect);
}

// Script and content-file description: scripts switch debug mode.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<fpsPrint>("", "fpsPrint")
      .Base<Behaviour>()
      .StaticProperty("instance", [] { return fpsPrint::instance(); })
      .StaticField("debugMode", &fpsPrint::debugMode)
      .Constant("WINDOW_ID", fpsPrint::WINDOW_ID)
      .StaticMethod("setOpenError", &fpsPrint::setOpenError)
      .StaticMethod("setCloseError", &fpsPrint::setCloseError);
}
