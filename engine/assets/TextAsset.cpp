/*
 * Keeps a file's contents as raw bytes and makes a string from them on request; both constructors
 * fill the same vector.
 */
#include "engine/assets/TextAsset.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

TextAsset::TextAsset(std::string name, std::vector<uint8_t> bytes)
    : Object(std::move(name)), bytes_(std::move(bytes)) {}

TextAsset::TextAsset(std::string name, std::string_view text)
    : Object(std::move(name)), bytes_(text.begin(), text.end()) {}

// Builds a new string on each call, so callers that read it often should keep the result. The
// bytes EF BB BF 41 give "A", while bytes() still returns all four.
std::string TextAsset::text() const {
  // Editors on some platforms save UTF-8 with a mark; line parsers must not see it.
  size_t skip = 0;
  if (bytes_.size() >= 3 && bytes_[0] == 0xEF && bytes_[1] == 0xBB && bytes_[2] == 0xBF) skip = 3;
  return std::string(bytes_.begin() + static_cast<std::ptrdiff_t>(skip), bytes_.end());
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<TextAsset>("engine", "TextAsset")
      .Base<Object>()
      .Constructor([](std::string text) { return MakeRef<TextAsset>(std::string(), std::string_view(text)); },
                   {"text"})
      .Property("text", &TextAsset::text)
      .Property("bytes", [](const TextAsset& t) { return t.bytes(); });
}
