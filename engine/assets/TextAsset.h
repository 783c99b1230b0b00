#pragma once
// TextAsset: the bytes of a file carried in a bundle (scripts, maps, any text
// or binary file), readable as bytes or as text.
//
// Ownership: the engine owns the object; holders keep a Ref. The bytes are a
// copy, so the asset outlives the bundle it came from.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Object.h"

namespace engine {

class TextAsset : public Object {
 public:
  TextAsset(std::string name, std::vector<uint8_t> bytes);
  TextAsset(std::string name, std::string_view text);

  const std::vector<uint8_t>& bytes() const { return bytes_; }
  // The bytes as text, without a leading UTF-8 byte-order mark.
  std::string text() const;

 private:
  std::vector<uint8_t> bytes_;
};

}  // namespace engine
