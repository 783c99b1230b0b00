#include "src/platform/BinaryPatch.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "engine/bundle/BundleWriter.h"
#include "src/platform/PackTool.h"

namespace binary_patch_test {

using Bytes = std::vector<uint8_t>;

// A Lua-like script of about `size` bytes, different for each seed.
std::string Script(unsigned seed, size_t size) {
  std::mt19937 rng(seed);
  std::string out;
  while (out.size() < size)
    out += "local v" + std::to_string(rng() % 1000) + " = self:Call" + std::to_string(rng() % 97) + "(" +
           std::to_string(rng() % 10000) + ")\n";
  return out;
}

// A scrambled, compressed bundle as the packer writes it; `order` maps the
// i-th script to its path rank, so a different order moves entries around.
Bytes Bundle(const std::vector<std::string>& scripts, bool reversed = false, int level = 9) {
  engine::BundleWriter w;
  for (size_t i = 0; i < scripts.size(); ++i) {
    const size_t rank = reversed ? scripts.size() - 1 - i : i;
    const std::string path = "Assets/AssetsPackage/Lua/m" + std::to_string(100 + rank) + ".lua.bytes";
    EXPECT_TRUE(w.Add(path, engine::AssetType::TextAsset, std::string_view(scripts[i]), level));
  }
  Bytes file = w.Build();
  PackTool::SimpleEncrypt(file);
  return file;
}

std::vector<std::string> Scripts() {
  std::vector<std::string> s;
  for (unsigned i = 0; i < 20; ++i) s.push_back(Script(i, 20 * 1024));
  return s;
}

Bytes Applied(const Bytes& base, const Bytes& patch, size_t size) {
  std::string error;
  auto out = BinaryPatch::Apply(base, patch, size, error);
  EXPECT_TRUE(out) << error;
  return out ? *out : Bytes{};
}

TEST(BinaryPatch, SmallChangesMakeSmallPatches) {
  const auto scripts = Scripts();
  const Bytes old = Bundle(scripts);
  struct Case {
    const char* what;
    Bytes next;
    double most;  // the largest patch, as a fraction of the new file
  };
  auto oneLine = scripts;
  oneLine[7].insert(oneLine[7].size() / 2, "print('one more line')\n");
  auto appended = scripts;
  appended.push_back(Script(99, 2000));
  // A changed entry of a compressed bundle differs from its start: its
  // patch is about that one entry's stored size, here 1/20 of the file.
  const Bytes oldRaw = Bundle(scripts, false, 0);
  const std::vector<Case> cases = {
      {"one line changed in one script", Bundle(oneLine), 0.07},
      {"one line changed in one raw script", Bundle(oneLine, false, 0), 0.005},
      {"the same scripts in another order", Bundle(scripts, true), 0.02},
      {"one small script added", Bundle(appended), 0.05},
      {"unchanged", old, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes& from = std::string_view(c.what).find("raw") != std::string_view::npos ? oldRaw : old;
    const Bytes patch = BinaryPatch::Create(from, c.next, BinaryPatch::kDefaultLevel);
    ASSERT_FALSE(patch.empty());
    EXPECT_LT(static_cast<double>(patch.size()), c.most * static_cast<double>(c.next.size()))
        << patch.size() << " of " << c.next.size();
    EXPECT_EQ(Applied(from, patch, c.next.size()), c.next);
  }
}

TEST(BinaryPatch, EmptySidesAndUnrelatedFiles) {
  const std::string a = Script(1, 5000), b = Script(2, 3000);
  const Bytes text(a.begin(), a.end());
  const Bytes other(b.begin(), b.end());
  for (const auto& [base, target] : std::vector<std::pair<Bytes, Bytes>>{
           {{}, text}, {text, {}}, {{}, {}}, {text, other}}) {
    const Bytes patch = BinaryPatch::Create(base, target, 3);
    ASSERT_FALSE(patch.empty());
    EXPECT_EQ(Applied(base, patch, target.size()), target);
  }
}

TEST(BinaryPatch, RefusesDamagedAndMisappliedPatches) {
  const auto scripts = Scripts();
  const Bytes old = Bundle(scripts);
  auto changed = scripts;
  changed[3] += "return 1\n";
  const Bytes next = Bundle(changed);
  const Bytes patch = BinaryPatch::Create(old, next, 9);
  ASSERT_FALSE(patch.empty());

  Bytes otherBase = old;
  otherBase[old.size() / 3] ^= 0x21;  // what a base with another md5 looks like
  Bytes flipped = patch;
  flipped[patch.size() / 2] ^= 0x08;
  Bytes trailing = patch;
  trailing.push_back(0);
  struct Case {
    const char* what;
    Bytes base, patch;
    size_t size;
  };
  const std::vector<Case> cases = {
      {"another base", otherBase, patch, next.size()},
      {"a byte flipped", old, flipped, next.size()},
      {"cut short", old, Bytes(patch.begin(), patch.end() - 5), next.size()},
      {"a byte after it", old, trailing, next.size()},
      {"another size expected", old, patch, next.size() + 1},
      {"no patch at all", old, Bytes{}, next.size()},
      {"not a patch", old, Bytes(next.begin(), next.begin() + 100), next.size()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto out = BinaryPatch::Apply(c.base, c.patch, c.size, error);
    // A patch applied to the wrong base may, in principle, not be caught by
    // its checksum; the caller's md5 check of the result backs it up.
    if (out) {
      EXPECT_NE(*out, next);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
}

}  // namespace
