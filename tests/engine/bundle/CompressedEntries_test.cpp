// Compressed bundle entries (format version 2), bundles read through byte
// overrides, and the refusal of damaged compressed data.
#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/bundle/AssetBundle.h"
#include "engine/bundle/BundleFormat.h"
#include "engine/bundle/BundleWriter.h"
#include "tests/support/LogCapture.h"

namespace compressed_entries_test {

using engine::AssetBundle;
using engine::AssetType;
using engine::BundleFormat;
using engine::BundleWriter;
using Bytes = std::vector<uint8_t>;

// Script-like text: compresses well, as Lua sources do.
Bytes ScriptText(size_t size, unsigned seed = 1) {
  // The standard fixes this generator's output for a given seed, so the same size and seed give
  // the same text again. A test below relies on that when it generates its expected text a second
  // time.
  std::mt19937 rng(seed);
  static const char* kWords[] = {"local ", "function ", "end\n", "return ", "self.", "if ", "then\n", "value",
                                 " = ", "(", ")", ", ", "count", "name", "\n  ", "-- note\n"};
  std::string out;
  while (out.size() < size) out += kWords[rng() % 16];
  // The last word may overshoot the size, so the surplus is cut off.
  out.resize(size);
  return Bytes(out.begin(), out.end());
}

// Random bytes have no repetition to exploit, which gives an entry that the writer should leave
// uncompressed at each level.
Bytes Noise(size_t size) {
  std::mt19937 rng(7);
  Bytes out(size);
  for (auto& b : out) b = static_cast<uint8_t>(rng());
  return out;
}

// The version follows the eight magic bytes, lowest byte first. The cast keeps the top byte from
// being shifted into the sign bit of an int.
uint32_t VersionOf(const Bytes& file) {
  return file[8] | (file[9] << 8) | (file[10] << 16) | (static_cast<uint32_t>(file[11]) << 24);
}

// A failed load gives the single byte EE, not an empty vector, so it cannot be mistaken for an
// entry that is really empty.
Bytes TextOf(const engine::Ref<AssetBundle>& bundle, const std::string& path) {
  auto text = bundle->LoadAsset<engine::TextAsset>(path);
  return text ? text->bytes() : Bytes{0xEE};
}

// Level 0 stores raw data and higher levels try to compress. Three entries cover the outcomes:
// text that shrinks, noise that does not, and an empty entry.
TEST(CompressedEntries, RoundTripAtEveryLevel) {
  const Bytes script = ScriptText(48 * 1024);
  const Bytes noise = Noise(4096);
  for (int level = 0; level <= BundleWriter::kMaxLevel; ++level) {
    SCOPED_TRACE(level);
    BundleWriter w;
    ASSERT_TRUE(w.Add("Assets/AssetsPackage/Lua/Main.lua.bytes", AssetType::TextAsset, script, level));
    ASSERT_TRUE(w.Add("Assets/AssetsPackage/noise.bytes", AssetType::TextAsset, noise, level));
    ASSERT_TRUE(w.Add("Assets/AssetsPackage/empty.bytes", AssetType::TextAsset, Bytes{}, level));
    EXPECT_EQ(w.IsCompressed("Assets/AssetsPackage/Lua/Main.lua.bytes"), level > 0);
    // Saving less than 5 % is not worth a decompression: noise stays raw.
    EXPECT_FALSE(w.IsCompressed("Assets/AssetsPackage/noise.bytes"));
    EXPECT_FALSE(w.IsCompressed("Assets/AssetsPackage/empty.bytes"));
    const Bytes file = w.Build();
    EXPECT_EQ(file.size(), w.fileSize());
    // The version depends on what was stored, not on the level asked for: one compressed entry is
    // enough to require version 2, and without any the file stays at version 1.
    EXPECT_EQ(VersionOf(file), level > 0 ? 2u : 1u);
    if (level > 0) {
      // Allows half of the script's 48 KiB plus the 4 KiB of raw noise: 24576 + 4096 = 28672
      // bytes, headers and index included.
      EXPECT_LT(file.size(), script.size() / 2 + noise.size());
    }
    auto bundle = AssetBundle::LoadFromMemory(file, "lua.assetbundle");
    ASSERT_TRUE(bundle);
    EXPECT_EQ(TextOf(bundle, "Assets/AssetsPackage/Lua/Main.lua.bytes"), script);
    EXPECT_EQ(TextOf(bundle, "Assets/AssetsPackage/noise.bytes"), noise);
    EXPECT_EQ(TextOf(bundle, "Assets/AssetsPackage/empty.bytes"), Bytes{});
    ASSERT_EQ(bundle->entries().size(), 3u);
    // The entry's size is that of the decompressed data, not of the bytes stored.
    EXPECT_EQ(bundle->entries()[0].size, script.size());  // sorted: Lua/ before empty.bytes
  }
}

TEST(CompressedEntries, UncompressedBundlesKeepTheFirstFormatByteForByte) {
  BundleWriter plain, levelled;
  plain.Add("Assets/AssetsPackage/a.txt", AssetType::TextAsset, std::string_view("abc"));
  levelled.Add("Assets/AssetsPackage/a.txt", AssetType::TextAsset, std::string_view("abc"), 19);  // too small to save
  EXPECT_EQ(plain.Build(), levelled.Build());
  EXPECT_EQ(VersionOf(plain.Build()), 1u);

  tolva::test::LogCapture log;
  BundleWriter w;
  // A level above the maximum is refused with an error line, not lowered to the nearest valid one.
  EXPECT_FALSE(w.Add("Assets/AssetsPackage/a.txt", AssetType::TextAsset, std::string_view("abc"), 23));
  EXPECT_EQ(log.Errors().size(), 1u);
}

// A version-2 file written field by field, every field open to forgery.
struct V2Entry {
  std::string path;
  uint8_t type = 1;
  // Value 1 marks a zstd-compressed entry and 0 a raw one; other bits are unknown to the reader.
  uint8_t flags = 0;
  // The stored size counts bytes in the payload and the size those after decompression. For a raw
  // entry the two must be equal.
  uint64_t offset = 0, storedSize = 0, size = 0;
};

template <typename T>
void PutLE(Bytes& out, T v) {
  for (size_t i = 0; i < sizeof(T); ++i) out.push_back(static_cast<uint8_t>(static_cast<uint64_t>(v) >> (8 * i)));
}

// The header is always truthful here, so any damage lies in the entries or the payload. Compared
// with version 1, an entry gains the flags byte and the stored size, which makes 28 bytes plus the
// path.
Bytes EncodeV2(const std::vector<V2Entry>& entries, const Bytes& payload) {
  Bytes index;
  for (const auto& e : entries) {
    PutLE<uint16_t>(index, static_cast<uint16_t>(e.path.size()));
    index.insert(index.end(), e.path.begin(), e.path.end());
    PutLE<uint8_t>(index, e.type);
    PutLE<uint8_t>(index, e.flags);
    PutLE<uint64_t>(index, e.offset);
    PutLE<uint64_t>(index, e.storedSize);
    PutLE<uint64_t>(index, e.size);
  }
  Bytes out = {'T', 'O', 'L', 'V', 'A', 'B', 'N', 'D'};
  PutLE<uint32_t>(out, 2);
  PutLE<uint32_t>(out, static_cast<uint32_t>(entries.size()));
  PutLE<uint64_t>(out, BundleFormat::kHeaderSize);
  PutLE<uint64_t>(out, index.size());
  PutLE<uint64_t>(out, BundleFormat::kHeaderSize + index.size());
  PutLE<uint64_t>(out, payload.size());
  out.insert(out.end(), index.begin(), index.end());
  out.insert(out.end(), payload.begin(), payload.end());
  return out;
}

const char* kPath = "Assets/AssetsPackage/Lua/Main.lua.bytes";

// Lines full of unrelated numbers, where zstd's optimal parse (levels 16 and
// up) comes out far larger than a lazy one.
Bytes NumberedLines(size_t size, size_t seed) {
  std::string text;
  for (size_t line = 0; text.size() < size; ++line)
    text += "local v" + std::to_string((line * 2654435761u + seed) % 100000) + " = self:Call" +
            std::to_string(line % 97) + "(" + std::to_string(line * seed % 1000) + ")  -- step\n";
  text.resize(size);
  return Bytes(text.begin(), text.end());
}

// Stores the same text at several levels and compares file sizes. As path and entry count are the
// same, a difference in size comes from the compressed data.
TEST(CompressedEntries, AHighLevelNeverStoresMoreThanAMiddleOne) {
  const Bytes text = NumberedLines(256 * 1024, 30);
  auto sizeAt = [&](int level) {
    BundleWriter w;
    w.Add(kPath, AssetType::TextAsset, text, level);
    const Bytes file = w.Build();
    auto bundle = AssetBundle::LoadFromMemory(file);
    // Each file is also read back, so a small size cannot be the result of lost data.
    EXPECT_TRUE(bundle && TextOf(bundle, kPath) == text) << level;
    return file.size();
  };
  const size_t lazy = sizeAt(BundleWriter::kLazyLevel);
  for (int level : {16, 19, 22}) EXPECT_LE(sizeAt(level), lazy) << level;
}

// These faults show in the index or at the start of the zstd frame, so they must be found on
// loading, before anything is decompressed, and no bundle may result.
TEST(CompressedEntries, DamagedIndexOrFrameHeaderGivesNoBundleAndOneLine) {
  const Bytes script = ScriptText(20 * 1024);
  const Bytes frame = BundleFormat::Compress(script, 3);
  ASSERT_FALSE(frame.empty());
  const V2Entry good{kPath, 1, 1, 0, frame.size(), script.size()};
  {
    // The undamaged file must load first. Otherwise a mistake in EncodeV2 could make the cases
    // below fail for the wrong reason.
    auto bundle = AssetBundle::LoadFromMemory(EncodeV2({good}, frame));
    ASSERT_TRUE(bundle);  // the hand-made layout is the reader's
    EXPECT_EQ(TextOf(bundle, kPath), script);
  }
  struct Case {
    const char* what;
    V2Entry entry;
    Bytes payload;
    const char* reason;
  };
  Bytes notZstd = frame;
  // Breaks the first byte of the frame's magic number while its length stays the same, so the
  // index still agrees with the payload.
  notZstd[0] ^= 0xFF;
  // Each entry differs from the good one in as little as it can. Flag 3 adds an unknown bit to the
  // known one, the size limit is passed by one byte, and in the last case offset 1 makes the range
  // end one byte after the payload.
  const std::vector<Case> cases = {
      {"unknown flag", {kPath, 1, 3, 0, frame.size(), script.size()}, frame, "unknown flags"},
      {"raw entry with two sizes", {kPath, 1, 0, 0, frame.size(), script.size()}, frame, "raw data"},
      {"size above the limit", {kPath, 1, 1, 0, frame.size(), BundleFormat::kMaxEntrySize + 1}, frame, "at most"},
      {"size other than the frame's", {kPath, 1, 1, 0, frame.size(), script.size() + 1}, frame, "index says"},
      {"not a zstd frame", {kPath, 1, 1, 0, frame.size(), script.size()}, notZstd, "not a zstd frame"},
      {"empty compressed entry", {kPath, 1, 1, 0, 0, 0}, frame, "not a zstd frame"},
      {"stored range past the payload", {kPath, 1, 1, 1, frame.size(), script.size()}, frame, "outside the payload"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tolva::test::LogCapture log;
    EXPECT_FALSE(AssetBundle::LoadFromMemory(EncodeV2({c.entry}, c.payload), "x.assetbundle"));
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(c.reason), std::string::npos) << errors[0];
  }
}

// Here the frame header and the index agree, so the bundle loads and the fault appears when the
// entry is decompressed. It must cost that one asset and not its neighbours.
TEST(CompressedEntries, DamagedCompressedDataGivesAnEmptyAssetAndOneLine) {
  const Bytes script = ScriptText(20 * 1024);
  const Bytes frame = BundleFormat::Compress(script, 3);
  const Bytes other = ScriptText(300, 9);
  struct Case {
    const char* what;
    Bytes stored;
  };
  Bytes flipped = frame;
  flipped[frame.size() / 2] ^= 0x40;
  Bytes badChecksum = frame;
  // The frame ends with a checksum of its content, so changing the last byte leaves the compressed
  // data intact and tests the checksum alone.
  badChecksum.back() ^= 1;
  Bytes trailing = frame;
  // The stored size will include this byte, so the range is valid but the frame ends before it.
  // Data left over after the frame has to be refused, not ignored.
  trailing.push_back(0);
  Bytes twoFrames = frame;
  const Bytes second = BundleFormat::Compress(other, 3);
  // Zstd permits frames to follow one another, so a decoder may go on into the second. The entry
  // promises the content of the first one alone.
  twoFrames.insert(twoFrames.end(), second.begin(), second.end());
  const std::vector<Case> cases = {{"a byte flipped inside", flipped},
                                   {"checksum off", badChecksum},
                                   {"cut short", Bytes(frame.begin(), frame.end() - 9)},
                                   {"a byte after the frame", trailing},
                                   {"a second frame after it", twoFrames}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A raw neighbour shows the rest of the bundle stays readable.
    Bytes payload = c.stored;
    payload.insert(payload.end(), other.begin(), other.end());
    // The stored size is taken from the damaged bytes, so the index itself stays consistent and
    // cannot be the reason for the failure.
    const V2Entry damaged{kPath, 1, 1, 0, c.stored.size(), script.size()};
    const V2Entry raw{"Assets/AssetsPackage/other.txt", 1, 0, c.stored.size(), other.size(), other.size()};
    tolva::test::LogCapture log;
    auto bundle = AssetBundle::LoadFromMemory(EncodeV2({damaged, raw}, payload), "x.assetbundle");
    ASSERT_TRUE(bundle);  // the frame header is sound: found only when decompressed
    // This load accounts for the single error line expected below; reading the raw neighbour must
    // add none.
    EXPECT_FALSE(bundle->LoadAsset(kPath));
    EXPECT_EQ(TextOf(bundle, "Assets/AssetsPackage/other.txt"), other);
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("cannot decode " + std::string(kPath)), std::string::npos) << errors[0];
  }
}

