// Emoji tables come from bundles: any bytes must parse without a crash into
// an index of finite cells, skipping what does not read; and the same bytes
// as an emoji text must strip their link tags into an output text that is
// never longer than the input.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "engine/log/LogHub.h"
#include "src/ui/EmojiText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool quiet = [] {
    engine::LogHub::Get().SetConsoleEnabled(false);
    return true;
  }();
  (void)quiet;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  std::map<std::string, EmojiText::EmojiInfo, std::less<>> index;
  const int skipped = EmojiText::ParseEmojiTable(bytes, index);
  if (skipped < 0) std::abort();
  for (const auto& [key, info] : index)
    if (!std::isfinite(info.x) || !std::isfinite(info.y) || !std::isfinite(info.size)) std::abort();
  if (EmojiText::ReplaceRichText(bytes).size() > bytes.size()) std::abort();
  return 0;
}
