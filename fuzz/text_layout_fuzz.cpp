// Text reaches layout from scripts, bundles and servers: any bytes, read as
// rich text, must lay out without a crash, with one quad of four vertices per
// character other than line breaks and tabs, and lines that cover the quads
// in order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "engine/text/FontLibrary.h"
#include "engine/text/GlyphCache.h"
#include "engine/text/RichText.h"
#include "engine/text/TextLayout.h"
#include "engine/text/Utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static engine::FontLibrary fonts;
  static std::shared_ptr<engine::TextFont> font = fonts.Get("SimHei");
  static engine::GlyphCache cache({256, 1});
  if (!font || size < 2) return 0;
  if (cache.glyphCount() > 20000) cache.Clear();  // bounded memory over a long run

  engine::TextLayoutSettings settings;
  settings.font = font;
  settings.wrapWidth = static_cast<float>(data[0] & 0x7F) * 4;
  settings.align = static_cast<engine::TextAlign>(data[0] >> 7 ? 1 : 0);
  engine::TextStyle base;
  base.size = data[1];
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::vector<engine::TextRun> runs = engine::RichText::Parse(text, base);
  const engine::TextLayoutResult r = engine::TextLayout::Layout(runs, settings, cache);

  size_t expected = 0;
  for (const engine::TextRun& run : runs)
    for (char32_t c : engine::DecodeUtf8(run.text))
      if (c != U'\n' && c != U'\r' && c != U'\t') ++expected;
  if (r.quads.size() != expected || r.vertices.size() != 4 * r.quads.size()) std::abort();
  int next = 0;
  for (const engine::TextLine& line : r.lines) {
    if (line.firstQuad != next || line.quadCount < 0 || line.height <= 0) std::abort();
    next += line.quadCount;
  }
  if (static_cast<size_t>(next) != r.quads.size()) std::abort();
  for (const engine::TextQuad& q : r.quads)
    if (q.page >= cache.pageCount()) std::abort();
  for (const engine::TextVertex& v : r.vertices)
    if (!(v.u >= 0 && v.u <= 1 && v.v >= 0 && v.v <= 1)) std::abort();
  return 0;
}
