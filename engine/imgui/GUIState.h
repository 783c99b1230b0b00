#pragma once
// GUIState: the immediate-mode GUI of one world (GUI and GUILayout are its
// static front). Behaviours call it from their OnGUI hook, in step 8 of the
// frame; a pass is everything the GUI calls of one frame do.
//
// Frame: the first GUI call of a frame starts the pass: the pointer is read
// from the world's input (the mouse, which touches move too; SDL's window
// pixels, y down, are GUI pixels), the draw lists are emptied and the layout
// starts again at the screen's top-left corner. The render system's overlay
// pass then draws what the pass built, over everything else (windows over
// the rest, the last one clicked on top). Without a window or device nothing
// is drawn, but the pass still runs: controls see the input fed to the world
// and report presses as they would on a screen (tests press buttons so).
//
// Coordinates: pixels, (0, 0) the screen's top-left corner, y down. Inside a
// window's function, GUI rectangles are relative to the window's corner.
//
// Controls and the pointer: a control is pressed by a press on it and clicks
// when the release comes over it (both may arrive in one frame). The press
// goes to the first control under the pointer in the topmost window there
// (or, outside every window, to the controls outside windows). Control ids
// are the order of the calls within a window (or outside windows), so a
// pass that draws the same controls in the same order keeps its state.
//
// Layout (GUILayout): groups stack their entries vertically or in a row.
// Entries that stretch share the room the others leave, measured in the
// previous pass of the same group (a group's first pass gives them only
// their own size, the next one puts them right). Entries that start below
// the visible part of a window or the screen (outside scroll views) are not
// measured, so a very long list costs little there.
//
// Text is laid out on the world's glyph cache; laid-out text is kept by
// text, size, font and wrap width while it is drawn (dropped after about two
// seconds of frames without use), so a stable screen lays out nothing. When
// first drawn, a text's glyphs are copied into a texture of its own, in the
// colour it is drawn in (a few colours a text are kept), so it draws as one
// untinted quad (a software renderer would copy each glyph by itself, and
// tint each pixel).
//
// Main thread only. One per world (a detached one without a world).
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/Color.h"
#include "engine/core/Rect.h"
#include "engine/imgui/GUIStyle.h"
#include "engine/render/RenderBatch.h"
#include "engine/text/TextLayout.h"

namespace engine {

class World;
class RenderPass;
class RenderSystem;

// What a control drew, recorded while recording() is on (tests, tools).
struct GUIRecord {
  std::string kind;  // "Label", "Button", "Toggle", "Box", "Window"
  std::string text;
  Rect rect;         // screen pixels, y down
  Color textColor;   // after the GUI and content colours
  int window = -1;   // the window's id, -1 outside windows
  bool on = false;   // a toggle's value
  bool visible = true;  // false when clipped away entirely
};

struct GUILayoutOption {
  enum class Kind { Width, Height, MinWidth, MinHeight, ExpandWidth, ExpandHeight };
  Kind kind;
  float value;
};

class GUIState {
 public:
  using WindowFunction = std::function<void(int)>;

  // The current world's GUI.
  static GUIState& Current();

  GUIState();
  ~GUIState();
  GUIState(const GUIState&) = delete;
  GUIState& operator=(const GUIState&) = delete;

  // Shared state of the pass (reset to white at each pass).
  Color color = Color::white();
  Color contentColor = Color::white();
  Color backgroundColor = Color::white();
  GUISkin skin = GUISkin::Default();

  // Controls with rectangles (relative to the current window).
  void Label(Rect rect, const GUIContent& content, const GUIStyle& style);
  void Box(Rect rect, const GUIContent& content, const GUIStyle& style);
  bool Button(Rect rect, const GUIContent& content, const GUIStyle& style);
  bool Toggle(Rect rect, bool value, const GUIContent& content, const GUIStyle& style);
  Rect Window(int id, Rect rect, const WindowFunction& fn, const GUIContent& title, const GUIStyle& style,
              bool layout);
  // Inside a window: a press in `rect` (relative to the window) drags the window.
  void DragWindow(Rect rect);

  // Layout controls.
  void LayoutLabel(const GUIContent& content, const GUIStyle& style, std::span<const GUILayoutOption> options);
  bool LayoutButton(const GUIContent& content, const GUIStyle& style, std::span<const GUILayoutOption> options);
  bool LayoutToggle(bool value, const GUIContent& content, const GUIStyle& style,
                    std::span<const GUILayoutOption> options);
  void BeginGroup(bool horizontal, const GUIStyle& style, std::span<const GUILayoutOption> options);
  void EndGroup(bool horizontal);
  void Space(float pixels);
  void FlexibleSpace();
  Vector2 BeginScrollView(Vector2 position, std::span<const GUILayoutOption> options);
  void EndScrollView();

