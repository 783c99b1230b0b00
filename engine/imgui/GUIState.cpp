/*
 * Runs an immediate-mode GUI in one pass per frame: the first call to Touch in a new frame ends
 * the old pass and starts another, reading the pointer and resetting the stacks. Controls then
 * work at once, testing the pointer, adding quads to the draw list of the innermost container (the
 * screen or a window) and returning their result. Layout works in one go too, so sizes that depend
 * on later entries come from memos that the previous pass left under position-based keys. Submit
 * finally hands the lists to the overlay pass, the screen's first and then the windows from bottom
 * to top.
 */
#include "engine/imgui/GUIState.h"

#include <algorithm>
#include <cmath>

#include "engine/app/Screen.h"
#include "engine/core/Format.h"
#include "engine/input/InputSystem.h"
#include "engine/log/Debug.h"
#include "engine/render/RenderPass.h"
#include "engine/render/RenderSystem.h"
#include "engine/text/TextContext.h"
#include "engine/toolkit/ToolkitCanvas.h"
#include "engine/world/World.h"

namespace engine {

namespace {

// Over everything else the overlay pass draws (toolkit, UI canvases).
constexpr int kGuiSortingBase = 1 << 30;
// Cached text and memos of groups, scroll views and windows live this many
// frames without use.
constexpr long long kGuiKeepFrames = 120;
// Counted in frame numbers, so a sweep runs when a pass starts on a multiple of 60, or earlier
// when the text cache is over its limit.
constexpr long long kGuiSweepEvery = 60;
constexpr size_t kGuiMaxCachedTexts = 20000;
// Pixels scrolled per unit of wheel movement.
constexpr float kGuiWheelStep = 40;
// Keeps the thumb of very long content large enough to grab; a track shorter than this is filled
// by its thumb.
constexpr float kGuiMinThumb = 20;
constexpr float kGuiMarkGap = 4;
// Colours a cached text keeps a texture in.
constexpr size_t kGuiTintsPerText = 3;

// Rects that don't overlap give a size of zero, not a negative one, so the result can be tested
// with GuiEmpty.
Rect GuiIntersect(Rect a, Rect b) {
  const float x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
  const float x1 = std::min(a.xMax(), b.xMax()), y1 = std::min(a.yMax(), b.yMax());
  return {x0, y0, std::max(0.0f, x1 - x0), std::max(0.0f, y1 - y0)};
}

// Written as negated comparisons so that a NaN size counts as empty too.
bool GuiEmpty(Rect r) { return !(r.width > 0) || !(r.height > 0); }

// Multiplies channel by channel, so white leaves the other colour as it is and alphas combine.
Color GuiTint(Color a, Color b) { return {a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a}; }

// Options apply in the order given, so a later one can undo an earlier one: MinWidth 50 then Width
// 30 gives 30, the other way round gives 50. A fixed size also turns stretching off on its axis,
// unless an Expand option after it turns it on again.
void GuiApplyOptions(std::span<const GUILayoutOption> options, Vector2& size, bool& stretchW, bool& stretchH) {
  for (const GUILayoutOption& o : options) {
    switch (o.kind) {
      case GUILayoutOption::Kind::Width: size.x = std::max(0.0f, o.value), stretchW = false; break;
      case GUILayoutOption::Kind::Height: size.y = std::max(0.0f, o.value), stretchH = false; break;
      case GUILayoutOption::Kind::MinWidth: size.x = std::max(size.x, o.value); break;
      case GUILayoutOption::Kind::MinHeight: size.y = std::max(size.y, o.value); break;
      case GUILayoutOption::Kind::ExpandWidth: stretchW = o.value > 0; break;
      case GUILayoutOption::Kind::ExpandHeight: stretchH = o.value > 0; break;
    }
  }
}

// Thumb length and how far content moves per pixel of thumb travel.
void GuiThumb(float track, float view, float content, float& length, float& ratio) {
  // For a track and view of 100 and content of 400 the thumb is 25 long and travels 75, so one
  // pixel of thumb moves the content by 300 / 75 = 4. The lower bound is itself limited to the
  // track, since std::clamp needs its bounds in order.
  length = content > 0 ? std::clamp(track * view / content, std::min(kGuiMinThumb, track), track) : track;
  const float travel = track - length;
  ratio = travel > 0 ? (content - view) / travel : 0;
}

// A texture coordinate near a texel edge becomes the least float whose
// product with the texture's size is not below that edge (mostly: is it).
// A software renderer truncates coordinate times size to whole texels: a
// copy cut one texel short would be scaled.
float GuiTexelEdge(float c, float size) {
  const float edge = std::round(c * size);
  // A coordinate in the middle of a texel is left alone, and so is NaN, which fails the
  // comparison.
  if (!(std::fabs(c * size - edge) < 1.0f / 256)) return c;
  float q = edge / size;
  // The division rounds, so q times size may land just under the edge, and truncation would then
  // pick the texel before it. The first loop climbs until the product reaches the edge, the second
  // goes back down to the least float that still does; both are bounded to a few steps.
  for (int step = 0; step < 8 && q * size < edge; ++step) q = std::nextafter(q, 2.0f);
  for (int step = 0; step < 8 && std::nextafter(q, -1.0f) * size >= edge; ++step) q = std::nextafter(q, -1.0f);
  return std::clamp(q, 0.0f, 1.0f);
}

}  // namespace

// Each world has its own GUI as a service. Without a current world one shared instance serves
// instead; it gets no input and submits nothing.
GUIState& GUIState::Current() {
  if (World* world = World::Current()) return world->Service<GUIState>();
  static GUIState detached;
  return detached;
}

// The world is taken once, at construction, and later passes keep reading time and input from it.
// The submitter skips passes that have a camera, so the GUI is drawn only in those without one.
GUIState::GUIState() : world_(World::Current()) {
  if (world_) {
    render_ = RenderSystem::Of(world_);
    submitter_ = render_->AddSubmitter([this](RenderPass& pass) {
      if (!pass.camera()) Submit(pass);
    });
  }
}

GUIState::~GUIState() {
  // The render system is older than this GUI (made first, above), so it still lives.
  if (render_) render_->RemoveSubmitter(submitter_);
}

// Records of a pass from an earlier frame aren't handed out: if no GUI call has been made yet this
// frame, the list is empty.
const std::vector<GUIRecord>& GUIState::records() const {
  static const std::vector<GUIRecord> kNone;
  return world_ && inPass_ && frame_ != world_->time().frameCount ? kNone : records_;
}

// Starts a pass at the first GUI call of a frame and does nothing at later ones. No event marks a
// pass's end, so the old pass is finished here, when the next begins. Without a world the frame
// stays 0 and the one pass goes on.
void GUIState::Touch() {
  const long long frame = world_ ? world_->time().frameCount : 0;
  if (inPass_ && frame == frame_) return;
  if (inPass_) FinishPass();
  BeginPass(frame);
}

// Publishes what is known only once a pass is over. The tooltip gathered while controls ran
// becomes the readable one here, so it lags by a pass.
void GUIState::FinishPass() {
  inPass_ = false;
  tooltip_ = nextTooltip_;
  // The bottom group belongs to the pass itself and is meant to be open here, so it isn't counted.
  const size_t open = groups_.empty() ? 0 : groups_.size() - 1;
  if ((open > 0 || !scrolls_.empty()) && !reportedOpenGroups_) {
    reportedOpenGroups_ = true;
    Debug::LogError(Format("GUI: {0} layout group(s) left open at the end of the pass; closed", open));
  }
  // BeginPass compares windows with this frame to find those that were still drawn; frames without
  // any GUI call in between don't count.
  lastPassFrame_ = frame_;
}

// Order matters here: the pointer is read first, then the window under it is found from last
// pass's rects, and only then are lists and stacks cleared for new calls.
void GUIState::BeginPass(long long frame) {
  frame_ = frame;
  inPass_ = true;
  const ScreenState& screen = Screen::StateOf(world_);
  screenWidth_ = screen.width;
  screenHeight_ = screen.height;

  prevMouse_ = mouse_;
  if (world_) {
    const InputSystem& in = world_->input();
    const Vector3 m = in.mousePosition();
    // Input has y going up, the GUI has it going down. On a screen 720 high the input's row 719
    // becomes 0, the top row.
    mouse_ = {m.x, static_cast<float>(screenHeight_ - 1) - m.y};
    mouseDown_ = in.GetMouseButtonDown(0);
    mouseUp_ = in.GetMouseButtonUp(0);
    mouseHeld_ = in.GetMouseButton(0);
    wheel_ = in.mouseScrollDelta();
  }
  // The first pass has no earlier position, so the pointer's movement is made zero instead of a
  // jump from the origin.
  if (!havePointer_) prevMouse_ = mouse_, havePointer_ = true;
  // The active control survives the frame of the release, as ButtonBehaviour needs it there to
  // report the click. After that it is dropped, even if its control is no longer called.
  if (!mouseHeld_ && !mouseUp_) activeId_ = 0;
  downClaimed_ = false;

  // Windows that the last pass didn't draw are gone; the pointer's window is
  // the topmost of the last pass under it, and a press brings it to the top.
  std::erase_if(zOrder_, [this](int id) {
    auto it = windows_.find(id);
    return it == windows_.end() || it->second.frame != lastPassFrame_;
  });
  windowHovered_ = false;
  // The back of zOrder_ is the topmost window, so the search runs from the end and stops at the
  // first hit.
  for (auto it = zOrder_.rbegin(); it != zOrder_.rend(); ++it) {
    if (windows_[*it].rect.Contains(mouse_)) {
      windowHovered_ = true;
      hoveredWindow_ = *it;
      break;
    }
  }
  // Raising happens before any control runs, so the window is already on top in the pass that
  // handles the press.
  if (windowHovered_ && mouseDown_) {
    std::erase(zOrder_, hoveredWindow_);
    zOrder_.push_back(hoveredWindow_);
  }

  // Tints set by the caller last only for the pass in which they were set.
  color = contentColor = backgroundColor = Color::white();
  nextTooltip_.clear();
  records_.clear();
  glyphsDrawn_ = 0;
  topList_.Clear();
  containers_.clear();
  groups_.clear();
  scrolls_.clear();
  font_ = skin.font ? skin.font : TextContext::Current().fonts.Default();
  // Sweeping here, before any control has run, means no text found in this pass is dropped during
  // it.
  if (frame_ % kGuiSweepEvery == 0 || texts_.size() > kGuiMaxCachedTexts) Sweep();

  const Rect whole{0, 0, static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)};
  Container top;
  top.isWindow = false;
  top.windowId = -1;
  // Key 1 belongs to the screen; window keys start at 2, so their ids can't meet.
  top.key = 1;
  top.list = &topList_;
  top.clip = top.windowRect = whole;
  containers_.push_back(top);
  // The screen's own group stays at the bottom of the stack for the whole pass; EndGroup refuses
  // to close it.
  PushGroup(false, whole, false);
}

