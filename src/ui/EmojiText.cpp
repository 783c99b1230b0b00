/*
 * Turns text with emoji and link tags into a mesh with clickable areas. A text change runs
 * GetOutputText, which drops the link tags and works out where each label's vertices will lie.
 * OnPopulateMesh then swaps known emoji tags for placeholders, lays the text out, fills the mesh
 * and measures the link boxes that OnPointerClick later tests. The vertex offsets hold only while
 * the counting step and the mesh step agree on which characters are hidden, so a change to one
 * needs the same change in the other. Scanning uses byte offsets; vertex counts use code points.
 */
#include "src/ui/EmojiText.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/reflect/ClassBuilder.h"
#include "engine/text/Utf8.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/RectTransformUtility.h"
#include "src/core/Logger.h"

namespace {

using EmojiIndexMap = std::map<std::string, EmojiText::EmojiInfo, std::less<>>;

// NextCodepoint moves i forward itself, so the loop header only counts. Vertex offsets rest on
// this number; a byte count would push them too far along after any non-ASCII character.
int EmojiCodepoints(std::string_view s) {
  int n = 0;
  for (size_t i = 0; i < s.size(); ++n) engine::NextCodepoint(s, i);
  return n;
}

bool EmojiIsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

// The link pattern <a href=([^>\n\s]+)>(.*?)(</a>), a dot matching line breaks too.
struct EmojiLinkMatch {
  // Byte range of the whole link, with end one past the closing tag. The two views point into the
  // searched text and are valid only as long as it is.
  size_t start = 0, end = 0;
  std::string_view id, label;
};
bool EmojiFindLink(std::string_view text, size_t from, EmojiLinkMatch& m) {
  static constexpr std::string_view kOpen = "<a href=";
  static constexpr std::string_view kClose = "</a>";
  for (size_t p = text.find(kOpen, from); p != std::string_view::npos; p = text.find(kOpen, p + 1)) {
    size_t q = p + kOpen.size();
    const size_t idStart = q;
    while (q < text.size() && text[q] != '>' && !EmojiIsSpace(text[q])) ++q;
    // An empty ID, a blank inside it or text that ends too soon rejects this start only; the
    // search resumes one byte further on.
    if (q == idStart || q >= text.size() || text[q] != '>') continue;
    const size_t labelStart = q + 1;
    // The first closing tag ends the label, so in "<a href=1>x<a href=2>y</a>" the ID is 1 and the
    // label is "x<a href=2>y".
    const size_t close = text.find(kClose, labelStart);
    if (close == std::string_view::npos) return false;  // no later start can close either
    m.start = p;
    m.end = close + kClose.size();
    m.id = text.substr(idStart, q - idStart);
    m.label = text.substr(labelStart, close - labelStart);
    return true;
  }
  return false;
}

// The emoji pattern \[#[a-z0-9A-Z\s*]+\].
bool EmojiTagChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '*' || EmojiIsSpace(c);
}
// Finds the next well-formed tag and returns it as the half-open byte range [start, end). A bad
// start is passed over, not treated as the end of the search: in "[#[#12]" the start at 0 fails on
// the second '[', and the tag found is 2 to 7.
bool EmojiFindTag(std::string_view text, size_t from, size_t& start, size_t& end) {
  for (size_t p = text.find("[#", from); p != std::string_view::npos; p = text.find("[#", p + 1)) {
    size_t q = p + 2;
    while (q < text.size() && EmojiTagChar(text[q])) ++q;
    if (q == p + 2 || q >= text.size() || text[q] != ']') continue;
    start = p;
    end = q + 1;
    return true;
  }
  return false;
}

// Key and size text of an emoji tag: the text between the brackets split on single spaces.
void EmojiSplitTag(std::string_view tag, std::string_view& key, std::string_view& size, bool& hasSize) {
  // Expects a match from EmojiFindTag, brackets included. "[#12 40]" gives key "#12" and size
  // "40"; the '#' stays, as it does in the table's keys. Without a space the whole inside is the
  // key and size is left untouched, so check hasSize first.
  const std::string_view inner = tag.substr(1, tag.size() - 2);
  const size_t space = inner.find(' ');
  key = inner.substr(0, space);
  hasSize = space != std::string_view::npos;
  if (hasSize) {
    std::string_view rest = inner.substr(space + 1);
    size = rest.substr(0, rest.find(' '));
  }
}

