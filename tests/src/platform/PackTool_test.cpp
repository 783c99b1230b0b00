/*
 * Tests the key scrambler, gzip and Base64 packing, and the folder operations built on them.
 * Scrambling XORs key characters into the bytes whose index is a power of two, so a second pass
 * restores the data. Packed text is gzip data written as Base64, and unpacking raises a
 * runtime_error on bad input, while the folder functions return false and log one line. The key is
 * shared by the whole process, so tests that compare exact scrambled bytes first set the test key.
 */
#include "src/platform/PackTool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>

#include "src/lua/binding/LuaEnv.h"
#include "tests/support/LogCapture.h"

namespace fs = std::filesystem;
using tolva::test::LogCapture;
using Bytes = std::vector<uint8_t>;

namespace {

// Twelve characters, the only length SetKey accepts; all differ, so using the wrong key position
// shows up as a wrong byte.
constexpr std::string_view kTestKey = "abcdefghijkl";

Bytes B(std::string_view s) { return Bytes(s.begin(), s.end()); }

// mt19937 yields the same sequence for a seed everywhere, so a failure can be repeated with the
// same bytes.
Bytes RandomBytes(size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  Bytes out(n);
  for (auto& b : out) b = static_cast<uint8_t>(gen());
  return out;
}

// The message of the error `f` throws; fails the test if it doesn't.
template <typename F>
std::string ThrownMessage(F f) {
  try {
    f();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  ADD_FAILURE() << "no error was raised";
  return {};
}

// Must run before any test replaces the key (each test also runs in its own
// process under ctest).
TEST(PackToolScramblerTest, BuildKeyTouchesOnlyPowerOfTwoPositions) {
  Bytes data(9, 0);
  // XOR with zero leaves the key byte itself, so a nonzero result marks exactly the touched
  // positions.
  PackTool::SimpleEncrypt(data);
  for (size_t i = 0; i < data.size(); ++i) {
    bool touched = i == 1 || i == 2 || i == 4 || i == 8;
    EXPECT_EQ(data[i] != 0, touched) << i;  // key bytes of a C string are never zero
  }
}

TEST(PackToolScramblerTest, Vectors) {
  ASSERT_TRUE(PackTool::SetKey(kTestKey));
  // Index 1 takes key[0], index 2 key[1] and index 4 key[2]. For five zero bytes that gives 0,
  // 'a', 'b', 0, 'c'. Index 0 isn't touched, so empty and one-byte arrays come back unchanged, as
  // do the 9s at 0, 3 and 5 in the last case.
  const std::pair<Bytes, Bytes> cases[] = {
      {{}, {}},
      {{7}, {7}},
      {{0, 0}, {0, 'a'}},
      {{0, 0, 0}, {0, 'a', 'b'}},
      {{0, 0, 0, 0, 0}, {0, 'a', 'b', 0, 'c'}},
      {{9, 0, 0, 9, 0, 9}, {9, 'a', 'b', 9, 'c', 9}},
  };
  for (const auto& [in, out] : cases) {
    Bytes data = in;
    EXPECT_EQ(&PackTool::SimpleEncrypt(data), &data);  // in place
    EXPECT_EQ(data, out);
    PackTool::SimpleEncrypt(data);
    EXPECT_EQ(data, in);
  }
}

TEST(PackToolScramblerTest, LargeArrayCyclesTheKeyOverPowersOfTwo) {
  ASSERT_TRUE(PackTool::SetKey(kTestKey));
  const Bytes original = RandomBytes(1 << 20, 1);
  Bytes data = original;
  PackTool::SimpleEncrypt(std::span<uint8_t>(data));
  size_t changed = 0;
  for (size_t i = 0; i < data.size(); ++i) {
    if (data[i] == original[i]) continue;
    ++changed;
    // Stops at the first wrong position instead of reporting up to a million of them. For a power
    // of two, i & (i - 1) clears the single set bit and leaves 0.
    ASSERT_EQ(i & (i - 1), 0u) << "changed a position that is not a power of two: " << i;
    // The exponent selects the key character, wrapping after 12: index 2048 is bit 11 and uses
    // 'l', index 4096 is bit 12 and uses 'a' again.
    size_t bit = static_cast<size_t>(__builtin_ctzll(i));
    EXPECT_EQ(data[i] ^ original[i], kTestKey[bit % 12]) << i;
  }
  // Indexes 2^0 to 2^19 lie inside 2^20 bytes, which makes 20. The count is exact because XOR with
  // a nonzero key character always changes the byte.
  EXPECT_EQ(changed, 20u);
  PackTool::SimpleEncrypt(data);
  EXPECT_EQ(data, original);
}

TEST(PackToolScramblerTest, ScramblingPieceByPieceEqualsScramblingTheWhole) {
  ASSERT_TRUE(PackTool::SetKey(kTestKey));
  // The three extra bytes put index 2^18 inside the data and leave a short last piece for sizes 3,
  // 1000 and 65536.
  const Bytes original = RandomBytes((1 << 18) + 3, 2);
  Bytes whole = original;
  PackTool::SimpleEncrypt(std::span<uint8_t>(whole));
  for (size_t piece : {size_t{1}, size_t{3}, size_t{1000}, size_t{65536}, original.size()}) {
    Bytes pieces = original;
    // The last argument is the piece's position in the whole, which decides the bytes to change.
    // With pieces of 65536 the last one starts at 262144, a power of two; without the offset its
    // first byte would count as index 0 and be left alone.
    for (size_t at = 0; at < pieces.size(); at += piece)
      PackTool::SimpleEncrypt(std::span<uint8_t>(pieces).subspan(at, std::min(piece, pieces.size() - at)), at);
    EXPECT_EQ(pieces, whole) << piece;
  }
}

TEST(PackToolScramblerTest, SetKeyRejectsWrongLengthsWithoutLoggingTheKey) {
  ASSERT_TRUE(PackTool::SetKey(kTestKey));
  LogCapture log;
  EXPECT_FALSE(PackTool::SetKey("secret"));
  EXPECT_FALSE(PackTool::SetKey(""));
  EXPECT_FALSE(PackTool::SetKey("thirteen-char"));
  // The messages give only the length, so a rejected key never reaches the log.
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                              "PackTool.SetKey failed! the key must be 12 characters, not 6",
                              "PackTool.SetKey failed! the key must be 12 characters, not 0",
                              "PackTool.SetKey failed! the key must be 12 characters, not 13",
                          }));
  // A rejected key must leave the current one in force; otherwise data scrambled earlier could no
  // longer be restored.
  Bytes data = {0, 0};
  PackTool::SimpleEncrypt(data);
  EXPECT_EQ(data, (Bytes{0, 'a'}));  // the old key is still in use
}

