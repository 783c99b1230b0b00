/*
 * Checks the reader of the bundle layout against files built byte by byte, so an error shared by
 * the project's writer and reader cannot hide itself. A valid two-entry file is the base: it is
 * read in both section orders, compared with the writer's output, damaged in one respect per case,
 * and cut at each possible length. Damaged files go through AssetBundle::LoadFromMemory, which
 * must return nothing and log a single line. The last test calls the path check directly.
 */
#include "engine/bundle/BundleFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleWriter.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::AssetBundle;
using engine::AssetType;
using engine::BundleFormat;

// Writes the documented layout independently of BundleWriter, with every
// header field open to forgery.
struct RawEntry {
  std::string path;
  uint8_t type = 1;
  uint64_t offset = 0;
  uint64_t size = 0;
};
struct RawBundle {
  std::string magic = "TOLVABND";
  uint32_t version = 1;
  // An unset optional means that Encode fills in the true value; a set one is written as it
  // stands, even if it contradicts the data.
  std::optional<uint32_t> count;
  std::optional<uint64_t> indexOffset, indexSize, payloadOffset, payloadSize;
  std::vector<RawEntry> entries;
  std::vector<uint8_t> payload;
  bool payloadFirst = false;
  std::vector<uint8_t> indexTail;  // extra bytes inside the index
  std::vector<uint8_t> fileTail;   // extra bytes after both sections
};

// Writes the lowest byte first whatever the host's byte order: the 16-bit value 0x0102 becomes 02
// 01.
template <typename T>
void Put(std::vector<uint8_t>& out, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
}

std::vector<uint8_t> Encode(const RawBundle& b) {
  std::vector<uint8_t> index;
  for (const auto& e : b.entries) {
    // The length field has 16 bits, so a path of 65536 bytes or more would be written with a wrong
    // length. The longest one used here has 1025.
    Put<uint16_t>(index, static_cast<uint16_t>(e.path.size()));
    index.insert(index.end(), e.path.begin(), e.path.end());
    Put<uint8_t>(index, e.type);
    Put<uint64_t>(index, e.offset);
    Put<uint64_t>(index, e.size);
  }
  index.insert(index.end(), b.indexTail.begin(), b.indexTail.end());
  const uint64_t first = BundleFormat::kHeaderSize;
  // The true offsets follow from which section comes first, and they must match the order of the
  // inserts below, or an undamaged bundle would describe itself wrongly.
  const uint64_t realIndexOffset = b.payloadFirst ? first + b.payload.size() : first;
  const uint64_t realPayloadOffset = b.payloadFirst ? first : first + index.size();
  std::vector<uint8_t> out(b.magic.begin(), b.magic.end());
  Put<uint32_t>(out, b.version);
  Put<uint32_t>(out, b.count.value_or(static_cast<uint32_t>(b.entries.size())));
  Put<uint64_t>(out, b.indexOffset.value_or(realIndexOffset));
  Put<uint64_t>(out, b.indexSize.value_or(index.size()));
  Put<uint64_t>(out, b.payloadOffset.value_or(realPayloadOffset));
  Put<uint64_t>(out, b.payloadSize.value_or(b.payload.size()));
  if (b.payloadFirst) {
    out.insert(out.end(), b.payload.begin(), b.payload.end());
    out.insert(out.end(), index.begin(), index.end());
  } else {
    out.insert(out.end(), index.begin(), index.end());
    out.insert(out.end(), b.payload.begin(), b.payload.end());
  }
  out.insert(out.end(), b.fileTail.begin(), b.fileTail.end());
  return out;
}

// Two text entries over a 7-byte payload.
RawBundle Valid() {
  // The damage cases rely on these sizes. Each path has 26 bytes, so an entry takes 2 + 26 + 1 + 8
  // + 8 = 45. After the 48-byte header the index runs to 138 and the payload to 145, the end of
  // the file.
  RawBundle b;
  b.entries = {{"Assets/AssetsPackage/a.txt", 1, 0, 3}, {"Assets/AssetsPackage/b.txt", 1, 3, 4}};
  b.payload = {'a', 'b', 'c', 'd', 'e', 'f', 'g'};
  return b;
}

TEST(BundleFormat, ReadsTheDocumentedLayoutInEitherSectionOrder) {
  for (bool payloadFirst : {false, true}) {
    RawBundle raw = Valid();
    raw.payloadFirst = payloadFirst;
    const auto file = Encode(raw);
    std::string error;
    auto index = BundleFormat::Read(file, error);
    ASSERT_TRUE(index) << error;
    ASSERT_EQ(index->entries.size(), 2u);
    EXPECT_EQ(index->entries[1].path, "Assets/AssetsPackage/b.txt");
    EXPECT_EQ(index->entries[1].offset, 3u);
    EXPECT_EQ(index->entries[1].size, 4u);
    EXPECT_EQ(index->payloadSize, 7u);
  }
}

TEST(BundleFormat, WriterOutputFollowsTheDocumentedLayout) {
  engine::BundleWriter writer;
  writer.Add("Assets/AssetsPackage/b.txt", AssetType::TextAsset, std::string_view("defg"));
  writer.Add("Assets/AssetsPackage/a.txt", AssetType::TextAsset, std::string_view("abc"));
  // The entries were added as b, then a, so equality also requires the writer to sort them by path
  // and lay out the payload in that order.
  EXPECT_EQ(writer.Build(), Encode(Valid()));
}

struct DamageCase {
  const char* what;
  RawBundle bundle;
  const char* reason;  // a fragment of the error line
};

