#pragma once
// fpsPrint: the in-game debug console, drawn with the immediate-mode GUI.
// While debug mode is on it shows the captured errors and exceptions in red
// at the top left, a "Debug" toggle and, while that is on, the frame rate, a
// close button ("关闭日志") and the window "LogInfo" listing the engine log
// coloured by severity, with "Clear" and "Collapse".
//
// Debug mode is a persistent switch: setOpenError / setCloseError store 1 / 0
// under the preference "OpenError" (saved at once); each console reads it
// before its first frame (absent: off).
//
// The log: every engine log message (main-thread delivery) from the moment
// the console is enabled becomes a ConsoleMessage: "\n" + 60 hyphens + "\n"
// + condition + "\n" + stack trace. The list never holds more than 201
// entries: before an entry is added to a list holding more than 200, its
// oldest 100 go. Errors and exceptions are also kept, as condition + "\n" +
// stack trace, in listExceptions, which only "Clear" empties.
//
// Frame rate: counted every frame and measured once more than
// _updateInterval seconds of real time have passed since the last
// measurement (the first frame starts the clock). Each measurement writes
// the label's text (_format, e.g. "59.8 FPS") and its colour (freshColor).
//
// One console registers itself as `instance`. A second one logs
// "multi instance!" as an error at creation and stays inert: it captures
// nothing, draws nothing, and destroying it leaves the first registered.
//
// A message logged while the console draws (a font that fails, say) is kept
// and added after the pass, so drawing never sees its lists change.
//
// Main thread only (the lock only guards against the console's own
// re-entry). The component sits on a scene object of its own.
#include <mutex>
#include <string>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/core/Vector2.h"
#include "engine/imgui/GUIStyle.h"
#include "engine/log/LogHub.h"
#include "engine/scene/Behaviour.h"

class fpsPrint : public engine::Behaviour {
 public:
  // One log entry. Read-only once made.
  class ConsoleMessage {
   public:
    ConsoleMessage(std::string message, engine::LogType type) : message_(std::move(message)), type_(type) {}
    const std::string& message() const { return message_; }
    engine::LogType type() const { return type_; }

   private:
    std::string message_;
    engine::LogType type_;
  };

  static constexpr int32_t WINDOW_ID = 121121;
  static constexpr const char* kPrefKey = "OpenError";
  static constexpr size_t kTrimAbove = 200;
  static constexpr size_t kTrimCount = 100;

  // The registered console, or null.
  static fpsPrint* instance() { return instance_; }
  // Whether the overlay is drawn at all.
  static bool debugMode;

  fpsPrint();

  static void setOpenError();
  static void setCloseError();

  // Fields, in the order the console declares them.
  std::vector<std::string> listExceptions;
  float _updateInterval = 1;
  double _lastInterval = 0;
  int32_t _frames = 0;
  float _currFPS = 0;
  std::string _format;
  engine::Rect _labRect{10, 70, 100, 20};
  engine::GUIStyle _labStyle;
  engine::GUIStyle _labErrorStyle;
  bool _display = false;
  std::string _sb;
  engine::Rect _logButtonRect;
  std::string _logButtonName = "关闭日志";
  engine::Rect _logWindowRect;
  std::mutex _lockSign;
  engine::Vector2 _scrollPos;
  std::vector<ConsoleMessage> _messageList;
  bool _collapse = false;
  engine::GUIStyle _labStyle2;
  engine::GUIContent _clearLabel{"Clear", "Clear the contents of the console."};
  engine::GUIContent _collapseLabel{"Collapse", "Hide repeated messages."};
  engine::Rect _dragRect{0, 0, 10000, 20};

  // Takes one engine log message (the log event calls it).
  void HandleLog(const engine::LogMessage& message);

  void Awake() override;
  void Start() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  void Update() override;
  void OnGUI() override;

  // The label colour for a rate: red below 10, yellow below 25, else green.
  static engine::Color ColorForRate(float fps);

 private:
  void freshColor();
  void DrawWindow(int id);
  void AddEntry(const engine::LogMessage& message);

  static fpsPrint* instance_;
  bool registered_ = false;
  int listener_ = 0;
  bool drawing_ = false;
  std::vector<engine::LogMessage> heldWhileDrawing_;
};
