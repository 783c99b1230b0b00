// Fonts can ship among an application's resources: any bytes given as a font
// file either open or are refused with an error line, and an opened face lays
// out text (its glyphs rendered, measured and kerned) without a crash.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/text/FontFace.h"
#include "engine/text/GlyphCache.h"
#include "engine/text/TextLayout.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::shared_ptr<engine::FontFace> face =
      engine::FontFace::LoadMemory(std::vector<uint8_t>(data, data + size), "fuzzed font");
  if (!face) return 0;
  engine::GlyphCache cache({256, 1});
  engine::TextLayoutSettings settings;
  settings.font = std::make_shared<engine::TextFont>("Fuzzed", std::vector{face});
  settings.wrapWidth = 120;
  for (bool bold : {false, true}) {
    engine::TextStyle style;
    style.size = 18;
    style.bold = bold;
    style.italic = bold;
    const engine::TextLayoutResult r = engine::TextLayout::Layout("AVAWa To 中文，字 \xE2\x98\x83", style, settings, cache);
    if (r.vertices.size() != 4 * r.quads.size()) __builtin_trap();
  }
  return 0;
}