void GUIState::Sweep() {
  const long long oldest = frame_ - kGuiKeepFrames;
  // Over the limit, the cutoff becomes the current frame. As the sweep runs before the pass looks
  // up any text, this drops the texts of earlier frames, and those still in use are laid out
  // again.
  const long long keep = texts_.size() > kGuiMaxCachedTexts ? frame_ : oldest;
  std::erase_if(texts_, [keep](const auto& e) { return e.second.frame < keep; });
  std::erase_if(groupMemos_, [oldest](const auto& e) { return e.second.frame < oldest; });
  std::erase_if(scrollMemos_, [oldest](const auto& e) { return e.second.frame < oldest; });
  std::erase_if(windows_, [oldest](const auto& e) { return e.second.frame < oldest; });
}

// An id is the container's key above 24 bits of its own, the low 22 of which count the controls
// called so far: the screen's first control is (1 << 24) | 1. A control is recognised in the next
// pass only by its place in the calls, so code that skips controls must still use up their ids.
// Keys start at 1, so no id is 0, which stands for no active control.
uint64_t GUIState::NextId() {
  Container& c = Top();
  return (c.key << 24) | (++c.controls & 0x3FFFFFu);
}

// Takes the press for one control: downClaimed_ keeps later ones in this pass from taking it too.
// activeSince_ lets drags ignore the movement that led up to the press.
void GUIState::Activate(uint64_t id) {
  activeId_ = id;
  activeSince_ = frame_;
  downClaimed_ = true;
}

// Windows block what lies under them: a window's controls react only if it is the topmost under
// the pointer, and the screen's only if no window is there. The windows' places are those of the
// last pass.
bool GUIState::Hoverable() const {
  const Container& c = containers_.back();
  return c.isWindow ? windowHovered_ && hoveredWindow_ == c.windowId : !windowHovered_;
}

// Expects a rect in screen coordinates. The clip is tested as well, so the part of a control that
// is scrolled out of view doesn't react.
bool GUIState::Over(Rect rect) const {
  return havePointer_ && Hoverable() && rect.Contains(mouse_) && containers_.back().clip.Contains(mouse_);
}

// For rects given by the caller: {10, 20} in a window at {100, 50} becomes {110, 70}. Layout
// groups already work in screen coordinates, so their rects must not pass through here.
Rect GUIState::ToScreen(Rect rect) const {
  const Vector2 o = containers_.back().origin;
  return {rect.x + o.x, rect.y + o.y, rect.width, rect.height};
}

// ---- drawing ----