TEST(PackToolScramblerTest, ScriptsScrambleAStringAndGetTheScrambledCopy) {
  ASSERT_TRUE(PackTool::SetKey(kTestKey));
  LuaEnv env;
  // The doubled backslashes leave the \0 escapes for Lua to read, so plain is five zero bytes.
  LuaCallResult r = env.DoString(
      "local plain = '\\0\\0\\0\\0\\0'\n"
      "local scrambled = PackTool.SimpleEncrypt(plain)\n"
      "return scrambled, PackTool.SimpleEncrypt(scrambled) == plain, plain == '\\0\\0\\0\\0\\0'",
      "scramble.lua");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_EQ(r.values.size(), 3u);
  // The explicit length is needed because the plain constructor would stop at the leading zero
  // byte.
  EXPECT_EQ(r.values[0].AsString(), std::string("\0ab\0c", 5));
  EXPECT_TRUE(r.values[1].AsBool());  // twice restores
  EXPECT_TRUE(r.values[2].AsBool());  // the script's own string is untouched
}

TEST(PackToolPackedTextTest, RoundTrips) {
  std::string large;
  std::mt19937 gen(7);
  for (int i = 0; i < 300000; ++i) large += static_cast<char>('a' + gen() % 26);
  // The explicit length 10 keeps the text after the embedded zero, so this case proves that
  // packing doesn't treat its input as a C string.
  const std::string texts[] = {"", "hello", "资源更新：第一行\n第二行", std::string("nul\0inside", 10), large};
  for (const std::string& text : texts) {
    std::string packed = PackTool::CompressString(text);
    // Packed text is one line, with no breaks inserted even for the 300000-character case.
    EXPECT_EQ(packed.find_first_of("\r\n"), std::string::npos);
    EXPECT_EQ(PackTool::DecompressString(packed), text);
    Bytes gzip = PackTool::FromBase64(packed);
    ASSERT_GE(gzip.size(), 2u);
    // 1F 8B opens every gzip member. Even the empty text packs to a complete member, never to an
    // empty string.
    EXPECT_EQ(gzip[0], 0x1F);
    EXPECT_EQ(gzip[1], 0x8B);
  }
  const Bytes binary = RandomBytes(100000, 3);
  EXPECT_EQ(PackTool::Decompress(PackTool::Compress(binary)), binary);
}

