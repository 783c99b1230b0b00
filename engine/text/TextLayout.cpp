/*
 * Lays out styled runs as lines of textured quads in three passes. The first turns characters and
 * inline boxes into cells, choosing a face for each character and taking its glyph from the cache;
 * the second cuts the cells into lines at newlines and at the wrap width; the third measures each
 * line, then aligns it and emits its quads. The passes share the run and cell buffers, and the
 * later two get advances from one helper, so wrapping, widths and pen positions agree.
 */
#include "engine/text/TextLayout.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Format.h"
#include "engine/log/Debug.h"
#include "engine/text/Utf8.h"

namespace engine {

namespace {

enum class LayoutCellKind : uint8_t { Glyph, Space, Tab, Newline };

// What a run's cells have in common, worked out once per run. A null font marks a text run that
// was left out, or a box that lends no line metrics.
struct LayoutRunInfo {
  TextFont* font = nullptr;
  int size = 16;
  GlyphStyle style;
  FaceMetrics metrics;
  float spaceAdvance = 0;
  float boxSize = 0;  // > 0: an inline box run
  uint8_t r = 255, g = 255, b = 255, a = 255;
};

// One character or inline box. The glyph pointer belongs to the cache, so the cache must not be
// cleared during the layout.
struct LayoutCell {
  char32_t codepoint = 0;
  int run = 0;
  LayoutCellKind kind = LayoutCellKind::Glyph;
  bool breakBefore = false;  // a wrapped line may start here
  bool replacement = false;
  bool box = false;
  const CachedGlyph* glyph = nullptr;  // null: an empty quad of `advance`
  FontFace* face = nullptr;
  uint32_t glyphIndex = 0;
  float advance = 0;
  float kern = 0;  // against the previous cell, when both are glyphs of the same face, size and style
};

// The run's style on one face: a regular face standing in for a bold one is emboldened.
GlyphStyle TextFaceStyle(const LayoutRunInfo& info, const FontFace& face) {
  GlyphStyle style = info.style;
  if (info.font->syntheticBold() && &face == info.font->primary()) style.bold = true;
  return style;
}

uint8_t TextColorByte(float v) { return static_cast<uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); }

// Spaces that end a word for wrapping (not the no-break ones).
bool IsBreakingSpace(char32_t c) {
  return c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x200B && c != 0x2007) || c == 0x205F || c == 0x3000;
}
// No-break spaces count as white space for line width and hanging but are not break points by
// themselves.
bool IsSpaceLike(char32_t c) { return IsBreakingSpace(c) || c == 0xA0 || c == 0x2007 || c == 0x202F; }
bool IsOtherControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c < 0xA0); }

bool BreakAllowedBetween(const LayoutCell& prev, const LayoutCell& cur) {
  // No break is offered before white space, so it stays on the line of the word it follows.
  if (cur.kind == LayoutCellKind::Space || cur.kind == LayoutCellKind::Tab) return false;
  if (prev.kind == LayoutCellKind::Tab || (prev.kind == LayoutCellKind::Space && IsBreakingSpace(prev.codepoint)))
    return true;
  // No break is offered before a closing mark or after an opening one, even beside CJK characters,
  // which otherwise allow one on either side.
  if (TextLayout::IsClosingPunctuation(cur.codepoint) || TextLayout::IsOpeningPunctuation(prev.codepoint))
    return false;
  return TextLayout::IsCjk(prev.codepoint) || TextLayout::IsCjk(cur.codepoint);
}

float TabAdvance(float penFromLineStart, const LayoutRunInfo& info, int tabSpaces) {
  // With a space of 4 and 4 spaces per tab, stops lie 16 apart: a pen at 20 advances 12 to reach
  // 32, and a pen already on a stop goes a full 16. The minimum of 1 avoids division by zero.
  const float stop = std::max(1.0f, info.spaceAdvance * static_cast<float>(std::max(1, tabSpaces)));
  return (std::floor(penFromLineStart / stop) + 1) * stop - penFromLineStart;
}

}  // namespace

bool TextLayout::IsCjk(char32_t c) {
  return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF) || (c >= 0x20000 && c <= 0x3FFFF);
}

bool TextLayout::IsClosingPunctuation(char32_t c) {
  static constexpr std::u32string_view closing =
      U",.;:!?)]}%'\"\u00BB\u2019\u201D\u2026\u2014\u3001\u3002\u3009\u300B\u300D\u300F\u3011\u3015\u3017\u301F"
      U"\uFF01\uFF09\uFF0C\uFF0E\uFF1A\uFF1B\uFF1F\uFF3D\uFF5D\u30FC\u30FB";
  return closing.find(c) != std::u32string_view::npos;
}