void GUIState::Quad(Rect r, Rect uv, Color32 c, int page, Rect clip, Texture2D* texture) {
  // Clipping is done on the geometry, not by the renderer. The texture part is cut in proportion:
  // of a quad 10 wide with u from 0 to 1, a clip that leaves the first 4 pixels keeps u up to 0.4.
  // The empty test also guards the divisions by the quad's size.
  const Rect v = GuiIntersect(r, clip);
  if (GuiEmpty(v) || c.a == 0) return;
  float u0 = uv.x, v0 = uv.y, u1 = uv.xMax(), v1 = uv.yMax();
  if ((page >= 0 || texture) && !(v == r)) {
    const float su = (u1 - u0) / r.width, sv = (v1 - v0) / r.height;
    u0 = uv.x + (v.x - r.x) * su;
    u1 = uv.x + (v.xMax() - r.x) * su;
    v0 = uv.y + (v.y - r.y) * sv;
    v1 = uv.y + (v.yMax() - r.y) * sv;
  }
  DrawList& list = *Top().list;
  // Quads that follow each other with the same page and texture share one draw command. Only the
  // last command may grow, since quads must be drawn in the order of the calls.
  if (list.cmds.empty() || list.cmds.back().page != page || list.cmds.back().texture.raw() != texture) {
    list.cmds.push_back({page, Ref<Texture2D>(texture), static_cast<uint32_t>(list.vertices.size()), 0,
                         static_cast<uint32_t>(list.indices.size()), 0});
  }
  DrawCmd& cmd = list.cmds.back();
  // Indices count from the command's own first vertex, as SubmitList passes each command only its
  // slice: a command's second quad gets 4, 5, 6, 4, 6, 7.
  const int base = static_cast<int>(cmd.vertexCount);
  // Pass pixels have y up; glyph pages have v down and textures v up, but a
  // text's texture holds its top row first: on the device it is an upright
  // image, which a software renderer copies straight (a flipped one goes
  // through scratch copies), and cut at whole texels it stays unscaled.
  const float h = static_cast<float>(screenHeight_);
  float ty0 = 1 - v0, ty1 = 1 - v1;
  if (texture) {
    const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
    u0 = GuiTexelEdge(u0, tw);
    u1 = GuiTexelEdge(u1, tw);
    ty0 = GuiTexelEdge(v0, th);
    ty1 = GuiTexelEdge(v1, th);
  }
  list.vertices.push_back({{v.x, h - v.y}, c, {u0, ty0}});
  list.vertices.push_back({{v.xMax(), h - v.y}, c, {u1, ty0}});
  list.vertices.push_back({{v.xMax(), h - v.yMax()}, c, {u1, ty1}});
  list.vertices.push_back({{v.x, h - v.yMax()}, c, {u0, ty1}});
  for (int i : {0, 1, 2, 0, 2, 3}) list.indices.push_back(base + i);
  cmd.vertexCount += 4;
  cmd.indexCount += 6;
}

// Takes screen coordinates. Page -1 without a texture marks a plain fill, and a rect of negative
// size draws nothing, which Frame and ToggleAt rely on for very small controls.
void GUIState::FillRect(Rect rect, Color c) {
  if (c.a <= 0) return;
  Quad(rect, {}, Color32::From(c), -1, Top().clip);
}

void GUIState::Frame(Rect r, Color c) {
  if (c.a <= 0 || GuiEmpty(r)) return;
  FillRect({r.x, r.y, r.width, 1}, c);
  FillRect({r.x, r.yMax() - 1, r.width, 1}, c);
  // The side strips leave out the first and last row, so a translucent border doesn't blend twice
  // at its corners.
  FillRect({r.x, r.y + 1, 1, r.height - 2}, c);
  FillRect({r.xMax() - 1, r.y + 1, 1, r.height - 2}, c);
}

// Fill and border are tinted by backgroundColor and color, while text takes contentColor and color
// (see TextColor), so the two can be tinted apart.
void GUIState::DrawBackground(Rect rect, const GUIStyleState& state) {
  FillRect(rect, GuiTint(GuiTint(state.background, backgroundColor), color));
  Frame(rect, GuiTint(GuiTint(state.border, backgroundColor), color));
}

Color GUIState::TextColor(const GUIStyleState& state) const {
  return GuiTint(GuiTint(state.textColor, contentColor), color);
}

void GUIState::DrawText(Rect rect, const GUIContent& content, const GUIStyle& style, const GUIStyleState& state) {
  if (content.text.empty()) return;
  const Rect clip = style.clipText ? GuiIntersect(Top().clip, rect) : Top().clip;
  if (GuiEmpty(clip)) return;
  Rect inner = style.padding.Remove(rect);
  // Makes room for a toggle's mark at the left; the alignment below then works in what remains.
  if (style.markSize > 0) inner.x += style.markSize + kGuiMarkGap, inner.width -= style.markSize + kGuiMarkGap;
  CachedText* entry = FindText(content.text, style, style.wordWrap ? inner.width : 0);
  if (!entry) return;
  const TextLayoutResult& text = entry->layout;
  // The anchor's value counts row by row in threes: 5 gives column 2 and row 1, right-aligned at
  // middle height.
  const int anchor = static_cast<int>(style.alignment);
  const int col = anchor % 3, row = anchor / 3;
  float x = inner.x, y = inner.y;
  if (col == 1) x += (inner.width - text.preferredWidth) / 2;
  if (col == 2) x += inner.width - text.preferredWidth;
  if (row == 1) y += (inner.height - text.preferredHeight) / 2;
  if (row == 2) y += inner.height - text.preferredHeight;
  // A baked texture is copied unscaled only if it starts on a whole pixel.
  x = std::round(x);
  y = std::round(y);
  // Leaves before any texture is made for text outside the clip; the extra pixel covers the
  // rounding above.
  if (GuiEmpty(GuiIntersect(clip, {x, y, text.preferredWidth + 1, text.preferredHeight + 1}))) return;
  const Color32 c = Color32::From(TextColor(state));
  if (c.a == 0) return;
  // The quick way draws one quad per band of inked rows from a texture already in the text's
  // colour. Bands are relative to the baked rect, so dividing by its size gives their texture
  // coordinates.
  if (Texture2D* baked = Baked(*entry, c)) {
    const Rect b = entry->bakedRect;
    for (const Rect& band : entry->bands)
      Quad({x + b.x + band.x, y + b.y + band.y, band.width, band.height},
           {band.x / b.width, band.y / b.height, band.width / b.width, band.height / b.height}, Color32{}, -1, clip,
           baked);
    glyphsDrawn_ += text.quads.size();
    return;
  }
  // Glyph by glyph, for text that couldn't be baked. Lines wholly outside the clip are passed over
  // at once, which matters for long text.
  for (const TextLine& line : text.lines) {
    if (y + line.top > clip.yMax() || y + line.top + line.height < clip.y) continue;
    const int end = line.firstQuad + line.quadCount;
    for (int q = line.firstQuad; q < end; ++q) {
      const int page = text.quads[static_cast<size_t>(q)].page;
      if (page < 0) continue;
      // A glyph has four vertices in a row; the first and third are opposite corners and give both
      // its rect and its part of the page.
      const TextVertex& a = text.vertices[4 * static_cast<size_t>(q)];
      const TextVertex& b = text.vertices[4 * static_cast<size_t>(q) + 2];
      Quad({x + a.x, y + a.y, b.x - a.x, b.y - a.y}, {a.u, a.v, b.u - a.u, b.v - a.v}, c, page, clip);
      ++glyphsDrawn_;
    }
  }
}

// Keeps the full rect and notes separately whether some of it is inside the clip, so a reader can
// tell a scrolled-out control from a visible one. Outside windows the id is -1.
void GUIState::Record(const char* kind, const GUIContent& content, Rect rect, Color textColor, bool on) {
  if (!recording_) return;
  const Container& c = containers_.back();
  records_.push_back({kind, content.text, rect, textColor, c.isWindow ? c.windowId : -1, on,
                      !GuiEmpty(GuiIntersect(rect, c.clip))});
}

// ---- text ----

const TextLayoutResult& GUIState::LayoutText(std::string_view text, const GUIStyle& style, float wrapWidth) {
  // The result refers into the cache, where a sweep or another text with the same key can replace
  // it, so it shouldn't be kept past the pass. Without a font the shared empty layout is returned.
  static const TextLayoutResult kNoText;
  CachedText* entry = FindText(text, style, wrapWidth);
  return entry ? entry->layout : kNoText;
}

