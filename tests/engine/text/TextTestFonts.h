#pragma once
// The installed fonts the text tests lay out with, and a small fixture that
// opens them once per test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/text/FontFace.h"
#include "engine/text/FontLibrary.h"
#include "engine/text/TextFont.h"
#include "tests/support/FileBytes.h"

namespace tolva::test {

inline const std::string kWqyMicroHei = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kDejaVuSerifBold = "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";

// A copy of a TrueType font whose glyph outlines are overwritten: it opens,
// but no glyph can be loaded.
inline std::vector<uint8_t> FontWithDamagedGlyphs(const std::string& path) {
  std::vector<uint8_t> bytes = Bytes(ReadFile(path));
  auto be = [&](size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | bytes.at(at + static_cast<size_t>(i));
    return v;
  };
  const uint32_t tables = be(4, 2);
  for (uint32_t t = 0; t < tables; ++t) {
    const size_t record = 12 + 16 * static_cast<size_t>(t);
    if (std::memcmp(&bytes.at(record), "glyf", 4) != 0) continue;
    const uint32_t offset = be(record + 8, 4), length = be(record + 12, 4);
    std::fill(bytes.begin() + offset, bytes.begin() + offset + length, uint8_t{0xFF});
  }
  return bytes;
}

class InstalledFontsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    library.SetSearchFolders({"/usr/share/fonts"});
    simhei = library.Get("SimHei");
    dejavu = library.Get("DejaVu Sans");
    ASSERT_TRUE(simhei && dejavu) << "the font packages fonts-wqy-microhei and fonts-dejavu-core are needed";
  }
  engine::FontLibrary library;
  std::shared_ptr<engine::TextFont> simhei;  // WenQuanYi Micro Hei, DejaVu Sans behind it
  std::shared_ptr<engine::TextFont> dejavu;  // DejaVu Sans, WenQuanYi behind it
};

}  // namespace tolva::test