bool TextLayout::IsOpeningPunctuation(char32_t c) {
  static constexpr std::u32string_view opening =
      U"([{\u00AB\u2018\u201C\u3008\u300A\u300C\u300E\u3010\u3014\u3016\u301D\uFF08\uFF3B\uFF5B";
  return opening.find(c) != std::u32string_view::npos;
}

TextLayoutResult TextLayout::Layout(std::span<const TextRun> runs, const TextLayoutSettings& settings,
                                    GlyphCache& cache) {
  TextLayoutResult out;
  LayoutInto(runs, settings, cache, out);
  return out;
}

TextLayoutResult TextLayout::Layout(std::string_view text, const TextStyle& style, const TextLayoutSettings& settings,
                                    GlyphCache& cache) {
  TextRun run{std::string(text), style};
  return Layout(std::span<const TextRun>(&run, 1), settings, cache);
}

void TextLayout::LayoutInto(std::span<const TextRun> runs, const TextLayoutSettings& settings, GlyphCache& cache,
                            TextLayoutResult& out) {
  out.vertices.clear();
  out.quads.clear();
  out.lines.clear();
  out.preferredWidth = out.preferredHeight = 0;
  out.replacements = 0;

  // Pass 1: every character becomes a cell with its glyph, advance and kerning.
  thread_local std::vector<LayoutRunInfo> infos;
  // The buffers keep their storage from call to call; their old contents are dropped before use.
  thread_local std::vector<LayoutCell> cells;
  infos.assign(runs.size(), LayoutRunInfo{});
  cells.clear();
  bool reportedNoFont = false;
  // Kept across runs, so a carriage return ending one run and a line feed starting the next make a
  // single line break.
  bool previousWasCR = false;
  for (size_t r = 0; r < runs.size(); ++r) {
    const TextRun& run = runs[r];
    LayoutRunInfo& info = infos[r];
    info.font = run.style.font ? run.style.font.get() : settings.font.get();
    if (run.boxSize > 0 && std::isfinite(run.boxSize)) {
      // An inline box needs no font; one only lends its line metrics.
      if (info.font && !info.font->primary()) info.font = nullptr;
      info.size = FontFace::ClampPixelSize(run.style.size);
      if (info.font) info.metrics = info.font->Metrics(info.size);
      info.boxSize = std::min(run.boxSize, 1.0e6f);
      LayoutCell cell;
      cell.codepoint = 0xFFFC;
      cell.run = static_cast<int>(r);
      cell.box = true;
      cell.advance = info.boxSize;
      cell.breakBefore = !cells.empty() && cells.back().kind != LayoutCellKind::Newline &&
                         cells.back().kind != LayoutCellKind::Space && cells.back().kind != LayoutCellKind::Tab;
      previousWasCR = false;
      cells.push_back(cell);
      continue;
    }
    if (!info.font || !info.font->primary()) {
      if (!run.text.empty() && !reportedNoFont)
        Debug::LogError(Format("TextLayout: no font for the text \"{0}\"; it is left out", run.text.substr(0, 40)));
      reportedNoFont = reportedNoFont || !run.text.empty();
      info.font = nullptr;
      continue;
    }
    info.size = FontFace::ClampPixelSize(run.style.size);
    info.style = GlyphStyle{run.style.bold, run.style.italic};
    info.metrics = info.font->Metrics(info.size);
    info.r = TextColorByte(run.style.color.r);
    info.g = TextColorByte(run.style.color.g);
    info.b = TextColorByte(run.style.color.b);
    info.a = TextColorByte(run.style.color.a);
    // A quarter of the size stands in until a face supplies a real space; tab stops are built from
    // this value too.
    info.spaceAdvance = static_cast<float>(info.size) / 4.0f;
    if (TextFont::Resolved space = info.font->Resolve(U' '); space.face)
      if (const CachedGlyph* g = cache.Get(*space.face, space.glyph, info.size, TextFaceStyle(info, *space.face)))
        info.spaceAdvance = g->advance;

    size_t i = 0;
    while (i < run.text.size()) {
      const char32_t c = NextCodepoint(run.text, i);
      LayoutCell cell;
      cell.codepoint = c;
      cell.run = static_cast<int>(r);
      if (c == U'\n' || c == U'\r') {
        const bool secondHalfOfCRLF = c == U'\n' && previousWasCR;
        previousWasCR = c == U'\r';
        if (secondHalfOfCRLF) continue;
        cell.kind = LayoutCellKind::Newline;
        cells.push_back(cell);
        continue;
      }
      previousWasCR = false;
      if (c == U'\t') {
        cell.kind = LayoutCellKind::Tab;
        cells.push_back(cell);
        continue;
      }
      if (IsSpaceLike(c)) cell.kind = LayoutCellKind::Space;
      // Control characters keep a cell with no glyph and no advance, so they take no room and draw
      // no replacement box.
      if (!IsOtherControl(c)) {
        // The first face that holds the character and can render it.
        for (const auto& face : info.font->faces()) {
          const uint32_t index = face->GlyphIndex(c);
          // Index 0 means the face lacks the character; a face that has it but fails to render it
          // is passed over too.
          if (index == 0) continue;
          if (const CachedGlyph* g = cache.Get(*face, index, info.size, TextFaceStyle(info, *face))) {
            cell.glyph = g;
            cell.face = face.get();
            cell.glyphIndex = index;
            cell.advance = g->advance;
            break;
          }
        }
        if (!cell.glyph) {
          if (cell.kind == LayoutCellKind::Space) {
            cell.advance = info.spaceAdvance;
          } else {
            cell.glyph = &cache.Replacement(info.size, info.metrics, TextFaceStyle(info, *info.font->primary()));
            cell.advance = cell.glyph->advance;
            cell.replacement = true;
            ++out.replacements;
          }
        }
      }
      if (!cells.empty()) {
        const LayoutCell& prev = cells.back();
        cell.breakBefore = prev.kind != LayoutCellKind::Newline &&
                           (BreakAllowedBetween(prev, cell) || (prev.box && cell.kind == LayoutCellKind::Glyph));
        const LayoutRunInfo& prevInfo = infos[static_cast<size_t>(prev.run)];
        // Kerning values hold only within one face at one size and style; a change of colour alone
        // does not interrupt them.
        if (cell.face && prev.face == cell.face && prevInfo.size == info.size && prevInfo.style == info.style)
          cell.kern = cell.face->Kerning(prev.glyphIndex, cell.glyphIndex, info.size);
      }
      cells.push_back(cell);
    }
  }

  // Pass 2: greedy line breaking. A line is [start, end) of cells; newline
  // cells end a line and belong to none.
  struct LineSpan {
    size_t start, end;
    int metricsRun;  // whose metrics an empty line takes
  };
  thread_local std::vector<LineSpan> spans;
  spans.clear();
  const float wrap = settings.wrapWidth;
  const int tabSpaces = settings.tabSpaces;
  auto cellAdvance = [&](size_t index, size_t lineStart, float pen) {
    const LayoutCell& c = cells[index];
    if (c.kind == LayoutCellKind::Tab) return TabAdvance(pen, infos[static_cast<size_t>(c.run)], tabSpaces);
    // The kerning refers to the previous cell, so the first cell of a line, whose neighbour is on
    // another line, goes without it.
    return c.advance + (index > lineStart ? c.kern : 0.0f);
  };
  size_t lineStart = 0;
  size_t lastBreak = 0;  // 0: none on this line (a line never breaks before its first cell)
  float pen = 0;
  for (size_t i = 0; i < cells.size();) {
    const LayoutCell& c = cells[i];
    if (c.kind == LayoutCellKind::Newline) {
      spans.push_back({lineStart, i, c.run});
      lineStart = i + 1;
      lastBreak = 0;
      pen = 0;
      ++i;
      continue;
    }
    if (i > lineStart && c.breakBefore) lastBreak = i;
    const float advance = cellAdvance(i, lineStart, pen);
    // White space may run past the wrap width, so it never forces a new line.
    const bool hangs = c.kind == LayoutCellKind::Space || c.kind == LayoutCellKind::Tab;
    // Requiring an earlier cell on the line lets a cell wider than the wrap width stay on the line
    // it starts instead of looping forever; the 0.01 absorbs rounding in the summed advances.
    if (wrap > 0 && !hangs && i > lineStart && pen + advance > wrap + 0.01f) {
      // With cells 10 wide and a wrap width of 50, "ab cdef" overflows at e and breaks before c,
      // while "abcdefg" has no break point and is cut before f.
      const size_t breakAt = lastBreak > lineStart ? lastBreak : i;
      spans.push_back({lineStart, breakAt, c.run});
      lineStart = breakAt;
      lastBreak = 0;
      pen = 0;
      // Cells already passed now belong to the new line, so the pen is summed afresh: the first
      // one loses its kerning and tabs meet other stops.
      for (size_t k = lineStart; k < i; ++k) {
        if (k > lineStart && cells[k].breakBefore) lastBreak = k;
        pen += cellAdvance(k, lineStart, pen);
      }
      continue;  // measure this cell again on the new line
    }
    pen += advance;
    ++i;
  }
  // Text ending in a newline gets an empty last line, so "a\n" has two lines, while no cells at
  // all give none.
  if (!cells.empty() && (lineStart < cells.size() || cells.back().kind == LayoutCellKind::Newline))
    spans.push_back({lineStart, cells.size(), cells.back().run});

  // Pass 3: line boxes, alignment and quads.
  out.quads.reserve(cells.size());
  out.vertices.reserve(cells.size() * 4);
  float top = 0;
  const float spacing = settings.lineSpacing > 0 ? settings.lineSpacing : 1.0f;
  for (const LineSpan& span : spans) {
    TextLine line;
    line.top = top;
    float ascent = 0, descent = 0, height = 0;
    auto takeMetrics = [&](const LayoutRunInfo& info) {
      if (info.boxSize > 0) {
        ascent = std::max(ascent, info.boxSize);
        height = std::max(height, info.boxSize);
      }
      if (!info.font) return;
      ascent = std::max(ascent, info.metrics.ascender);
      descent = std::max(descent, -info.metrics.descender);
      height = std::max(height, info.metrics.lineHeight);
    };
    for (size_t k = span.start; k < span.end; ++k) takeMetrics(infos[static_cast<size_t>(cells[k].run)]);
    // An empty line has no cells to measure and takes its height from the run its span names.
    if (span.start == span.end && span.metricsRun >= 0 && static_cast<size_t>(span.metricsRun) < infos.size())
      takeMetrics(infos[static_cast<size_t>(span.metricsRun)]);
    // With ascent 15, descent 5 and a line height of 18, the line is 20 high, or 30 at a spacing
    // of 1.5; the baseline does not move within the line, so the extra falls below the text.
    height = std::max(height, ascent + descent) * spacing;
    line.height = height;
    line.baseline = top + ascent;

    // Width without trailing white space.
    float p = 0, width = 0;
    for (size_t k = span.start; k < span.end; ++k) {
      p += cellAdvance(k, span.start, p);
      // The width stops at the last glyph or box, so trailing spaces do not shift centred or
      // right-aligned text.
      if (cells[k].kind == LayoutCellKind::Glyph) width = p;
    }
    line.width = width;
    top += height;
    out.lines.push_back(line);
    out.preferredWidth = std::max(out.preferredWidth, width);
  }
  out.preferredHeight = top;

  // Without wrapping, lines align against the widest one, which is known only after the loop above
  // has measured them all.
  const float box = wrap > 0 ? wrap : out.preferredWidth;
  for (size_t l = 0; l < spans.size(); ++l) {
    const LineSpan& span = spans[l];
    TextLine& line = out.lines[l];
    // Rounding down keeps the line start on a whole pixel: a width of 45 in a box of 100 starts at
    // 27, not 27.5.
    if (settings.align == TextAlign::Center)
      line.x = std::floor((box - line.width) / 2);
    else if (settings.align == TextAlign::Right)
      line.x = std::floor(box - line.width);
    line.firstQuad = static_cast<int>(out.quads.size());
    float p = 0;
    for (size_t k = span.start; k < span.end; ++k) {
      const LayoutCell& c = cells[k];
      const float advance = cellAdvance(k, span.start, p);
      if (c.kind == LayoutCellKind::Tab) {
        p += advance;
        continue;
      }
      const float kern = k > span.start ? c.kern : 0.0f;
      const LayoutRunInfo& info = infos[static_cast<size_t>(c.run)];
      const float penX = line.x + p + kern;
      TextQuad quad;
      quad.run = c.run;
      quad.codepoint = c.codepoint;
      quad.replacement = c.replacement;
      quad.box = c.box;
      float x0, y0, x1, y1, u0 = 0, v0 = 0, u1 = 0, v1 = 0;
      if (c.box) {
        x0 = penX;
        x1 = penX + c.advance;
        y0 = line.baseline - c.advance;
        y1 = line.baseline;
      } else if (c.glyph && c.glyph->page >= 0) {
        quad.page = c.glyph->page;
        x0 = penX + static_cast<float>(c.glyph->left);
        y0 = line.baseline - static_cast<float>(c.glyph->top);
        x1 = x0 + static_cast<float>(c.glyph->width);
        y1 = y0 + static_cast<float>(c.glyph->height);
        u0 = c.glyph->u0, v0 = c.glyph->v0, u1 = c.glyph->u1, v1 = c.glyph->v1;
      } else {
        // Cells with no pixels still get a quad, flat on the baseline and as wide as the advance.
        x0 = penX;
        x1 = penX + (c.advance > 0 ? c.advance : 0);
        y0 = y1 = line.baseline;
      }
      out.quads.push_back(quad);
      // Four vertices per quad, clockwise from the top left, so quad q starts at vertex 4 * q.
      out.vertices.push_back({x0, y0, u0, v0, info.r, info.g, info.b, info.a});
      out.vertices.push_back({x1, y0, u1, v0, info.r, info.g, info.b, info.a});
      out.vertices.push_back({x1, y1, u1, v1, info.r, info.g, info.b, info.a});
      out.vertices.push_back({x0, y1, u0, v1, info.r, info.g, info.b, info.a});
      // The advance already includes the kerning, which was added to penX only to place this quad.
      p += advance;
    }
    line.quadCount = static_cast<int>(out.quads.size()) - line.firstQuad;
  }
}

}  // namespace engine