// Removes every "<prefix…>" with at least one character before the closing '>'.
void EmojiRemoveLazyTags(std::string& s, std::string_view prefix) {
  std::string out;
  size_t i = 0;
  while (true) {
    const size_t p = s.find(prefix, i);
    // The extra 1 forces at least one character before the '>'. In "a<color=red>b" the tag starts
    // at 1, the search for '>' starts at 9 and finds 11, and the result is "ab". A tag that is
    // never closed stays in the text.
    const size_t close = p == std::string::npos ? std::string::npos : s.find('>', p + prefix.size() + 1);
    if (p == std::string::npos || close == std::string::npos) break;
    out.append(s, i, p - i);
    i = close + 1;
  }
  out.append(s, i, std::string::npos);
  s.swap(out);
}

// A single pass: text joined up by a removal is not looked at again, so taking "<b>" out of
// "<<b>b>" leaves "<b>". The searched string must not be empty, or the position would never
// advance.
void EmojiRemoveAll(std::string& s, std::string_view what) {
  std::string out;
  size_t i = 0;
  for (size_t p = s.find(what); p != std::string::npos; p = s.find(what, i)) {
    out.append(s, i, p - i);
    i = p + what.size();
  }
  out.append(s, i, std::string::npos);
  s.swap(out);
}

// The whole field has to be a number. from_chars accepts neither leading blanks nor a '+', so both
// are removed first; it does accept "inf" and "nan", which the finite test turns away. Trimming
// also drops the '\r' that a CRLF file leaves on its last field.
bool EmojiParseFloat(std::string_view field, float& out) {
  while (!field.empty() && EmojiIsSpace(field.front())) field.remove_prefix(1);
  while (!field.empty() && EmojiIsSpace(field.back())) field.remove_suffix(1);
  if (!field.empty() && field.front() == '+') field.remove_prefix(1);
  if (field.empty()) return false;
  const auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), out);
  return ec == std::errc() && ptr == field.data() + field.size() && std::isfinite(out);
}

}  // namespace

int EmojiText::ParseEmojiTable(std::string_view table, EmojiIndexMap& index) {
  int skipped = 0;
  size_t lineNo = 0;
  size_t pos = 0;
  // With <= the text after a final line break is visited too, as an empty line that is passed over
  // without being counted. An empty table ends after one round.
  while (pos <= table.size()) {
    size_t eol = table.find('\n', pos);
    if (eol == std::string_view::npos) eol = table.size();
    const std::string_view line = table.substr(pos, eol - pos);
    pos = eol + 1;
    // The counter moves before the empty test, so the first line is taken as the header even when
    // it is empty.
    if (lineNo++ == 0 || line.empty()) continue;
    std::string_view fields[6];
    size_t count = 0, f = 0;
    while (count < 6) {
      const size_t tab = line.find('\t', f);
      fields[count++] = line.substr(f, tab == std::string_view::npos ? std::string_view::npos : tab - f);
      if (tab == std::string_view::npos) break;
      f = tab + 1;
    }
    EmojiInfo info;
    // The insert stands last on purpose: it runs only once all three numbers have parsed, so a bad
    // line cannot claim a key. It reports failure for a key already present, which leaves the
    // earlier entry alone and counts this line.
    if (count < 6 || !EmojiParseFloat(fields[3], info.x) || !EmojiParseFloat(fields[4], info.y) ||
        !EmojiParseFloat(fields[5], info.size) || !index.emplace(std::string(fields[1]), info).second)
      ++skipped;
  }
  return skipped;
}

// Emoji tags stay in the result, because whether one makes glyphs depends on the index. Callers
// take those off separately with HiddenEmojiChars.
std::string EmojiText::ReplaceRichText(std::string_view str) {
  std::string s(str);
  EmojiRemoveLazyTags(s, "<color=");
  EmojiRemoveAll(s, "</color>");
  EmojiRemoveLazyTags(s, "<a href=");
  for (std::string_view lit : {"</a>", "<b>", "</b>", "<i>", "</i>", "\n", "\t", "\r"}) EmojiRemoveAll(s, lit);
  return s;
}

const EmojiIndexMap* EmojiText::EnsureIndex() {
  if (EmojiIndex || !emojiData) return EmojiIndex.get();
  // The map is stored before it is filled, so a table without one usable line still leaves an
  // empty index and is not parsed again on the next call.
  EmojiIndex = std::make_unique<EmojiIndexMap>();
  const int skipped = ParseEmojiTable(emojiData->text(), *EmojiIndex);
  if (skipped > 0)
    Logger::Log("EmojiText: {0} line(s) of the emoji table {1} are malformed or repeat a key and were skipped", skipped,
                emojiData->name());
  return EmojiIndex.get();
}