std::vector<DamageCase> DamageCases() {
  std::vector<DamageCase> cases;
  // Each case starts from a fresh valid bundle and changes it in one respect, so the expected
  // reason can be traced to that change.
  auto add = [&](const char* what, const char* reason, auto mutate) {
    RawBundle b = Valid();
    mutate(b);
    cases.push_back({what, std::move(b), reason});
  };
  constexpr uint64_t kMax = ~0ull;
  // The false magic keeps the length of eight bytes, so the other header fields stay in their
  // places.
  add("bad magic", "bad magic", [](RawBundle& b) { b.magic = "PK\3\4ABND"; });
  add("future version", "version 3", [](RawBundle& b) { b.version = 3; });
  add("index inside the header", "index", [](RawBundle& b) { b.indexOffset = 0; });
  add("index past the end", "index", [](RawBundle& b) { b.indexOffset = 4096; });
  // The sum of offset and size wraps round: 2^64 - 9 plus 90 gives 81, which looks like a place
  // inside the file. The bounds check must not rely on a plain addition.
  add("index offset overflowing", "index", [&](RawBundle& b) { b.indexOffset = kMax - 8; });
  add("index size overflowing", "index", [&](RawBundle& b) { b.indexSize = kMax; });
  add("payload size overflowing", "payload", [&](RawBundle& b) { b.payloadSize = kMax; });
  // Wraps as well: 2^64 - 3 plus 7 gives 4.
  add("payload offset overflowing", "payload", [&](RawBundle& b) { b.payloadOffset = kMax - 2; });
  add("payload size too large", "payload", [](RawBundle& b) { b.payloadSize = 8; });
  // Bytes 50 to 57 lie inside the file but also inside the index, which spans 48 to 138.
  add("index and payload overlap", "overlap", [](RawBundle& b) { b.payloadOffset = 50; b.payloadSize = 7; });
  add("bytes after the sections", "does not end", [](RawBundle& b) { b.fileTail = {0}; });
  add("huge entry count", "entry count", [](RawBundle& b) { b.count = 0xFFFFFFFFu; });
  // The smallest possible entry takes 19 bytes, so three could fit into the 90-byte index. The
  // count alone is therefore plausible, and the shortage shows when the third entry is read.
  add("one entry more than the index holds", "cut off", [](RawBundle& b) { b.count = 3; });
  add("index longer than its entries", "after its last entry", [](RawBundle& b) { b.indexTail = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}; });
  // The entry has 4 bytes, so from offset 4 it ends at 8, one past the 7-byte payload.
  add("entry past the payload", "outside the payload", [](RawBundle& b) { b.entries[1].offset = 4; });
  add("entry offset overflowing", "outside the payload", [&](RawBundle& b) { b.entries[1].offset = kMax; b.entries[1].size = 2; });
  add("entry size overflowing", "outside the payload", [&](RawBundle& b) { b.entries[1].size = kMax; });
  add("duplicate path", "duplicate", [](RawBundle& b) { b.entries[1].path = b.entries[0].path; });
  add("empty path", "empty asset path", [](RawBundle& b) { b.entries[0].path.clear(); });
  // C0 AF is an overlong encoding of the slash, which strict UTF-8 forbids; the next case encodes
  // the surrogate U+D800.
  add("path not UTF-8", "UTF-8", [](RawBundle& b) { b.entries[0].path = "Assets/\xC0\xAF.txt"; });
  add("path with a surrogate", "UTF-8", [](RawBundle& b) { b.entries[0].path = "Assets/\xED\xA0\x80.txt"; });
  // The explicit length is needed, as a plain C string would stop at the NUL and leave the valid
  // path "a".
  add("path with a NUL", "control", [](RawBundle& b) { b.entries[0].path = std::string("a\0b", 3); });
  add("path too long", "1025 bytes", [](RawBundle& b) { b.entries[0].path = std::string(1025, 'x'); });
  add("unknown asset type", "unknown asset type", [](RawBundle& b) { b.entries[0].type = 0; });
  return cases;
}

TEST(BundleFormat, DamagedFilesGiveNoBundleAndOneErrorLine) {
  for (const auto& c : DamageCases()) {
    SCOPED_TRACE(c.what);
    tolva::test::LogCapture log;
    EXPECT_FALSE(AssetBundle::LoadFromMemory(Encode(c.bundle), "x.assetbundle"));
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("AssetBundle: cannot load x.assetbundle: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
  }
}

// Each prefix from 0 to 144 bytes must fail with one line, wherever the cut falls: in the header,
// the index or the payload.
TEST(BundleFormat, EveryTruncationIsRefused) {
  const auto file = Encode(Valid());
  for (size_t n = 0; n < file.size(); ++n) {
    SCOPED_TRACE(n);
    tolva::test::LogCapture log;
    std::vector<uint8_t> prefix(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(n));
    EXPECT_FALSE(AssetBundle::LoadFromMemory(std::move(prefix)));
    EXPECT_EQ(log.Errors().size(), 1u);
  }
}

TEST(BundleFormat, AssetPathRules) {
  std::string error;
  EXPECT_TRUE(BundleFormat::CheckAssetPath("Assets/AssetsPackage/UI/登录 界面.png", error));
  // 1024 bytes is the longest path allowed; the damage case with 1025 covers the other side of the
  // limit.
  EXPECT_TRUE(BundleFormat::CheckAssetPath(std::string(1024, 'p'), error));
  EXPECT_FALSE(BundleFormat::CheckAssetPath("Assets/\xF5\x80\x80\x80", error));  // above U+10FFFF
  EXPECT_FALSE(BundleFormat::CheckAssetPath("Assets/\xE4\xB8", error));          // cut-off sequence
  EXPECT_FALSE(BundleFormat::CheckAssetPath("line\nbreak", error));
}

}  // namespace