TEST(PackToolPackedTextTest, ReadsStandardGzip) {
  // Written by another gzip implementation.
  EXPECT_EQ(PackTool::DecompressString("H4sIAAAAAAAC/8tIzcnJBwCGphA2BQAAAA=="), "hello");
  EXPECT_EQ(PackTool::DecompressString("H4sIAAAAAAAC/3uyY+2zae3Ptna/WD8VAAB5s0gMAAAA"), "中文测试");
  // Concatenated members are one text.
  Bytes two = PackTool::Compress(B("ab"));
  Bytes cd = PackTool::Compress(B("cd"));
  // The gzip format allows members back to back, so the reader must go on after the first trailer
  // instead of stopping at "ab".
  two.insert(two.end(), cd.begin(), cd.end());
  EXPECT_EQ(PackTool::Decompress(two), B("abcd"));
}

TEST(PackToolPackedTextTest, Base64) {
  // Lengths 1, 2 and 3 cover both paddings and none: one byte ends in "==", two bytes in "=",
  // three bytes need no padding.
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, coded] : cases) {
    EXPECT_EQ(PackTool::ToBase64(B(plain)), coded);
    EXPECT_EQ(PackTool::FromBase64(coded), B(plain));
  }
  // Line breaks and blanks are skipped before the length rule applies: 11 characters here, of
  // which 8 count.
  EXPECT_EQ(PackTool::FromBase64("Zm9v\r\nYmFy "), B("foobar"));
}

TEST(PackToolPackedTextTest, InvalidPackedTextRaises) {
  const std::string gzip = PackTool::ToBase64(PackTool::Compress(B("some text to pack, long enough to cut")));
  Bytes raw = PackTool::FromBase64(gzip);
  ASSERT_GE(raw.size(), 18u) << "a gzip member has a 10-byte header and an 8-byte trailer";
  // Half of the member loses at least the trailer, so the data runs out before the end is
  // confirmed.
  Bytes truncated(raw.begin(), raw.begin() + static_cast<long>(raw.size() / 2));
  Bytes badCheck = raw;
  // The trailer holds four CRC bytes, then four length bytes, so size - 6 is the third CRC byte.
  // The text itself still inflates, and only the check fails.
  badCheck.at(badCheck.size() - 6) ^= 0xFF;  // inside the CRC-32 of the trailer
  Bytes trailing = raw;
  // Whatever follows a member is read as the start of another. One byte is too short for a header,
  // so the result is "unexpected end"; the four bytes of "junk" below are enough to be refused as
  // an incorrect header.
  trailing.push_back('x');
  Bytes garbage = raw;
  garbage.insert(garbage.end(), {'j', 'u', 'n', 'k'});
  const Bytes zlib = {0x78, 0x9C, 0x4B, 0x04, 0x00, 0x00, 0x62, 0x00, 0x62};  // "a" in zlib format

  // "not base64!" fails on its length before its '!' is looked at. In "ab=c" padding stands before
  // a data character. The empty text is valid Base64 for zero bytes, but zero bytes are no gzip
  // member, so it raises too.
  const std::pair<std::string, std::string> cases[] = {
      {"not base64!", "invalid Base64 text: its length is not a multiple of 4"},
      {"ab=c", "invalid Base64 text: unexpected character"},
      {"a*bc", "invalid Base64 text: unexpected character"},
      {PackTool::ToBase64(B("plain text, not gzip")), "invalid gzip data: incorrect header check"},
      {PackTool::ToBase64(truncated), "unexpected end of gzip data"},
      {PackTool::ToBase64(badCheck), "invalid gzip data: incorrect data check"},
      {PackTool::ToBase64(trailing), "unexpected end of gzip data"},
      {PackTool::ToBase64(garbage), "invalid gzip data: incorrect header check"},
      {PackTool::ToBase64(zlib), "invalid gzip data: incorrect header check"},
      {"", "unexpected end of gzip data"},
  };
  for (const auto& [text, message] : cases)
    EXPECT_EQ(ThrownMessage([&] { PackTool::DecompressString(text); }), message) << text;
}

class PackToolFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the unique suffix into its argument, so this must be a writable array and not
    // a pointer to a literal.
    char tmpl[] = "/tmp/tolva-packtool-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    // The expected file contents depend on the key, which an earlier test in the same process may
    // have changed.
    ASSERT_TRUE(PackTool::SetKey(kTestKey));
  }
  void TearDown() override {
    std::error_code ec;
    // With the error code, a failed cleanup doesn't throw out of TearDown.
    fs::remove_all(root_, ec);
  }
  std::string P(const std::string& rel) const { return (fs::path(root_) / rel).string(); }
  void Put(const std::string& rel, const std::string& content) const {
    fs::create_directories(fs::path(P(rel)).parent_path());
    // The temporary stream closes at the end of the statement, so the next call sees the whole
    // file.
    std::ofstream(P(rel), std::ios::binary) << content;
  }
  std::string Slurp(const std::string& rel) const {
    std::ifstream in(P(rel), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // Files below `rel`, relative to it.
  std::vector<std::string> Tree(const std::string& rel) const {
    std::vector<std::string> out;
    for (auto& e : fs::recursive_directory_iterator(P(rel)))
      if (e.is_regular_file()) out.push_back(fs::relative(e.path(), P(rel)).string());
    // Directory iteration has no defined order, so the list is sorted to be comparable.
    std::sort(out.begin(), out.end());
    return out;
  }
  std::string root_;
};

TEST_F(PackToolFilesTest, EncryptAllFilesScramblesOnlyPlainBundles) {
  const std::string content = "0123456789abcdef";
  // Only names ending in .assetbundle are scrambled, and "_uc_" exempts a file whether it stands
  // in the folder name or in the file name. The .meta file shows that the extension must come
  // last.
  for (const char* f : {"b/a.assetbundle", "b/sub/b.assetbundle", "b/x_uc_/c.assetbundle", "b/d_uc_.assetbundle",
                        "b/e.txt", "b/f.assetbundle.meta"})
    Put(f, content);
  Bytes scrambled = B(content);
  PackTool::SimpleEncrypt(scrambled);
  const std::string expected(scrambled.begin(), scrambled.end());

  EXPECT_TRUE(PackTool::EncryptAllFiles(P("b")));
  EXPECT_EQ(Slurp("b/a.assetbundle"), expected);
  EXPECT_EQ(Slurp("b/sub/b.assetbundle"), expected);
  for (const char* f : {"b/x_uc_/c.assetbundle", "b/d_uc_.assetbundle", "b/e.txt", "b/f.assetbundle.meta"})
    EXPECT_EQ(Slurp(f), content) << f;
  // Files carry no mark of being scrambled, so a second run turns them back into plain ones.
  // Running the step twice on one folder therefore undoes it.
  EXPECT_TRUE(PackTool::EncryptAllFiles(P("b")));
  EXPECT_EQ(Slurp("b/a.assetbundle"), content);

  LogCapture log;
  EXPECT_FALSE(PackTool::EncryptAllFiles(P("missing")));
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"EncryptAllFiles failed! path = " + P("missing") +
                                                   " with err = cannot list " + P("missing") +
                                                   ": No such file or directory"});
}

TEST_F(PackToolFilesTest, CompressAllFilesPacksEveryFile) {
  Put("t/a.txt", "hello");
  // The file starts with a UTF-8 byte order mark, which is dropped before packing: the unpacked
  // text below begins at "--".
  Put("t/sub/b.lua", "\xEF\xBB\xBF-- 中文");
  EXPECT_TRUE(PackTool::CompressAllFiles(P("t")));
  EXPECT_EQ(PackTool::DecompressString(Slurp("t/a.txt")), "hello");
  EXPECT_EQ(PackTool::DecompressString(Slurp("t/sub/b.lua")), "-- 中文");

  LogCapture log;
  // A plain file instead of a folder can't be listed, so nothing is packed and the call returns
  // false.
  Put("file", "x");
  EXPECT_FALSE(PackTool::CompressAllFiles(P("file")));
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"CompressAllFiles failed! path = " + P("file") +
                                                   " with err = cannot list " + P("file") + ": Not a directory"});
}