// With rich text off the mesh step lays emoji tags out as ordinary characters, so nothing is
// hidden. The same holds for a tag whose key is not in the index.
int EmojiText::HiddenEmojiChars(std::string_view segment) {
  if (!supportRichText()) return 0;
  const EmojiIndexMap* index = EnsureIndex();
  if (!index) return 0;
  int hidden = 0;
  size_t start = 0, end = 0, from = 0;
  while (EmojiFindTag(segment, from, start, end)) {
    const std::string_view tag = segment.substr(start, end - start);
    std::string_view key, size;
    bool hasSize = false;
    EmojiSplitTag(tag, key, size, hasSize);
    // A tag may contain tabs or line breaks, which the caller's own ReplaceRichText has already
    // left out. Measuring the tag the same way keeps them from being subtracted twice.
    if (index->find(key) != index->end()) hidden += EmojiCodepoints(ReplaceRichText(tag));
    from = end;
  }
  return hidden;
}

std::string EmojiText::GetOutputText(const std::string& outputText) {
  s_TextBuilder.clear();
  // Cleared before the empty test, so text that becomes empty leaves no old links behind.
  m_HrefInfos.clear();
  if (outputText.empty()) return {};
  const std::string_view text(outputText);
  int sum = 0, emojiCount = 0;
  size_t prev = 0;
  EmojiLinkMatch m;
  while (EmojiFindLink(text, prev, m)) {
    const std::string_view segment = text.substr(prev, m.start - prev);
    int e = 0;
    for (size_t s = 0, t = 0, from = 0; EmojiFindTag(segment, from, s, t); from = t) ++e;
    emojiCount += e;
    s_TextBuilder.append(segment);
    const int l1 = EmojiCodepoints(s_TextBuilder);
    s_TextBuilder.append(m.label);
    const int l2 = EmojiCodepoints(s_TextBuilder);
    HrefInfo info;
    info.startIndex = 4 * l1 - 8 * emojiCount;
    info.endIndex = 4 * l2 - 8 * emojiCount;
    // Four vertices per glyph; characters that make none are not counted.
    sum += 4 * (EmojiCodepoints(ReplaceRichText(segment)) - HiddenEmojiChars(segment));
    // For "Hi <a href=7>you</a>" the segment has 3 characters and the label 3, so the link covers
    // vertices 12 to 24. For "[#12]<a href=7>ok</a>" with a known key the segment counts 5 - 5 =
    // 0, and the link covers 0 to 8. These offsets start at the first glyph; OnPopulateMesh adds
    // the emoji quads in front.
    info.newStartIndex = sum;
    sum += 4 * (EmojiCodepoints(ReplaceRichText(m.label)) - HiddenEmojiChars(m.label));
    info.newEndIndex = sum;
    info.name = std::string(m.id);
    m_HrefInfos.push_back(std::move(info));
    prev = m.end;
  }
  // Text after the last link is copied but not counted, since no link offset depends on it.
  s_TextBuilder.append(text.substr(prev));
  return s_TextBuilder;
}

// The fresh link entries have no boxes until the next mesh build, so a click in between counts as
// hitting no link.
void EmojiText::SetVerticesDirty() {
  Text::SetVerticesDirty();
  m_OutputText = GetOutputText(text());
}

