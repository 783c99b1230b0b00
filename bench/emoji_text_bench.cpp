// Laying out and building the vertices of a UI text with inline emoji
// against the glyph cache's own layout of the same text without them.
//
//   BM_GlyphLayoutPlain   TextLayout of the 2,000-character mixed Chinese and
//                         Latin text, glyphs cached (the baseline)
//   BM_EmojiTextMesh      an EmojiText holding that text with 50 emoji tags
//                         and two links: the output text, the placeholders,
//                         the layout, the mesh and the link boxes, warm
//
// The summary prints emoji text / plain layout (goal: at most 2).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "bench/SummaryReporter.h"
#include "engine/scene/GameObject.h"
#include "engine/text/TextContext.h"
#include "engine/text/TextLayout.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "engine/world/World.h"
#include "src/ui/EmojiText.h"

namespace {

constexpr int kCharacters = 2000;
constexpr int kEmoji = 50;
constexpr int kPixelSize = 24;
constexpr float kWidth = 640;

std::string g_plain;  // the characters alone
std::string g_rich;   // the same with emoji tags and two links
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

// Runs of Chinese between Latin words (as the glyph cache's benchmark), an
// emoji tag every 40 characters, a link around two of the words.
void MakeTexts() {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  int count = 0, emoji = 0;
  auto add = [&](char32_t c) {
    if (count >= kCharacters) return;
    std::string ch;
    AppendUtf8(ch, c);
    g_plain += ch;
    g_rich += ch;
    ++count;
    if (count % (kCharacters / kEmoji) == 0 && emoji < kEmoji) g_rich += "[#" + std::to_string(1 + emoji++ % 8) + "]";
    if (count == 500) g_rich += "<a href=one>";
    if (count == 520) g_rich += "</a>";
    if (count == 1500) g_rich += "<a href=two>";
    if (count == 1530) g_rich += "</a>";
  };
  while (count < kCharacters) {
    for (uint32_t i = 0, n = 3 + next(10); i < n; ++i) add(0x4E00 + next(3500));
    add(next(4) == 0 ? U'，' : U' ');
    for (uint32_t i = 0, n = 2 + next(8); i < n; ++i) add(static_cast<char32_t>((next(3) == 0 ? 'A' : 'a') + next(26)));
    add(U' ');
  }
}

void BM_GlyphLayoutPlain(benchmark::State& state) {
  engine::TextLayoutSettings settings;
  settings.font = g_font;
  settings.wrapWidth = kWidth;
  engine::TextRun run{g_plain, {}};
  run.style.size = kPixelSize;
  engine::GlyphCache& cache = engine::TextContext::Current().glyphs;
  engine::TextLayoutResult r;
  engine::TextLayout::LayoutInto(std::span(&run, 1), settings, cache, r);
  if (r.quads.size() != static_cast<size_t>(kCharacters)) state.SkipWithError("the text did not lay out whole");
  for (auto _ : state) {
    engine::TextLayout::LayoutInto(std::span(&run, 1), settings, cache, r);
    benchmark::DoNotOptimize(r.vertices.data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCharacters);
}

void BM_EmojiTextMesh(benchmark::State& state) {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("Emoji");
  auto* text = go->AddComponent<EmojiText>();
  engine::RectTransform::Ensure(go.raw())->set_sizeDelta({kWidth, 2000});
  text->set_font(g_font);
  text->set_fontSize(kPixelSize);
  std::string table = "name\tkey\tfile\tx\ty\tsize\n";
  for (int i = 1; i <= 8; ++i)
    table += "e" + std::to_string(i) + "\t#" + std::to_string(i) + "\t-\t" + std::to_string(0.125 * (i - 1)) + "\t0\t0.125\n";
  text->emojiData = engine::MakeRef<engine::TextAsset>("emoji", std::string_view(table));
  text->set_text(g_rich);
  text->Rebuild();
  if (text->mesh().currentVertCount() != 4 * (kCharacters + kEmoji) || text->hrefInfos().size() != 2 ||
      text->hrefInfos()[0].boxes.empty())
    state.SkipWithError("the emoji text did not build whole");
  for (auto _ : state) {
    // What a change of the text costs: output text, placeholders, layout, mesh, boxes.
    text->SetVerticesDirty();
    text->cachedTextGenerator().Invalidate();
    text->Rebuild();
    benchmark::DoNotOptimize(text->mesh().vertices().data());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCharacters);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  engine::World world;
  g_font = engine::TextContext::Current().fonts.Get("SimHei");
  if (!g_font || !g_font->primary()) return 1;  // the library said which files it looked for
  MakeTexts();
  benchmark::RegisterBenchmark("BM_GlyphLayoutPlain", BM_GlyphLayoutPlain)->Unit(benchmark::kMillisecond)->UseRealTime();
  benchmark::RegisterBenchmark("BM_EmojiTextMesh", BM_EmojiTextMesh)->Unit(benchmark::kMillisecond)->UseRealTime();

  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();

  auto& s = reporter.seconds;
  if (s.count("BM_GlyphLayoutPlain") && s["BM_GlyphLayoutPlain"] > 0 && s.count("BM_EmojiTextMesh"))
    std::printf("emoji text mesh / plain glyph layout (goal <= 2): %.3f\n",
                s["BM_EmojiTextMesh"] / s["BM_GlyphLayoutPlain"]);
  g_font.reset();
  return 0;
}