TEST_F(PackToolFilesTest, CopyDirectory) {
  Put("src/a.txt", "a");
  Put("src/sub/deep/b.bin", "b");
  LogCapture log;
  EXPECT_TRUE(PackTool::CopyDirectory(P("src"), P("dst"), false));
  EXPECT_EQ(Tree("dst"), (std::vector<std::string>{"a.txt", "sub/deep/b.bin"}));
  EXPECT_EQ(Slurp("dst/sub/deep/b.bin"), "b");

  Put("src/a.txt", "changed");
  // Trailing slashes on either path change nothing, and with overwrite on, the existing a.txt is
  // replaced.
  EXPECT_TRUE(PackTool::CopyDirectory(P("src") + "/", P("dst") + "/", true));
  EXPECT_EQ(Slurp("dst/a.txt"), "changed");

  // Unlike the encrypt and compress functions, copying treats a missing source as nothing to do:
  // it returns true, logs nothing and creates no target.
  EXPECT_TRUE(PackTool::CopyDirectory(P("missing"), P("nowhere"), true));
  EXPECT_FALSE(fs::exists(P("nowhere")));
  EXPECT_TRUE(log.Errors().empty());

  Put("dst/a.txt", "keep me");
  // Without overwrite an existing target file is an error and keeps its content.
  EXPECT_FALSE(PackTool::CopyDirectory(P("src"), P("dst"), false));
  EXPECT_EQ(Slurp("dst/a.txt"), "keep me");
  // A target inside the source is refused before any folder is made, since the copy could
  // otherwise meet its own output. Overwrite doesn't lift this rule.
  EXPECT_FALSE(PackTool::CopyDirectory(P("src"), P("src/sub/inside"), true));
  EXPECT_FALSE(fs::exists(P("src/sub/inside")));
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                              "CopyDirectory failed! path = " + P("src") + " with err = cannot copy to " +
                                  P("dst") + "/a.txt: File exists",
                              "CopyDirectory failed! path = " + P("src") + " with err = cannot copy into " +
                                  P("src/sub/inside") + "/: the target folder is inside the source folder",
                          }));
}

TEST_F(PackToolFilesTest, CopyAssetBundleDirectoryCopiesBuildFilesOnce) {
  // Each file holds its own relative path as content. The set has files that are copied in both
  // runs, files that never are (notes.txt, x.lua) and list.Test, which depends on the last
  // argument.
  for (const char* f : {"ab/a.assetbundle", "ab/intro.mp4", "ab/notes.txt", "ab/package_name.bytes",
                        "ab/assetbundls_size.bytes", "ab/list.Test", "ab/sub/b.assetbundle", "ab/sub/x.lua",
                        "ab/sub/c.Test.assetbundle"})
    Put(f, f);
  // "c.Test.assetbundle" matches two rules; without overwrite a second copy would fail.
  EXPECT_TRUE(PackTool::CopyAssetBundleDirectory(P("ab"), P("out"), false, ".assetbundle"));
  EXPECT_EQ(Tree("out"), (std::vector<std::string>{"a.assetbundle", "assetbundls_size.bytes", "intro.mp4",
                                                   "package_name.bytes", "sub/b.assetbundle",
                                                   "sub/c.Test.assetbundle"}));
  // "Test" adds list.Test to the same set, and bundles are still copied without being named. A new
  // target folder is needed because overwrite is off.
  EXPECT_TRUE(PackTool::CopyAssetBundleDirectory(P("ab"), P("out2"), false, "Test"));
  EXPECT_EQ(Tree("out2"), (std::vector<std::string>{"a.assetbundle", "assetbundls_size.bytes", "intro.mp4",
                                                    "list.Test", "package_name.bytes", "sub/b.assetbundle",
                                                    "sub/c.Test.assetbundle"}));
}

}  // namespace
