// The glyph cache and text layout against raw FreeType, for a 2,000-character
// text of mixed Chinese and Latin.
//
//   BM_RawFreeType        FT_Load_Char + FT_Render_Glyph for every character
//                         of the text, nothing kept (the baseline)
//   BM_GlyphCacheCold     a fresh glyph cache: every distinct glyph rendered
//                         and packed into atlas pages, and the text laid out
//   BM_GlyphCacheWarm     the same layout again with every glyph cached
//
// The summary prints cold / raw and warm / raw.
#include <benchmark/benchmark.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/FontLibrary.h"
#include "engine/text/GlyphCache.h"
#include "engine/text/TextLayout.h"
#include "engine/text/Utf8.h"

namespace {

constexpr int kCharacters = 2000;
constexpr int kPixelSize = 24;

std::string g_text;
std::u32string g_codepoints;
std::shared_ptr<engine::TextFont> g_font;

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Runs of Chinese (drawn from the 3,500 most-used block at the start of the
// ideographs, so characters repeat as in real text) between Latin words.
void MakeText() {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  int count = 0;
  auto add = [&](char32_t c) {
    if (count >= kCharacters) return;
    AppendUtf8(g_text, c);
    ++count;
  };
  while (count < kCharacters) {
    for (uint32_t i = 0, n = 3 + next(10); i < n; ++i) add(0x4E00 + next(3500));
    add(next(4) == 0 ? U'，' : U' ');
    for (uint32_t i = 0, n = 2 + next(8); i < n; ++i) add(static_cast<char32_t>((next(3) == 0 ? 'A' : 'a') + next(26)));
    add(U' ');
  }
  g_codepoints = engine::DecodeUtf8(g_text);
}

engine::TextLayoutSettings Settings() {
  engine::TextLayoutSettings settings;
  settings.font = g_font;
  settings.wrapWidth = 640;
  return settings;
}

void BM_RawFreeType(benchmark::State& state) {
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 ||
      FT_New_Face(library, g_font->primary()->name().c_str(), 0, &face) != 0) {
    state.SkipWithError("FreeType could not open the font");
    return;
  }
  FT_Set_Pixel_Sizes(face, 0, kPixelSize);
  for (auto _ : state) {
    long ink = 0;
    for (char32_t c : g_codepoints) {
      if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) continue;
      if (FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL) != 0) continue;
      ink += face->glyph->bitmap.rows;
    }
    benchmark::DoNotOptimize(ink);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCharacters);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_RawFreeType)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlyphCacheCold(benchmark::State& state) {
  const engine::TextLayoutSettings settings = Settings();
  engine::TextStyle style;
  style.size = kPixelSize;
  size_t glyphs = 0;
  for (auto _ : state) {
    engine::GlyphCache cache;
    engine::TextLayoutResult r = engine::TextLayout::Layout(g_text, style, settings, cache);
    benchmark::DoNotOptimize(r.vertices.data());
    glyphs = cache.glyphCount();
  }
  state.counters["glyphs"] = static_cast<double>(glyphs);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCharacters);
}
BENCHMARK(BM_GlyphCacheCold)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_GlyphCacheWarm(benchmark::State& state) {
  const engine::TextLayoutSettings settings = Settings();
  engine::TextRun run{g_text, {}};
  run.style.size = kPixelSize;
  engine::GlyphCache cache;
  engine::TextLayoutResult r;
  engine::TextLayout::LayoutInto(std::span(&run, 1), settings, cache, r);
  if (r.quads.size() != static_cast<size_t>(kCharacters)) state.SkipWithError("the text did not lay out whole");
  for (auto _ : state) {
    engine::TextLayout::LayoutInto(std::span(&run, 1), settings, cache, r);
    benchmark::DoNotOptimize(r.vertices.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCharacters);
}
BENCHMARK(BM_GlyphCacheWarm)->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each benchmark's mean real time per iteration for the summary.
class TextSummaryReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred || run.iterations == 0) continue;
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "mean") continue;
      seconds[run.run_name.function_name] = run.real_accumulated_time / static_cast<double>(run.iterations);
    }
    ConsoleReporter::ReportRuns(runs);
  }
  std::map<std::string, double> seconds;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  engine::FontLibrary fonts;
  g_font = fonts.Get("SimHei");
  if (!g_font) return 1;  // the library said which files it looked for
  MakeText();

  TextSummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto& s = reporter.seconds;
  if (s.count("BM_RawFreeType") && s["BM_RawFreeType"] > 0) {
    const double raw = s["BM_RawFreeType"];
    if (s.count("BM_GlyphCacheCold"))
      std::printf("glyph cache first time / raw FreeType: %.3f\n", s["BM_GlyphCacheCold"] / raw);
    if (s.count("BM_GlyphCacheWarm"))
      std::printf("glyph cache warm / raw FreeType: %.3f\n", s["BM_GlyphCacheWarm"] / raw);
  }
  g_font.reset();
  return 0;
}