// Returns the cached layout for a text, size, wrap width, weight and font, or makes it. Colour
// isn't part of the key: it is applied when drawing, so one layout serves differently coloured
// uses.
GUIState::CachedText* GUIState::FindText(std::string_view text, const GUIStyle& style, float wrapWidth) {
  if (!inPass_) Touch();
  if (!font_) return nullptr;
  const int size = FontSizeOf(style);
  // Wrap widths are cut to whole pixels, so 200.7 and 200.2 share an entry; 0.5 becomes 1, because
  // 0 means no wrapping.
  const int wrap = wrapWidth > 0 ? std::max(1, static_cast<int>(std::floor(wrapWidth))) : 0;
  const TextFont* font = font_.get();
  uint64_t key = std::hash<std::string_view>{}(text);
  key ^= (static_cast<uint64_t>(size) * 0x9E3779B97F4A7C15ull) ^ (static_cast<uint64_t>(wrap) << 40) ^
         (style.bold ? 0x5bd1e995ull : 0) ^ reinterpret_cast<uintptr_t>(font);
  CachedText& entry = texts_[key];
  // Set on a hit as well, as this is what keeps the entry from being swept.
  entry.frame = frame_;
  // The key is only a hash, so the fields are compared too. Two texts with the same key take turns
  // in one entry and are laid out anew each time they alternate.
  if (entry.font == font && entry.size == size && entry.wrap == wrap && entry.bold == style.bold &&
      entry.text == text)
    return &entry;
  // The old coverage and textures belong to the previous text; clearing bakeTried makes Baked
  // build them again from the new layout.
  entry.coverage.clear();
  entry.tinted.clear();
  entry.bakeTried = false;
  entry.text.assign(text);
  entry.font = font;
  entry.size = size;
  entry.wrap = wrap;
  entry.bold = style.bold;
  TextRun run{entry.text, TextStyle{font_, size, Color::white(), style.bold, false}};
  TextLayoutSettings settings;
  settings.font = font_;
  settings.wrapWidth = static_cast<float>(wrap);
  TextLayout::LayoutInto(std::span<const TextRun>(&run, 1), settings, TextContext::Current().glyphs, entry.layout);
  ++textLayouts_;
  return &entry;
}