void EmojiText::OnPopulateMesh(engine::VertexHelper& toFill) {
  // Inverted limits, so the first vertex passed to widen replaces both.
  minXY = {99999, 99999};
  maxXY = {-99999, -99999};
  // (Link boxes need no clearing here: every change that rebuilds the mesh
  // went through SetVerticesDirty, which made the link list afresh.)
  if (!font() || !emojiData) return;
  // The index may still be missing here: GetOutputText builds it only while measuring a link with
  // rich text on, so text without links arrives without one.
  if (!EmojiIndex) {
    EnsureIndex();
    // The link indices depend on which tags are emoji.
    m_OutputText = GetOutputText(text());
  }
  placeholders_.clear();
  if (supportRichText()) {
    builder.clear();
    size_t start = 0, mStart = 0, mEnd = 0, from = 0;
    const std::string_view out(m_OutputText);
    while (EmojiFindTag(out, from, mStart, mEnd)) {
      from = mEnd;
      std::string_view key, size;
      bool hasSize = false;
      EmojiSplitTag(out.substr(mStart, mEnd - mStart), key, size, hasSize);
      auto it = EmojiIndex->find(key);
      // Leaving start where it was makes the unknown tag part of the next plain stretch, so it is
      // shown as typed. A known one turns "a[#12 40]b" into "a<quad material=1 size=40 />b" and
      // adds one entry to placeholders_, in text order.
      if (it == EmojiIndex->end()) continue;
      placeholders_.push_back(it->second);
      builder.append(out.substr(start, mStart - start));
      builder.append("<quad material=1 size=");
      if (hasSize)
        builder.append(size);
      else
        builder.append(std::to_string(defaultSize));
      builder.append(" />");
      start = mEnd;
    }
    builder.append(out.substr(start));
  } else {
    builder = m_OutputText;
  }

  engine::RectTransform* rt = rectTransform();
  const engine::Rect r = rt ? rt->rect() : engine::Rect{};
  engine::TextGenerator& gen = cachedTextGenerator();
  gen.Populate(builder, GetGenerationSettings(r.size()));

  const engine::Vector2 pivot = engine::TextAnchorPivot(alignment());
  // The alignment point inside the rectangle: with x from -50 to 50 and a pivot of 0.5 it is 0.
  // The offset is how far pixel adjustment moves that point.
  const engine::Vector2 ref{r.xMin() + std::clamp(pivot.x, 0.0f, 1.0f) * (r.xMax() - r.xMin()),
                            r.yMin() + std::clamp(pivot.y, 0.0f, 1.0f) * (r.yMax() - r.yMin())};
  const engine::Vector2 offset = PixelAdjustPoint(ref) - ref;
  // Brings generator coordinates back to the rectangle's units: at 2 pixels per unit a vertex at
  // 100 lands at 50. The lower bound avoids a division by zero.
  const float scale = 1.0f / std::max(pixelsPerUnit(), 1e-6f);
  const std::vector<engine::UIVertex>& verts = gen.verts();
  const int count = static_cast<int>(verts.size());
  const int n = static_cast<int>(placeholders_.size());
  toFill.Clear();
  // Each quad takes four vertices and six indices, so 40 vertices go with 60.
  toFill.Reserve(count, count / 4 * 6);
  auto widen = [this](const engine::Vector3& p) {
    minXY = {std::min(minXY.x, p.x), std::min(minXY.y, p.y)};
    maxXY = {std::max(maxXY.x, p.x), std::max(maxXY.y, p.y)};
  };
  int glyphBase = 0;
  if (offset.sqrMagnitude() < 9.9999994e-11f) {
    for (int k = n - 1; k >= 0; --k) {
      // Placeholder quads are the last n in the generator's output. With 48 vertices and n = 2, k
      // = 1 starts at 44 and k = 0 at 40. If the generator made too few vertices, c turns negative
      // and that emoji is passed over.
      const int c = count - 4 * (n - k);
      if (c < 0 || c + 4 > count) continue;
      for (int i = 0; i < 4; ++i) {
        // Corners are stored in reverse, so slot 0 holds the quad's fourth vertex. The uv1 values
        // below are assigned by slot and depend on this order.
        engine::UIVertex& slot = m_TempVerts[3 - i];
        slot = verts[static_cast<size_t>(c + i)];
        slot.position = slot.position * scale;
        widen(slot.position);
      }
      const EmojiInfo& e = placeholders_[static_cast<size_t>(k)];
      // Pulls the sampled area in from the cell's edges, so filtering does not reach neighbouring
      // cells. With size 0.125 and emojiSize 64, d is 0.0009765625, and a cell at x = 0.5 is
      // sampled from 0.5009765625 to 0.6240234375.
      const float d = e.size / emojiSize * 0.5f;
      m_TempVerts[0].uv1 = {e.x + d, e.y + d, 0, 0};
      m_TempVerts[1].uv1 = {e.x + e.size - d, e.y + d, 0, 0};
      m_TempVerts[2].uv1 = {e.x + e.size - d, e.y + e.size - d, 0, 0};
      m_TempVerts[3].uv1 = {e.x + d, e.y + e.size - d, 0, 0};
      toFill.AddUIVertexQuad(m_TempVerts);
    }
    glyphBase = toFill.currentVertCount();
    // Whole quads straight from the generator, then scaled in place.
    const int glyphVerts = std::min(count, count - 4 * n) / 4 * 4;
    for (int i = 0; i + 3 < glyphVerts; i += 4) toFill.AddUIVertexQuad({&verts[static_cast<size_t>(i)], 4});
    std::vector<engine::UIVertex>& filled = toFill.vertices();
    // Starts behind the emoji quads, which were scaled before they were added; starting at 0 would
    // scale them twice.
    for (size_t i = static_cast<size_t>(glyphBase); i < filled.size(); ++i) {
      filled[i].position = filled[i].position * scale;
      widen(filled[i].position);
    }
  } else {
    for (int i = 0; i < count; ++i) {
      engine::UIVertex& slot = m_TempVerts[i % 4];
      slot = verts[static_cast<size_t>(i)];
      slot.position = slot.position * scale;
      // The offset is already in the rectangle's units, so it goes on after scaling.
      slot.position.x += offset.x;
      slot.position.y += offset.y;
      if (i % 4 == 3) toFill.AddUIVertexQuad(m_TempVerts);
    }
  }

  // Link boxes, over the glyph vertices (which follow the emoji quads).
  const int vertexCount = toFill.currentVertCount();
  for (HrefInfo& h : m_HrefInfos) {
    h.boxes.clear();
    const int first = glyphBase + h.newStartIndex;
    // Such a link keeps an empty box list and cannot be hit, for instance when the layout produced
    // fewer glyphs than the text has characters.
    if (first >= vertexCount || first < 0) continue;
    toFill.PopulateUIVertex(vert, first);
    engine::Vector2 bmin{vert.position.x, vert.position.y}, bmax = bmin;
    for (int i = first + 1, last = glyphBase + h.newEndIndex; i < last && i < vertexCount; ++i) {
      toFill.PopulateUIVertex(vert, i);
      const engine::Vector2 p{vert.position.x, vert.position.y};
      // A vertex left of the current box means the label has wrapped to a new line. With a box
      // from 300 to 350 and a next vertex at x = 10, the box is closed and a new one begins at 10.
      if (p.x < bmin.x) {
        h.boxes.push_back({bmin.x, bmin.y, bmax.x - bmin.x, bmax.y - bmin.y});
        bmin = bmax = p;
      } else {
        bmin = {std::min(bmin.x, p.x), std::min(bmin.y, p.y)};
        bmax = {std::max(bmax.x, p.x), std::max(bmax.y, p.y)};
      }
    }
    h.boxes.push_back({bmin.x, bmin.y, bmax.x - bmin.x, bmax.y - bmin.y});
  }
}

