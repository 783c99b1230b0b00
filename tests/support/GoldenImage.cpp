/*
 * Compares a rendered texture with a stored PNG, or rewrites that PNG when the environment asks
 * for it. MatchesGolden reads and decodes the golden, checks the sizes and then compares pixel by
 * pixel with a tolerance. When the golden is missing, has another size or differs, the actual
 * image is saved under golden-actual and its path goes into the failure message. Both kinds of
 * image are written by the same helper.
 */
#include "tests/support/GoldenImage.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace tolva::test {

namespace fs = std::filesystem;

namespace {

bool WriteGoldenFile(const fs::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  // The error is not checked here: if the folder is missing, opening the file below fails and that
  // is reported.
  fs::create_directories(path.parent_path(), ec);
  // Written next to the target and then renamed over it, so a failed write leaves the old image
  // untouched. The inner block closes the stream before the rename.
  const fs::path temp = path.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return false;
  }
  fs::rename(temp, path, ec);
  return !ec;
}

std::string WriteActual(const engine::Texture2D& actual, const std::string& name) {
  // Relative to the working directory of the test run, made absolute so that the path in the
  // message can be opened from anywhere.
  const fs::path path = fs::absolute(fs::path("golden-actual") / (name + ".png"));
  return WriteGoldenFile(path, actual.EncodeToPNG()) ? path.string() : "(could not write " + path.string() + ")";
}

}  // namespace

std::string GoldenPath(const std::string& name) {
  return (fs::path(TOLVA_SOURCE_DIR) / "tests" / "fixtures" / "golden" / (name + ".png")).string();
}

::testing::AssertionResult MatchesGolden(const engine::Texture2D& actual, const std::string& name, int threshold) {
  const std::string goldenPath = GoldenPath(name);
  const char* update = std::getenv("TOLVA_UPDATE_GOLDEN");
  // Only the exact value "1" rewrites; unset, empty or "0" compares as usual.
  if (update && std::string(update) == "1") {
    if (!WriteGoldenFile(goldenPath, actual.EncodeToPNG()))
      return ::testing::AssertionFailure() << "could not rewrite the golden " << goldenPath;
    return ::testing::AssertionSuccess() << "rewrote " << goldenPath;
  }
  std::ifstream in(goldenPath, std::ios::binary);
  const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A file that can't be opened reads as no bytes, so a missing golden and an empty one are
  // reported alike.
  if (bytes.empty())
    return ::testing::AssertionFailure() << "no golden " << goldenPath << "; the actual image is at "
                                         << WriteActual(actual, name) << " (TOLVA_UPDATE_GOLDEN=1 writes the golden)";
  std::string error;
  engine::Ref<engine::Texture2D> golden = engine::Texture2D::DecodePNG(bytes, name, error);
  if (!golden)
    return ::testing::AssertionFailure() << "the golden " << goldenPath << " does not decode: " << error;
  // Must come before the pixel loop, which uses offsets from the actual image to index the golden.
  if (golden->width() != actual.width() || golden->height() != actual.height())
    return ::testing::AssertionFailure() << "the image is " << actual.width() << "x" << actual.height()
                                         << ", the golden " << golden->width() << "x" << golden->height()
                                         << "; the actual image is at " << WriteActual(actual, name);
  const auto& a = actual.pixels();
  const auto& g = golden->pixels();
  int differing = 0, worst = 0, firstX = -1, firstY = -1;
  // Each pixel takes four bytes, one per channel.
  for (size_t i = 0; i < a.size(); i += 4) {
    int diff = 0;
    // A pixel's difference is that of its worst channel, not a sum: (10, 20, 30, 255) against (12,
    // 20, 25, 255) gives 5, which passes with threshold 5 and fails with 4.
    for (int c = 0; c < 4; ++c) diff = std::max(diff, std::abs(static_cast<int>(a[i + c]) - static_cast<int>(g[i + c])));
    if (diff <= threshold) continue;
    if (differing++ == 0) {
      // At width 100, byte offset 1000 is pixel 250, so x is 50 and y is 2.
      firstX = static_cast<int>((i / 4) % static_cast<size_t>(actual.width()));
      firstY = static_cast<int>((i / 4) / static_cast<size_t>(actual.width()));
    }
    worst = std::max(worst, diff);
  }
  if (differing == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << differing << " pixels differ from " << goldenPath << " by more than "
                                       << threshold << " (at most " << worst << ", first at (" << firstX << ", "
                                       << firstY << ") from the bottom-left); the actual image is at "
                                       << WriteActual(actual, name);
}

}  // namespace tolva::test