  // The tooltip of the control under the pointer in the last pass.
  const std::string& tooltip() const { return tooltip_; }

  // Laid-out text of `text` in `style` (white, its own box), from the cache.
  const TextLayoutResult& LayoutText(std::string_view text, const GUIStyle& style, float wrapWidth);
  int FontSizeOf(const GUIStyle& style) const { return style.fontSize > 0 ? style.fontSize : skin.defaultFontSize; }

  // Records of the current pass (recording only).
  void set_recording(bool on) { recording_ = on; }
  bool recording() const { return recording_; }
  // Empty when the current frame has had no pass.
  const std::vector<GUIRecord>& records() const;
  // Counters: texts laid out (cache misses) since the GUI was made; glyph
  // quads put into the draw lists in the current pass; labels measured.
  uint64_t textLayouts() const { return textLayouts_; }
  uint64_t glyphsDrawn() const { return glyphsDrawn_; }
  uint64_t labelsMeasured() const { return labelsMeasured_; }
  size_t cachedTexts() const { return texts_.size(); }

  // Starts the pass if a new frame began (every call does this first).
  void Touch();
  // Adds the pass's drawing to the overlay pass (the render system calls it).
  void Submit(RenderPass& pass);

 private:
  struct DrawCmd {
    int page;                // glyph atlas page, -1: untextured or `texture`
    Ref<Texture2D> texture;  // a text's own texture (page -1)
    uint32_t firstVertex, vertexCount, firstIndex, indexCount;
  };
  // Vertices in pass pixels (y up), one command per run of one texture.
  struct DrawList {
    std::vector<RenderVertex> vertices;
    std::vector<int> indices;
    std::vector<DrawCmd> cmds;
    void Clear() {
      vertices.clear();
      indices.clear();
      cmds.clear();
    }
  };
  struct Group {
    uint64_t key = 0;
    bool horizontal = false;
    Rect rect;              // screen pixels; scroll content has an open height
    bool openEnded = false; // scroll content: grows with its entries
    float cursor = 0;       // along the main axis, from the rect's start
    float stretchMain = 0;  // main-axis room given to stretching entries
    float stretchLeast = 0; // the same at their own sizes
    int stretchCount = 0;
    float crossMax = 0;     // widest (in rows: tallest) entry with its margins
    float prevFixed = 0;    // the previous pass's room of the entries that don't stretch
    int prevStretch = 0;
    float lastMargin = 0;
    int entries = 0;
    float reserved = -1;    // what the parent reserved for this group (-1: it stretched)
  };
  struct ScrollMemo {
    Vector2 content;  // content size of the last pass
    Vector2 pending;  // a page move to apply at the next Begin
    long long frame = 0;
  };
  struct ScrollFrame {
    uint64_t key = 0, dragId = 0, vbarId = 0, hbarId = 0;
    Rect view;   // the whole view, bars included
    Rect inner;  // the visible content
    Vector2 position;
    bool vbar = false, hbar = false;
    Rect clipBefore;
    bool downInside = false;
  };
  struct Container {
    bool isWindow = false;
    int windowId = -1;
    uint64_t key = 0;
    DrawList* list = nullptr;
    Vector2 origin;
    Rect clip;
    Rect windowRect;
    uint32_t controls = 0;
    uint32_t groups = 0;
    size_t firstGroup = 0;
    size_t firstScroll = 0;
    Vector2 dragDelta;
  };
  struct WindowMemo {
    Rect rect;
    long long frame = -1;
    bool reportedTwice = false;
    DrawList list;
  };
  struct GroupMemo {
    float fixed = 0;
    int stretch = 0;
    Vector2 size;   // as laid out
    Vector2 least;  // with stretching entries at their own sizes
    long long frame = 0;
  };
  struct CachedText {
    std::string text;
    int size = 0;
    int wrap = 0;
    const TextFont* font = nullptr;
    bool bold = false;
    long long frame = 0;
    TextLayoutResult layout;
    // The glyphs' coverage of one box (a byte a pixel, top row first), so
    // the text draws as one quad: a software renderer copies glyphs one by one.
    std::vector<uint8_t> coverage;
    Rect bakedRect;  // in the layout's box
    // The inked part of each line's band of rows (texture pixels, rows from
    // the top; the bands don't overlap): only these are drawn, as the rest
    // of the box is clear and a software renderer would still go over it.
    std::vector<Rect> bands;
    bool bakeTried = false;
    // The text in the colours it was drawn in lately, each its own texture
    // with the colour in its pixels: a software renderer copies an unmodulated
    // texture several times faster than one it must tint pixel by pixel.
    struct Tinted {
      Color32 color;
      Ref<Texture2D> texture;
      long long frame = 0;
    };
    std::vector<Tinted> tinted;
  };