void EmojiText::OnPointerClick(engine::PointerEventData& eventData) {
  engine::Vector2 lp;
  engine::RectTransformUtility::ScreenPointToLocalPointInRectangle(rectTransform(), eventData.position,
                                                                   eventData.pressEventCamera.get(), lp);
  // Copies: the callback may change the text and so the links.
  const HrefCallback callback = onHrefClick;
  // The first matching box wins. The return right after the callback matters, because h and box
  // may refer to freed entries once the callback has changed the text.
  for (const HrefInfo& h : m_HrefInfos)
    for (const engine::Rect& box : h.boxes)
      if (box.Contains(lp)) {
        const std::string name = h.name;
        if (callback) callback(name);
        return;
      }
  if (callback) callback(std::nullopt);
}

// Until a vertex has widened the limits the difference is negative (-99999 - 99999), so the font
// size is the answer.
float EmojiText::GetTextWidth() const { return std::max(static_cast<float>(fontSize()), maxXY.x - minXY.x); }
float EmojiText::GetTextHeight() const { return std::max(static_cast<float>(fontSize()), maxXY.y - minXY.y); }

// Script and content-file description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<EmojiText>("", "EmojiText")
      .Base<Text>()
      .Field("emojiSize", &EmojiText::emojiSize)
      .Field("defaultSize", &EmojiText::defaultSize)
      .Property("emojiData", [](const EmojiText& t) { return t.emojiData; },
                [](EmojiText& t, Ref<TextAsset> data) {
                  // Setting the table through this property also recomputes the text and links,
                  // which a plain assignment to the member does not do.
                  t.emojiData = std::move(data);
                  t.SetVerticesDirty();
                })
      .Field("onHrefClick", &EmojiText::onHrefClick)
      .Method("SetOnHrefClick", &EmojiText::SetOnHrefClick, {"hrefCb"})
      .Method("ClearHrefClick", &EmojiText::ClearHrefClick)
      .Method("GetTextWidth", &EmojiText::GetTextWidth)
      .Method("GetTextHeight", &EmojiText::GetTextHeight)
      .Method("OnPointerClick", [](EmojiText& t, const PointerEventData& data) {
                // The handler takes a changeable reference while scripts pass a constant one, so
                // it works on a copy and changes it makes do not travel back.
                PointerEventData copy = data;
                t.OnPointerClick(copy);
              },
              {"eventData"});
}
