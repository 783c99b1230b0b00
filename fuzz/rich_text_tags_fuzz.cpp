// Rich text reaches the UI text from scripts, bundles and servers: any bytes
// must read into runs without a crash, with sizes in range, placeholder
// boxes of a positive finite side, and no more text than was given.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "engine/ui/RichTextTags.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  engine::TextStyle base;
  base.size = data[0];
  const float scale = 0.25f + static_cast<float>(data[1]) / 16;
  const std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<engine::TextRun> runs;
  engine::RichTextTags::Parse(text, base, scale, runs);
  size_t chars = 0;
  for (const engine::TextRun& run : runs) {
    chars += run.text.size();
    if (run.style.size < 0 || run.style.size > static_cast<int>(engine::RichTextTags::kMaxSize) + 1) std::abort();
    if (run.boxSize != 0 && !(std::isfinite(run.boxSize) && run.boxSize > 0 &&
                              run.boxSize <= engine::RichTextTags::kMaxSize))
      std::abort();
    if (run.boxSize != 0 && !run.text.empty()) std::abort();
  }
  if (chars > text.size()) std::abort();
  return 0;
}