// Works in two stages: once per layout the glyphs are merged into one coverage image, then each
// colour gets a texture made from it. Null tells DrawText to draw glyph by glyph.
Texture2D* GUIState::Baked(CachedText& entry, Color32 color) {
  // A failed try isn't repeated: coverage stays empty, and later calls go straight to the null
  // return below.
  if (!entry.bakeTried) {
    entry.bakeTried = true;
    entry.coverage.clear();
    entry.tinted.clear();
    const TextLayoutResult& text = entry.layout;
    GlyphCache& glyphs = TextContext::Current().glyphs;
    // Starting values that the first glyph replaces. With no glyph the width comes out as -2e9,
    // which still fits an int and is refused below.
    float x0 = 1e9f, y0 = 1e9f, x1 = -1e9f, y1 = -1e9f;
    for (size_t q = 0; q < text.quads.size(); ++q) {
      const int page = text.quads[q].page;
      if (page < 0) continue;
      if (page >= glyphs.pageCount() || 4 * q + 3 >= text.vertices.size()) return nullptr;
      const TextVertex& a = text.vertices[4 * q];
      const TextVertex& b = text.vertices[4 * q + 2];
      // Position and size are rounded separately, just as the copy below does, so the bounds match
      // the pixels written.
      x0 = std::min(x0, std::round(a.x));
      y0 = std::min(y0, std::round(a.y));
      x1 = std::max(x1, std::round(a.x) + std::round(b.x - a.x));
      y1 = std::max(y1, std::round(a.y) + std::round(b.y - a.y));
    }
    const int w = static_cast<int>(x1 - x0), h = static_cast<int>(y1 - y0);
    // Nothing to show, or a text too large for one texture: drawn glyph by glyph.
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return nullptr;
    std::vector<uint8_t>& cover = entry.coverage;
    cover.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    for (size_t q = 0; q < text.quads.size(); ++q) {
      const int page = text.quads[q].page;
      if (page < 0) continue;
      const GlyphAtlasPage& atlas = glyphs.page(page);
      const TextVertex& a = text.vertices[4 * q];
      const TextVertex& b = text.vertices[4 * q + 2];
      const int gw = static_cast<int>(std::round(b.x - a.x)), gh = static_cast<int>(std::round(b.y - a.y));
      const int sx = static_cast<int>(std::lround(a.u * static_cast<float>(atlas.width())));
      const int sy = static_cast<int>(std::lround(a.v * static_cast<float>(atlas.height())));
      const int dx = static_cast<int>(std::round(a.x) - x0), dy = static_cast<int>(std::round(a.y) - y0);
      for (int row = 0; row < gh; ++row) {
        const int srcY = sy + row, dstY = dy + row;
        if (srcY < 0 || srcY >= atlas.height() || dstY < 0 || dstY >= h) continue;
        uint8_t* dst = cover.data() + static_cast<size_t>(dstY) * static_cast<size_t>(w);
        for (int col = 0; col < gw; ++col) {
          const int srcX = sx + col, dstX = dx + col;
          if (srcX < 0 || srcX >= atlas.width() || dstX < 0 || dstX >= w) continue;
          // The maximum lets neighbouring glyph boxes overlap without the empty edge of one wiping
          // out the ink of the other.
          dst[dstX] = std::max(dst[dstX], atlas.At(srcX, srcY));
        }
      }
    }
    entry.bakedRect = {x0, y0, static_cast<float>(w), static_cast<float>(h)};
    entry.bands.clear();
    // Cuts the image into strips at the tops of lines. With y0 at 4, a height of 30 and lines at 0
    // and 20, the first gives -4 and is passed over, the second gives 16, so the strips are 0 to
    // 16 and 16 to 30.
    std::vector<int> starts{0};
    for (const TextLine& line : text.lines) {
      const int r = static_cast<int>(std::round(line.top) - y0);
      if (r > starts.back() && r < h) starts.push_back(r);
    }
    starts.push_back(h);
    for (size_t i = 0; i + 1 < starts.size(); ++i) {
      // Each strip shrinks to the box around its ink, so short lines don't draw the empty space
      // beside them; a strip without ink gives no band.
      int left = w, right = -1, top = h, bottom = -1;
      for (int row = starts[i]; row < starts[i + 1]; ++row) {
        const uint8_t* line = cover.data() + static_cast<size_t>(row) * static_cast<size_t>(w);
        for (int col = 0; col < w; ++col) {
          if (!line[col]) continue;
          left = std::min(left, col);
          right = std::max(right, col);
          top = std::min(top, row);
          bottom = std::max(bottom, row);
        }
      }
      if (right >= left)
        entry.bands.push_back({static_cast<float>(left), static_cast<float>(top), static_cast<float>(right - left + 1),
                               static_cast<float>(bottom - top + 1)});
    }
    if (entry.bands.empty()) entry.coverage.clear();  // nothing inked
  }
  if (entry.coverage.empty()) return nullptr;
  for (CachedText::Tinted& t : entry.tinted) {
    if (t.color == color) {
      t.frame = frame_;
      return t.texture.get();
    }
  }
  // A new colour takes the place of the one drawn least lately once a few are
  // kept (draws already made hold their own texture).
  CachedText::Tinted* slot = nullptr;
  if (entry.tinted.size() < kGuiTintsPerText) {
    slot = &entry.tinted.emplace_back();
  } else {
    // Once three colours are kept, a fourth reuses the slot with the oldest frame.
    slot = &*std::min_element(entry.tinted.begin(), entry.tinted.end(),
                              [](const auto& a, const auto& b) { return a.frame < b.frame; });
  }
  const int w = static_cast<int>(entry.bakedRect.width), h = static_cast<int>(entry.bakedRect.height);
  auto texture = MakeRef<Texture2D>(w, h, "GUIText");
  std::vector<uint8_t>& px = texture->pixels();
  px.resize(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
  const unsigned alpha = color.a;
  for (int row = 0; row < h; ++row) {
    // The top row first, unlike other textures (see Quad).
    const uint8_t* src = entry.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(w);
    uint8_t* dst = px.data() + static_cast<size_t>(row) * static_cast<size_t>(w) * 4;
    for (int col = 0; col < w; ++col, dst += 4) {
      dst[0] = color.r;
      dst[1] = color.g;
      dst[2] = color.b;
      // Scales coverage by the colour's alpha, rounding to nearest: 128 at alpha 128 gives (16384
      // + 127) / 255 = 64. The colour channels are stored unscaled, so alpha alone carries the
      // glyph's shape.
      dst[3] = static_cast<uint8_t>((src[col] * alpha + 127) / 255);
    }
  }
  slot->color = color;
  slot->texture = texture;
  slot->frame = frame_;
  return slot->texture.get();
}

// ---- controls ----

bool GUIState::ButtonBehaviour(uint64_t id, Rect rect, const GUIContent& content, bool& hovered, bool& pressed) {
  hovered = Over(rect);
  if (hovered && !content.tooltip.empty()) nextTooltip_ = content.tooltip;
  if (mouseDown_ && hovered && !downClaimed_) Activate(id);
  bool clicked = false;
  // Tested after the press, so a press and release within the same frame still count as a click.
  if (activeId_ == id && (mouseUp_ || !mouseHeld_)) {
    clicked = mouseUp_ && hovered;
    activeId_ = 0;
  }
  pressed = activeId_ == id && hovered;
  return clicked;
}

// Shared by labels and boxes, in screen coordinates. It takes no control id, so leaving out a
// label doesn't shift the ids of later controls.
void GUIState::LabelAt(Rect r, const GUIContent& content, const GUIStyle& style, const char* kind) {
  if (Over(r) && !content.tooltip.empty()) nextTooltip_ = content.tooltip;
  DrawBackground(r, style.normal);
  DrawText(r, content, style, style.normal);
  Record(kind, content, r, TextColor(style.normal), false);
}

bool GUIState::ButtonAt(Rect r, const GUIContent& content, const GUIStyle& style) {
  bool hovered = false, pressed = false;
  // The id is taken even when the button is clipped away, which keeps the ids after it steady
  // while scrolling.
  const bool clicked = ButtonBehaviour(NextId(), r, content, hovered, pressed);
  const GUIStyleState& state = style.StateFor(false, hovered, pressed);
  DrawBackground(r, state);
  DrawText(r, content, style, state);
  Record("Button", content, r, TextColor(state), false);
  return clicked;
}

bool GUIState::ToggleAt(Rect r, bool value, const GUIContent& content, const GUIStyle& style) {
  bool hovered = false, pressed = false;
  // The value flips before the style state is chosen, so the click shows in this pass already.
  if (ButtonBehaviour(NextId(), r, content, hovered, pressed)) value = !value;
  const GUIStyleState& state = style.StateFor(value, hovered, pressed);
  const Rect inner = style.padding.Remove(r);
  // The box is never taller than the control. Its mark is inset by 4 on each side: a box of 14
  // gets a mark of 6, and one of 8 or less gets none.
  const float side = std::min(style.markSize > 0 ? style.markSize : 14.0f, std::max(0.0f, r.height));
  const Rect box{std::round(inner.x), std::round(r.y + (r.height - side) / 2), side, side};
  DrawBackground(box, state);
  if (value) FillRect({box.x + 4, box.y + 4, box.width - 8, box.height - 8}, TextColor(state));
  DrawText(r, content, style, state);
  Record("Toggle", content, r, TextColor(state), value);
  return value;
}

void GUIState::Label(Rect rect, const GUIContent& content, const GUIStyle& style) {
  LabelAt(ToScreen(rect), content, style, "Label");
}

void GUIState::Box(Rect rect, const GUIContent& content, const GUIStyle& style) {
  LabelAt(ToScreen(rect), content, style, "Box");
}

bool GUIState::Button(Rect rect, const GUIContent& content, const GUIStyle& style) {
  return ButtonAt(ToScreen(rect), content, style);
}

bool GUIState::Toggle(Rect rect, bool value, const GUIContent& content, const GUIStyle& style) {
  return ToggleAt(ToScreen(rect), value, content, style);
}

// Draws the window and runs its function at once, into a draw list of its own that Submit places
// by zOrder_. The rect is in screen coordinates, even when called from another window's function,
// and only the screen clips it. The returned rect includes this pass's dragging; the caller has to
// pass it in next time for the window to move.
Rect GUIState::Window(int id, Rect rect, const WindowFunction& fn, const GUIContent& title, const GUIStyle& style,
                      bool layout) {
  WindowMemo& memo = windows_[id];
  // A second use of an id in one pass neither draws nor runs the function; it would otherwise
  // clear the list that the first one filled. The error is logged once for as long as the memo
  // lives.
  if (memo.frame == frame_) {
    if (!memo.reportedTwice) Debug::LogError(Format("GUI: window id {0} is used twice in one pass", id));
    memo.reportedTwice = true;
    return rect;
  }
  // A new window opens on top, and one already known keeps its place.
  if (std::find(zOrder_.begin(), zOrder_.end(), id) == zOrder_.end()) zOrder_.push_back(id);
  memo.frame = frame_;
  memo.rect = rect;
  memo.list.Clear();

  Container c;
  c.isWindow = true;
  c.windowId = id;
  // The id is made unsigned before adding 2, so negative ids also get keys distinct from the
  // screen's.
  c.key = static_cast<uint64_t>(static_cast<uint32_t>(id)) + 2;
  // The container points into the memo, so the entry must stay where it is until the window
  // function has returned.
  c.list = &memo.list;
  c.origin = {rect.x, rect.y};
  c.windowRect = rect;
  c.clip = GuiIntersect(rect, {0, 0, static_cast<float>(screenWidth_), static_cast<float>(screenHeight_)});
  // Groups and scroll views of nested containers share one stack each. These marks show where this
  // window's begin, so its End calls can't close something of the caller's.
  c.firstGroup = groups_.size();
  c.firstScroll = scrolls_.size();
  containers_.push_back(c);

  DrawBackground(rect, style.normal);
  // The title is drawn in the strip that the top padding leaves free above the content, with a
  // copy of the style, so the caller's stays as it is.
  GUIStyle titleStyle = style;
  titleStyle.padding = {4, 4, 0, 0};
  titleStyle.alignment = TextAnchor::MiddleCenter;
  titleStyle.wordWrap = false;
  titleStyle.markSize = 0;
  DrawText({rect.x, rect.y, rect.width, static_cast<float>(std::max(style.padding.top, 0))}, title, titleStyle,
           style.normal);
  Record("Window", title, rect, TextColor(style.normal), false);
  if (layout) PushGroup(false, style.padding.Remove(rect), false);

  // Unwinds what the window function left open, also when it throws.
  auto unwind = [this, &c](bool report) {
    // A window with layout has one group of its own, which is expected to be open here; only
    // groups above it were left open by the function.
    const size_t mine = c.firstGroup + (groups_.size() > c.firstGroup ? 1 : 0);
    if (report && (groups_.size() > mine || scrolls_.size() > c.firstScroll) && !reportedOpenGroups_) {
      reportedOpenGroups_ = true;
      Debug::LogError("GUI: a window function left layout groups open; closed");
    }
    while (scrolls_.size() > c.firstScroll) scrolls_.pop_back();
    while (groups_.size() > c.firstGroup) PopGroup();
    // Read from the stack, because c is the copy made before the push and doesn't see what
    // DragWindow added.
    const Vector2 delta = containers_.back().dragDelta;
    containers_.pop_back();
    return delta;
  };
  Vector2 delta;
  try {
    if (fn) fn(id);
  } catch (...) {
    // The stacks must be back at the caller's level before the exception goes on, or its later
    // controls would land in this window. Open groups are no surprise then, so they aren't
    // reported.
    unwind(false);
    throw;
  }
  delta = unwind(true);
  return {rect.x + delta.x, rect.y + delta.y, rect.width, rect.height};
}

// Collects movement in the container for Window to return. It takes a press like any control, so
// it should be called after the window's other controls: called first, it would take their presses
// wherever its rect covers them.
void GUIState::DragWindow(Rect rect) {
  Container& c = Top();
  if (!c.isWindow) {
    if (!reportedDragOutside_) Debug::LogError("GUI: DragWindow is called outside a window function");
    reportedDragOutside_ = true;
    return;
  }
  const uint64_t id = NextId();
  const Rect r = GuiIntersect(ToScreen(rect), c.windowRect);
  if (mouseDown_ && !downClaimed_ && Over(r)) Activate(id);
  if (activeId_ != id) return;
  if (!mouseHeld_) {
    activeId_ = 0;
    return;
  }
  // Movement in the frame of the press happened before the button went down and is left out.
  if (activeSince_ < frame_) c.dragDelta = {c.dragDelta.x + mouse_.x - prevMouse_.x, c.dragDelta.y + mouse_.y - prevMouse_.y};
}

// ---- layout ----

void GUIState::PushGroup(bool horizontal, Rect rect, bool openEnded) {
  Container& c = Top();
  Group g;
  // Bit 22 keeps group keys apart from control ids. As with controls, a group finds its memo by
  // its place among the container's groups, so a group that appears before it shifts it to
  // another's memo for a pass.
  g.key = (c.key << 24) | (1u << 22) | (c.groups++ & 0x3FFFFFu);
  g.horizontal = horizontal;
  g.rect = rect;
  g.openEnded = openEnded;
  if (auto it = groupMemos_.find(g.key); it != groupMemos_.end()) {
    g.prevFixed = it->second.fixed;
    g.prevStretch = it->second.stretch;
  }
  groups_.push_back(g);
}

GUIState::Group GUIState::PopGroup() {
  Group g = groups_.back();
  groups_.pop_back();
  GroupMemo& memo = groupMemos_[g.key];
  // Separates what stretching entries took from the rest, as the next pass needs the rest to share
  // out the space. The size with stretching corrects the parent in EndGroup, while the least size
  // is what BeginGroup reserves; reserving the stretched size would keep a group from shrinking
  // again.
  memo.fixed = g.cursor + g.lastMargin - g.stretchMain;
  memo.stretch = g.stretchCount;
  memo.size = g.horizontal ? Vector2{g.cursor + g.lastMargin, g.crossMax} : Vector2{g.crossMax, g.cursor + g.lastMargin};
  // What the group needs at least: stretching entries at their own sizes.
  const float least = memo.fixed + g.stretchLeast;
  memo.least = g.horizontal ? Vector2{least, g.crossMax} : Vector2{g.crossMax, least};
  memo.frame = frame_;
  return g;
}

// A window made without layout has no group, and reaching for one would change the caller's.
// Layout calls test this before they use the innermost group.
bool GUIState::InLayout() {
  if (groups_.size() > Top().firstGroup) return true;
  if (!reportedNoLayout_) Debug::LogError("GUI: a layout call inside a window made without layout");
  reportedNoLayout_ = true;
  return false;
}

// Places one entry at the group's cursor and moves on. Main is the direction the group runs in,
// cross the other one. Callers must have checked InLayout.
Rect GUIState::NextRect(Vector2 size, bool stretchW, bool stretchH, const RectOffset& margin,
                        std::span<const GUILayoutOption> options) {
  GuiApplyOptions(options, size, stretchW, stretchH);
  Group& g = groups_.back();
  const bool h = g.horizontal;
  const float mainSize = h ? size.x : size.y;
  const float crossSize = h ? size.y : size.x;
  const bool mainStretch = h ? stretchW : stretchH;
  const bool crossStretch = h ? stretchH : stretchW;
  const float before = static_cast<float>(h ? margin.left : margin.top);
  const float after = static_cast<float>(h ? margin.right : margin.bottom);
  const float crossBefore = static_cast<float>(h ? margin.top : margin.left);
  const float crossAfter = static_cast<float>(h ? margin.bottom : margin.right);
  // Neighbouring margins overlap.
  const float gap = g.entries == 0 ? before : std::max(g.lastMargin, before);
  float main = mainSize;
  if (mainStretch && !g.openEnded) {
    const float avail = h ? g.rect.width : g.rect.height;
    // Space is shared using last pass's totals. In a row 300 wide with an entry of 80 and two
    // stretching ones, without margins, the first pass knows nothing and gives each 300; it leaves
    // 80 fixed and 2 stretching, so the next gives each (300 - 80) / 2 = 110. An entry doesn't go
    // below its own size.
    main = std::max(mainSize, (avail - g.prevFixed) / static_cast<float>(std::max(1, g.prevStretch)));
  }
  const float crossAvail = (h ? g.rect.height : g.rect.width) - crossBefore - crossAfter;
  const float cross = crossStretch ? std::max(crossSize, crossAvail) : crossSize;
  g.cursor += gap;
  const Rect r = h ? Rect{g.rect.x + g.cursor, g.rect.y + crossBefore, main, cross}
                   : Rect{g.rect.x + crossBefore, g.rect.y + g.cursor, cross, main};
  g.cursor += main;
  g.lastMargin = after;
  if (mainStretch) {
    ++g.stretchCount;
    g.stretchMain += main;
    g.stretchLeast += mainSize;
  }
  // Uses the entry's own cross size, not the stretched one, so a group doesn't hold on to a width
  // it was merely given.
  g.crossMax = std::max(g.crossMax, crossSize + crossBefore + crossAfter);
  ++g.entries;
  return r;
}

// Tells when the next entry of a vertical group starts below the clip, so a long list needn't
// measure its unseen labels. Inside a scroll view they must be measured, as their size sets the
// scroll range. Buttons and toggles don't ask this, since skipping them would shift the ids of
// later controls.
bool GUIState::BelowVisible() const {
  const Group& g = groups_.back();
  if (g.horizontal || scrolls_.size() > containers_.back().firstScroll) return false;
  return g.rect.y + g.cursor > containers_.back().clip.yMax();
}

void GUIState::Measure(const GUIContent& content, const GUIStyle& style, std::span<const GUILayoutOption> options,
                       Vector2& size, bool& stretchW, bool& stretchH) {
  ++labelsMeasured_;
  float wrap = 0;
  const Group& g = groups_.back();
  // In a vertical group text wraps at the group's width less the margins. A row has no width for a
  // single entry in advance, so text there wraps only at a Width option.
  if (style.wordWrap && !g.horizontal) wrap = g.rect.width - static_cast<float>(style.margin.horizontal());
  for (const GUILayoutOption& o : options)
    if (o.kind == GUILayoutOption::Kind::Width) wrap = o.value;
  size = style.CalcSize(content, wrap);
  // A fixed size in the style rules out stretching on that axis, though an Expand option can still
  // turn it on in NextRect.
  stretchW = style.stretchWidth && style.fixedWidth <= 0;
  stretchH = style.stretchHeight && style.fixedHeight <= 0;
}

void GUIState::LayoutLabel(const GUIContent& content, const GUIStyle& style, std::span<const GUILayoutOption> options) {
  if (!InLayout() || BelowVisible()) return;
  Vector2 size;
  bool sw = false, sh = false;
  Measure(content, style, options, size, sw, sh);
  LabelAt(NextRect(size, sw, sh, style.margin, options), content, style, "Label");
}

bool GUIState::LayoutButton(const GUIContent& content, const GUIStyle& style, std::span<const GUILayoutOption> options) {
  if (!InLayout()) return false;
  Vector2 size;
  bool sw = false, sh = false;
  Measure(content, style, options, size, sw, sh);
  return ButtonAt(NextRect(size, sw, sh, style.margin, options), content, style);
}

bool GUIState::LayoutToggle(bool value, const GUIContent& content, const GUIStyle& style,
                            std::span<const GUILayoutOption> options) {
  if (!InLayout()) return value;
  Vector2 size;
  bool sw = false, sh = false;
  Measure(content, style, options, size, sw, sh);
  return ToggleAt(NextRect(size, sw, sh, style.margin, options), value, content, style);
}

void GUIState::BeginGroup(bool horizontal, const GUIStyle& style, std::span<const GUILayoutOption> options) {
  if (!InLayout()) return;
  Container& c = Top();
  // Reserved at the size the group had last time; EndGroup corrects it.
  const uint64_t key = (c.key << 24) | (1u << 22) | (c.groups & 0x3FFFFFu);
  Vector2 size;
  if (auto it = groupMemos_.find(key); it != groupMemos_.end()) size = it->second.least;
  // Groups fill the width they are offered unless an option says otherwise. The options are
  // applied here only to learn whether the group stretches; NextRect applies them again to the
  // same effect.
  bool sw = true, sh = false;
  GuiApplyOptions(options, size, sw, sh);
  const bool inRow = groups_.back().horizontal;
  const Rect r = NextRect(size, sw, sh, style.margin, options);
  const float reserved = inRow ? r.width : r.height;
  const bool stretched = inRow ? sw : sh;
  PushGroup(horizontal, style.padding.Remove(r), false);
  // -1 tells EndGroup to leave the size alone, since a group stretched along its parent keeps the
  // share it was given.
  groups_.back().reserved = stretched ? -1 : reserved;
}

void GUIState::EndGroup(bool horizontal) {
  // The first group of a container isn't the caller's to close. An End of the wrong direction, or
  // one that would close a scroll view's content, changes nothing either.
  const size_t mine = Top().firstGroup + 1;
  if (groups_.size() <= mine || groups_.back().horizontal != horizontal || groups_.back().openEnded) {
    if (!reportedBadEnd_)
      Debug::LogError(horizontal ? "GUI: EndHorizontal without BeginHorizontal" : "GUI: EndVertical without BeginVertical");
    reportedBadEnd_ = true;
    return;
  }
  const Group g = PopGroup();
  Group& parent = groups_.back();
  const Vector2 size = groupMemos_[g.key].size;
  if (g.reserved >= 0) {
    // The entry takes what its content needed this time, not last time's size.
    const float measured = parent.horizontal ? size.x : size.y;
    // If 60 was reserved and the content took 100, the parent's cursor moves on by 40, so entries
    // after the group are placed correctly in this same pass. Only what was drawn inside used the
    // old size.
    parent.cursor += measured - g.reserved;
  }
  parent.crossMax = std::max(parent.crossMax, parent.horizontal ? size.y : size.x);
}

void GUIState::Space(float pixels) {
  if (!InLayout()) return;
  const bool h = groups_.back().horizontal;
  // Takes room along the group's direction only, as an entry without margins. It adds to the
  // neighbours' margins instead of overlapping them.
  NextRect(h ? Vector2{pixels, 0} : Vector2{0, pixels}, false, false, {}, {});
}

void GUIState::FlexibleSpace() {
  if (!InLayout()) return;
  const bool h = groups_.back().horizontal;
  // An entry of no size that stretches along the group, so it shares the free space equally with
  // other stretching entries. In a scroll view's content, which has no end to fill, it takes
  // nothing.
  NextRect({0, 0}, h, !h, {}, {});
}

// Handles input with the content size that EndScrollView measured last pass, then narrows the clip
// and opens a group shifted by the position. The caller keeps the position and has to pass the
// returned one in next time.
Vector2 GUIState::BeginScrollView(Vector2 position, std::span<const GUILayoutOption> options) {
  if (!InLayout()) return position;
  ScrollFrame f;
  // Four ids are taken whether or not the bars show, so a bar that appears doesn't shift the
  // controls after it.
  f.key = NextId();
  f.dragId = NextId();
  f.vbarId = NextId();
  f.hbarId = NextId();
  ScrollMemo& memo = scrollMemos_[f.key];
  memo.frame = frame_;
  const GUIStyle& style = skin.scrollView;
  f.view = NextRect({0, 0}, style.stretchWidth, style.stretchHeight, style.margin, options);
  const float bw = skin.verticalScrollbar.fixedWidth > 0 ? skin.verticalScrollbar.fixedWidth : 14;
  const float bh = skin.horizontalScrollbar.fixedHeight > 0 ? skin.horizontalScrollbar.fixedHeight : 14;
  // Each bar takes room that can make the other necessary. With bars of 14, a view of 100 by 100
  // and content of 120 by 95, the height fits at first, the width needs a bar, and the 86 pixels
  // then left are too few for 95, so both show.
  f.vbar = memo.content.y > f.view.height;
  f.hbar = memo.content.x > f.view.width - (f.vbar ? bw : 0);
  if (f.hbar && !f.vbar) f.vbar = memo.content.y > f.view.height - bh;
  f.inner = {f.view.x, f.view.y, std::max(0.0f, f.view.width - (f.vbar ? bw : 0)),
             std::max(0.0f, f.view.height - (f.hbar ? bh : 0))};

  // Pending holds page steps from presses beside a thumb. The bars are handled in EndScrollView,
  // after that pass's position was returned, so the step is applied here one pass later.
  Vector2 pos{position.x + memo.pending.x, position.y + memo.pending.y};
  memo.pending = {};
  if (Over(f.view)) pos = {pos.x - wheel_.x * kGuiWheelStep, pos.y - wheel_.y * kGuiWheelStep};
  const bool moved = activeSince_ < frame_ && mouseHeld_;
  const float dx = mouse_.x - prevMouse_.x, dy = mouse_.y - prevMouse_.y;
  // The content follows the pointer, so the position goes the opposite way; dragging a thumb below
  // moves it the same way, scaled by the ratio.
  if (activeId_ == f.dragId && moved) pos = {pos.x - dx, pos.y - dy};
  float length = 0, ratio = 0;
  if (activeId_ == f.vbarId && moved) {
    GuiThumb(f.inner.height, f.inner.height, memo.content.y, length, ratio);
    pos.y += dy * ratio;
  }
  if (activeId_ == f.hbarId && moved) {
    GuiThumb(f.inner.width, f.inner.width, memo.content.x, length, ratio);
    pos.x += dx * ratio;
  }
  if (!mouseHeld_ && (activeId_ == f.dragId || activeId_ == f.vbarId || activeId_ == f.hbarId)) activeId_ = 0;
  // Also brings the position back when the content has become shorter than it was.
  pos.x = std::clamp(pos.x, 0.0f, std::max(0.0f, memo.content.x - f.inner.width));
  pos.y = std::clamp(pos.y, 0.0f, std::max(0.0f, memo.content.y - f.inner.height));
  // A NaN passes through std::clamp unchanged and would otherwise stay in the caller's position
  // for good.
  if (!std::isfinite(pos.x)) pos.x = 0;
  if (!std::isfinite(pos.y)) pos.y = 0;
  f.position = pos;
  // Only noted here: the controls inside come later and have first claim on the press.
  // EndScrollView starts a drag if none took it.
  f.downInside = mouseDown_ && Over(f.inner);

  f.clipBefore = Top().clip;
  Top().clip = GuiIntersect(f.clipBefore, f.inner);
  scrolls_.push_back(f);
  // The height is 0 because the content may be of any length; being open-ended stops entries from
  // stretching along it. The width is the view's, so entries can still fill it.
  PushGroup(false, {f.inner.x - pos.x, f.inner.y - pos.y, f.inner.width, 0}, true);
  return pos;
}

void GUIState::EndScrollView() {
  // The innermost group must be the view's content. If a group inside was left open, the view
  // isn't closed here but at the end of the window or pass.
  if (scrolls_.size() <= Top().firstScroll || groups_.empty() || !groups_.back().openEnded) {
    if (!reportedBadEnd_) Debug::LogError("GUI: EndScrollView without BeginScrollView");
    reportedBadEnd_ = true;
    return;
  }
  const ScrollFrame f = scrolls_.back();
  scrolls_.pop_back();
  const Group g = PopGroup();
  ScrollMemo& memo = scrollMemos_[f.key];
  memo.content = {g.crossMax, g.cursor + g.lastMargin};
  // Restored before the bars are handled, as they lie outside the inner rect and would be clipped
  // away.
  Top().clip = f.clipBefore;

  // A press on the content that no control inside took scrolls by dragging.
  if (f.downInside && !downClaimed_) Activate(f.dragId);

  auto bar = [&](bool vertical) {
    const GUIStyle& track = vertical ? skin.verticalScrollbar : skin.horizontalScrollbar;
    const GUIStyle& thumbStyle = vertical ? skin.verticalScrollbarThumb : skin.horizontalScrollbarThumb;
    const uint64_t id = vertical ? f.vbarId : f.hbarId;
    // The track is the strip between the inner rect and the view's edge, and it ends where the
    // inner rect does, so with both bars showing the corner between them stays free.
    const Rect t = vertical ? Rect{f.inner.xMax(), f.view.y, f.view.xMax() - f.inner.xMax(), f.inner.height}
                            : Rect{f.view.x, f.inner.yMax(), f.inner.width, f.view.yMax() - f.inner.yMax()};
    const float trackLen = vertical ? t.height : t.width;
    const float viewLen = vertical ? f.inner.height : f.inner.width;
    const float content = vertical ? memo.content.y : memo.content.x;
    float length = 0, ratio = 0;
    GuiThumb(trackLen, viewLen, content, length, ratio);
    // The reverse of dragging: at a ratio of 4, a position of 150 puts the thumb 37.5 pixels along
    // the track.
    const float offset = ratio > 0 ? (vertical ? f.position.y : f.position.x) / ratio : 0;
    const Rect thumb = vertical ? Rect{t.x + 1, t.y + offset, t.width - 2, length}
                                : Rect{t.x + offset, t.y + 1, length, t.height - 2};
    if (mouseDown_ && !downClaimed_ && Over(t)) {
      Activate(id);
      // A press beside the thumb moves a page towards the pointer.
      const float p = vertical ? mouse_.y : mouse_.x;
      const float start = vertical ? thumb.y : thumb.x;
      if (p < start) (vertical ? memo.pending.y : memo.pending.x) -= viewLen;
      if (p >= start + length) (vertical ? memo.pending.y : memo.pending.x) += viewLen;
    }
    DrawBackground(t, track.normal);
    DrawBackground(thumb, activeId_ == id ? thumbStyle.active : thumbStyle.normal);
  };
  if (f.vbar) bar(true);
  if (f.hbar) bar(false);
}

// ---- drawing the pass ----

void GUIState::SubmitList(RenderPass& pass, const DrawList& list, int& order) {
  for (const DrawCmd& cmd : list.cmds) {
    Ref<Texture2D> texture = cmd.texture;
    if (cmd.page >= 0) {
      const size_t p = static_cast<size_t>(cmd.page);
      if (pageTextures_.size() <= p) pageTextures_.resize(p + 1);
      // Looked up only for pages the pass uses, and then shared by the commands after it. If there
      // is no texture for a page, its command is left out.
      if (!pageTextures_[p]) pageTextures_[p] = GlyphPageTexture(cmd.page);
      texture = pageTextures_[p];
      if (!texture) continue;
    }
    pass.Submit(std::span<const RenderVertex>(list.vertices.data() + cmd.firstVertex, cmd.vertexCount),
                std::span<const int>(list.indices.data() + cmd.firstIndex, cmd.indexCount), texture, nullptr,
                SortingKey{0, order++}, RenderSpace::Pixels);
  }
}

void GUIState::Submit(RenderPass& pass) {
  // A pass from an earlier frame isn't drawn again: when no GUI call was made this frame, the GUI
  // disappears.
  if (!inPass_ || !world_ || frame_ != world_->time().frameCount) return;
  // Page textures are fetched once per frame, after every glyph of the pass is in its page.
  pageTextures_.clear();
  int order = kGuiSortingBase;
  SubmitList(pass, topList_, order);
  // Windows not called in this pass can still be listed, since zOrder_ is tidied only when a pass
  // begins; comparing frames leaves them out.
  for (int id : zOrder_) {
    auto it = windows_.find(id);
    if (it != windows_.end() && it->second.frame == frame_) SubmitList(pass, it->second.list, order);
  }
}

}  // namespace engine