// The bytes of a file with every power-of-two position changed, and the
// overrides that restore the file from them.
struct Disguised {
  std::shared_ptr<Bytes> stored;
  std::vector<engine::ByteOverride> overrides;
};

Disguised Disguise(const Bytes& file) {
  Disguised d{std::make_shared<Bytes>(file), {}};
  // Starts at 1, as doubling 0 would never advance. Positions 1, 2, 4, 8 and so on give rising
  // overrides, and the first three already fall inside the magic.
  for (uint64_t p = 1; p < file.size(); p *= 2) {
    (*d.stored)[p] ^= 0x5A;
    // The override holds the original byte from the untouched file, not the changed one in the
    // stored copy.
    d.overrides.push_back({p, file[p]});
  }
  return d;
}

TEST(CompressedEntries, ABufferIsReadThroughItsOverridesWithoutACopy) {
  // Entries large enough that power-of-two positions fall inside raw and
  // compressed data, the index and the header.
  BundleWriter w;
  const Bytes script = ScriptText(300 * 1024);
  const Bytes noise = Noise(70 * 1024);
  w.Add("Assets/AssetsPackage/a.lua.bytes", AssetType::TextAsset, script, 3);
  w.Add("Assets/AssetsPackage/b.bytes", AssetType::TextAsset, noise, 3);
  w.Add("Assets/AssetsPackage/c.lua.bytes", AssetType::TextAsset, ScriptText(90 * 1024, 4), 3);
  const Bytes file = w.Build();
  Disguised d = Disguise(file);
  // A separate copy, to prove at the end that reading did not patch the shared buffer in place.
  const Bytes storedBefore = *d.stored;
  {
    // The first argument shares ownership of the memory and the second says which bytes to read.
    // The bundle keeps the owner, so the bytes stay valid for as long as it needs them.
    auto bundle = AssetBundle::LoadFromBuffer(d.stored, *d.stored, d.overrides, "a.assetbundle");
    ASSERT_TRUE(bundle);
    // One count is the test's own pointer and one the bundle's.
    EXPECT_EQ(d.stored.use_count(), 2);  // held, not copied
    EXPECT_EQ(TextOf(bundle, "Assets/AssetsPackage/a.lua.bytes"), script);
    EXPECT_EQ(TextOf(bundle, "Assets/AssetsPackage/b.bytes"), noise);
    EXPECT_EQ(TextOf(bundle, "Assets/AssetsPackage/c.lua.bytes"), ScriptText(90 * 1024, 4));
    // Unloading releases the buffer even when loaded assets are kept, since those own their bytes.
    // The handle is still in scope, so the count drops because of Unload and not because the
    // handle went away.
    bundle->Unload(false);
    EXPECT_EQ(d.stored.use_count(), 1);  // an unloaded bundle lets go of the buffer
  }
  EXPECT_EQ(*d.stored, storedBefore);  // the buffer is never written

  // Without its overrides the same buffer is a damaged file.
  tolva::test::LogCapture log;
  EXPECT_FALSE(AssetBundle::LoadFromBuffer(d.stored, *d.stored, {}, "a.assetbundle"));
  // Overrides given in falling order, position 5 before 2, do not yield a bundle either; each of
  // the two calls logs one line.
  EXPECT_FALSE(AssetBundle::LoadFromBuffer(d.stored, *d.stored, {{5, 0}, {2, 0}}, "a.assetbundle"));
  EXPECT_EQ(log.Errors().size(), 2u);
}

}  // namespace