  void BeginPass(long long frame);
  void FinishPass();
  void Sweep();
  Container& Top() { return containers_.back(); }
  uint64_t NextId();
  void Activate(uint64_t id);
  bool Hoverable() const;
  bool Over(Rect rect) const;
  Rect ToScreen(Rect rect) const;
  // Controls at screen rectangles.
  void LabelAt(Rect r, const GUIContent& content, const GUIStyle& style, const char* kind);
  bool ButtonAt(Rect r, const GUIContent& content, const GUIStyle& style);
  bool ToggleAt(Rect r, bool value, const GUIContent& content, const GUIStyle& style);
  bool ButtonBehaviour(uint64_t id, Rect rect, const GUIContent& content, bool& hovered, bool& pressed);
  // Layout.
  bool InLayout();
  void PushGroup(bool horizontal, Rect rect, bool openEnded);
  Group PopGroup();
  Rect NextRect(Vector2 size, bool stretchW, bool stretchH, const RectOffset& margin,
                std::span<const GUILayoutOption> options);
  bool BelowVisible() const;
  void Measure(const GUIContent& content, const GUIStyle& style, std::span<const GUILayoutOption> options,
               Vector2& size, bool& stretchW, bool& stretchH);
  // Drawing into the current list, clipped. `uv` has v down; `texture` is a
  // text's own (top row first).
  void Quad(Rect r, Rect uv, Color32 color, int page, Rect clip, Texture2D* texture = nullptr);
  // The entry's texture in `color`, made on first use; null if the text can't be baked.
  Texture2D* Baked(CachedText& entry, Color32 color);
  CachedText* FindText(std::string_view text, const GUIStyle& style, float wrapWidth);
  void FillRect(Rect rect, Color color);
  void Frame(Rect rect, Color color);
  void DrawBackground(Rect rect, const GUIStyleState& state);
  void DrawText(Rect rect, const GUIContent& content, const GUIStyle& style, const GUIStyleState& state);
  Color TextColor(const GUIStyleState& state) const;
  void Record(const char* kind, const GUIContent& content, Rect rect, Color textColor, bool on);
  void SubmitList(RenderPass& pass, const DrawList& list, int& order);

  World* world_ = nullptr;
  RenderSystem* render_ = nullptr;
  int submitter_ = 0;
  long long frame_ = -1;
  long long lastPassFrame_ = -1;
  bool inPass_ = false;
  int screenWidth_ = 0, screenHeight_ = 0;
  // The pointer of this pass and of the one before.
  bool havePointer_ = false;
  Vector2 mouse_, prevMouse_;
  bool mouseDown_ = false, mouseUp_ = false, mouseHeld_ = false;
  Vector2 wheel_;
  bool downClaimed_ = false;
  uint64_t activeId_ = 0;
  long long activeSince_ = 0;
  int hoveredWindow_ = 0;
  bool windowHovered_ = false;
  std::string tooltip_, nextTooltip_;

  DrawList topList_;
  std::vector<Container> containers_;
  std::vector<Group> groups_;
  std::vector<ScrollFrame> scrolls_;
  std::unordered_map<int, WindowMemo> windows_;
  std::vector<int> zOrder_;  // bottom to top
  std::unordered_map<uint64_t, GroupMemo> groupMemos_;
  std::unordered_map<uint64_t, ScrollMemo> scrollMemos_;
  std::unordered_map<uint64_t, CachedText> texts_;
  std::vector<Ref<Texture2D>> pageTextures_;
  std::shared_ptr<TextFont> font_;
  bool reportedOpenGroups_ = false;
  bool reportedDragOutside_ = false;
  bool reportedNoLayout_ = false;
  bool reportedBadEnd_ = false;

  bool recording_ = false;
  std::vector<GUIRecord> records_;
  uint64_t textLayouts_ = 0;
  uint64_t glyphsDrawn_ = 0;
  uint64_t labelsMeasured_ = 0;
};

}  // namespace engine
