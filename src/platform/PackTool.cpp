/*
 * Scrambles, compresses, Base64-encodes and copies files for a build. The scrambling functions
 * share key_ and step through it alike, one key byte per power-of-two position, so their results
 * agree byte for byte. Packed text runs through Compress and then ToBase64, and unpacking runs the
 * inverse steps in reverse order. The codecs report bad input by throwing, while the folder
 * operations log and return false. Both copy functions hand a name filter to one CopyJob, which
 * does the checks and the recursive walk.
 */
#include "src/platform/PackTool.h"

#define ZLIB_CONST
#include <openssl/evp.h>
#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <system_error>

#include "src/core/Logger.h"
#include "src/platform/GameUtility.h"
#include "tolva/BuildConfig.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kBuildKey = TOLVA_SCRAMBLE_KEY;
// MakeKey reads exactly 12 characters with no bounds check of its own, so the length is settled at
// compile time.
static_assert(kBuildKey.size() == PackTool::kKeyLength, "TOLVA_SCRAMBLE_KEY must be 12 characters long");

// Needs at least 12 characters in `key`; SetKey tests this before calling. It is constexpr so that
// key_ can be initialised at compile time.
constexpr std::array<uint8_t, PackTool::kKeyLength> MakeKey(std::string_view key) {
  std::array<uint8_t, PackTool::kKeyLength> bytes{};
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(key[i]);
  return bytes;
}

// zlib and EVP count in int/uInt; larger inputs go through in slices.
constexpr size_t kSlice = size_t{1} << 30;

// Empty if `path` is a folder that can be listed, else why not.
std::string FolderProblem(const std::string& path) {
  // Creating the iterator opens the folder, so a missing path, a plain file and a lack of
  // permission all show up here, as a code instead of an exception.
  std::error_code ec;
  fs::directory_iterator probe(path, ec);
  if (!ec) return {};
  return "cannot list " + path + ": " + ec.message();
}

// '=' is left out on purpose: FromBase64 counts the padding separately and allows it only at the
// end.
bool IsBase64Char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

using NameFilter = std::function<bool(const std::string& name)>;

// The settings of one copy run. They stay the same through the recursion, so Copy passes only the
// two paths of the current folder.
struct CopyJob {
  std::string_view op;  // names the operation in error lines
  std::string root;     // the source as given, for error lines
  bool overwrite;
  NameFilter wanted;

  // Returns false so that a caller can log and leave in one statement.
  bool Fail(const std::string& err) const {
    Logger::LogError(std::string(op) + " failed! path = {0} with err = {1}", root, err);
    return false;
  }

  // Both paths end with "/".
  bool Copy(const std::string& src, const std::string& dst) const {
    std::error_code ec;
    // Runs for each folder visited, so empty source folders and folders without wanted files are
    // created in the target too.
    if (!fs::is_directory(dst, ec)) {
      fs::create_directories(dst, ec);
      if (ec) return Fail("cannot create the folder " + dst + ": " + ec.message());
    }
    // The listing is complete before the first file is copied.
    std::vector<std::string> files, dirs;
    fs::directory_iterator it(src, ec);
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
      // Kept apart from ec: a failed type query on one entry must not end the loop or pass for a
      // listing error.
      std::error_code typeError;
      std::string name = it->path().filename().string();
      // symlink_status looks at the link itself, so a link to a folder lands in neither list,
      // while is_regular_file follows links and a link to a file is copied as a file.
      if (fs::is_directory(it->symlink_status(typeError))) dirs.push_back(name);
      else if (it->is_regular_file(typeError)) files.push_back(name);
    }
    // A failed increment turns the iterator into the end iterator, so only ec tells a broken
    // listing from a finished one.
    if (ec) return Fail("cannot list " + src + ": " + ec.message());
    // Directory order is unspecified; sorting makes the copy order, and so the first error met,
    // repeatable.
    std::sort(files.begin(), files.end());
    std::sort(dirs.begin(), dirs.end());
    for (const std::string& name : files) {
      if (!wanted(name)) continue;
      const std::string target = dst + name;
      // With symlink_status even a dangling link at the target counts as existing. The first clash
      // ends this folder, and files copied before it stay.
      if (!overwrite && fs::exists(fs::symlink_status(target, ec)))
        return Fail("cannot copy to " + target + ": " + std::make_error_code(std::errc::file_exists).message());
      if (!GameUtility::SafeCopyFile(src + name, target)) return false;
    }
    // A failed file leaves the folder at once, before its sub-folders, but a failed sub-folder
    // only marks the result and its siblings are still copied.
    bool ok = true;
    for (const std::string& name : dirs)
      if (!Copy(src + name + "/", dst + name + "/")) ok = false;
    return ok;
  }

  bool Run(std::string src, std::string dst) const {
    // Folder paths end with a separator so file names can be appended.
    if (!src.ends_with('/')) src += '/';
    if (!dst.ends_with('/')) dst += '/';
    std::error_code ec;
    // A source that is not a folder also counts as nothing to copy.
    if (!fs::is_directory(src, ec)) return true;
    // A target inside the source would grow while it is walked.
    std::error_code e1, e2;
    // weakly_canonical resolves links and ".." in the part of the path that exists, so a target
    // that is yet to be created can be compared as well.
    std::string s = fs::weakly_canonical(src, e1).string(), d = fs::weakly_canonical(dst, e2).string();
    // The closing separator keeps the prefix test on whole names: "/a/bc/" does not start with
    // "/a/b/", though "/a/bc" starts with "/a/b".
    if (!s.ends_with('/')) s += '/';
    if (!d.ends_with('/')) d += '/';
    if (!e1 && !e2 && d.size() > s.size() && d.starts_with(s))
      return Fail("cannot copy into " + dst + ": the target folder is inside the source folder");
    return Copy(src, dst);
  }
};

}  // namespace

// constinit guarantees that the key is in place before any dynamic initialisation runs, so
// start-up order does not matter.
constinit std::array<uint8_t, PackTool::kKeyLength> PackTool::key_ = MakeKey(kBuildKey);

bool PackTool::SetKey(std::string_view key12) {
  if (key12.size() != kKeyLength) {
    // The key itself stays out of the log.
    Logger::LogError("PackTool.SetKey failed! the key must be {0} characters, not {1}", kKeyLength, key12.size());
    return false;
  }
  // Reached only with a full-length key; a refused one leaves the current key in force. Data
  // scrambled earlier still needs the key it was scrambled with.
  key_ = MakeKey(key12);
  return true;
}

std::vector<uint8_t>& PackTool::SimpleEncrypt(std::vector<uint8_t>& bytes) {
  SimpleEncrypt(std::span<uint8_t>(bytes));
  return bytes;
}

void PackTool::SimpleEncrypt(std::span<uint8_t> bytes) {
  const size_t n = bytes.size();
  // Position 0 is never scrambled, so empty and one-byte input stays as it is. From here on
  // position 1 exists, which lets the loop write before it tests.
  if (n < 2) return;
  size_t k = 0;
  // Ten bytes change at positions 1, 2, 4 and 8 with key bytes 0 to 3. Position 4096 is the
  // thirteenth and starts the key again at byte 0.
  for (size_t p = 1;; p *= 2, k = (k + 1) % kKeyLength) {
    bytes[p] ^= key_[k];
    // Comparing with half the last index avoids doubling p past the range of size_t. For n = 10
    // the limit is 4, so 4 goes on to 8 and 8 stops.
    if (p > (n - 1) / 2) break;  // the next position, 2p, would be past the end
  }
}

void PackTool::SimpleEncrypt(std::span<uint8_t> piece, uint64_t offset) {
  const uint64_t end = offset + piece.size();
  size_t k = 0;
  // The walk starts at 1 for later pieces too, because k must count the positions that lie before
  // them. A 4-byte piece at offset 4 skips 1 and 2, then changes its byte 0 with key byte 2.
  for (uint64_t p = 1; p < end; p *= 2, k = (k + 1) % kKeyLength)
    if (p >= offset) piece[static_cast<size_t>(p - offset)] ^= key_[k];
}

std::vector<engine::ByteOverride> PackTool::SimpleEncryptOverrides(std::span<const uint8_t> stored) {
  std::vector<engine::ByteOverride> out;
  size_t k = 0;
  // Must visit the same positions with the same key bytes as SimpleEncrypt. The entries come out
  // in ascending order, and `stored` itself is not touched.
  for (uint64_t p = 1; p < stored.size(); p *= 2, k = (k + 1) % kKeyLength)
    out.push_back({p, static_cast<uint8_t>(stored[static_cast<size_t>(p)] ^ key_[k])});
  return out;
}

// Nothing marks a file as done, so a second run with the same key turns the scrambled files back.
// A folder without matching files returns true, which is why one that can't be listed is caught
// first.
bool PackTool::EncryptAllFiles(const std::string& path) {
  if (std::string err = FolderProblem(path); !err.empty()) {
    Logger::LogError("EncryptAllFiles failed! path = {0} with err = {1}", path, err);
    return false;
  }
  bool ok = true;
  const auto files = GameUtility::GetSpecifyFilesInFolder(path, std::string("*.assetbundle"));
  for (const std::string& file : *files) {
    if (file.find("_uc_") != std::string::npos) continue;
    auto bytes = GameUtility::SafeReadAllBytes(file);
    // A file that can't be read is not written, and the loop goes on so that one failure doesn't
    // hold up the rest.
    if (!bytes || !GameUtility::SafeWriteAllBytes(file, SimpleEncrypt(*bytes))) ok = false;
  }
  return ok;
}

std::vector<uint8_t> PackTool::Compress(std::span<const uint8_t> data) {
  z_stream z{};
  // 15 is zlib's largest window, 32 KiB, and adding 16 asks for a gzip wrapper instead of a zlib
  // one.
  if (deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("cannot start gzip compression");
  // Frees zlib's state on return and on a throw alike; it is declared only after the init
  // succeeded.
  struct End {
    z_stream& z;
    ~End() { deflateEnd(&z); }
  } end{z};
  std::vector<uint8_t> out;
  uint8_t block[16384];
  size_t pos = 0;
  int flush = Z_NO_FLUSH;
  do {
    size_t slice = std::min(data.size() - pos, kSlice);
    z.next_in = data.data() + pos;
    z.avail_in = static_cast<uInt>(slice);
    pos += slice;
    // Z_FINISH goes with the last slice only: 2.5 GiB runs as 1, 1 and 0.5 GiB, and the third
    // finishes. Empty data still makes one pass with Z_FINISH, which gives a valid gzip member
    // with no content.
    flush = pos == data.size() ? Z_FINISH : Z_NO_FLUSH;
    do {
      z.next_out = block;
      z.avail_out = sizeof block;
      // Z_BUF_ERROR is let through: it only means there was nothing left to do, as when the output
      // before ended exactly at the block's edge.
      if (deflate(&z, flush) == Z_STREAM_ERROR) throw std::runtime_error("gzip compression failed");
      // A completely filled block may mean that more output is waiting, so deflate runs again
      // until it leaves room.
      out.insert(out.end(), block, block + (sizeof block - z.avail_out));
    } while (z.avail_out == 0);
  } while (flush != Z_FINISH);
  return out;
}

std::vector<uint8_t> PackTool::Decompress(std::span<const uint8_t> data) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 16) != Z_OK) throw std::runtime_error("cannot start gzip decompression");
  struct End {
    z_stream& z;
    ~End() { inflateEnd(&z); }
  } end{z};
  size_t pos = 0;
  // Hands zlib the next slice once the current one is used up; otherwise, or at the end of the
  // data, it changes nothing.
  auto refill = [&] {
    if (z.avail_in > 0 || pos == data.size()) return;
    size_t slice = std::min(data.size() - pos, kSlice);
    z.next_in = data.data() + pos;
    z.avail_in = static_cast<uInt>(slice);
    pos += slice;
  };
  // Output grows block by block as it is produced, never from sizes the
  // header claims.
  std::vector<uint8_t> out;
  uint8_t block[4096];
  for (;;) {
    refill();
    z.next_out = block;
    z.avail_out = sizeof block;
    int rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), block, block + (sizeof block - z.avail_out));
    switch (rc) {
      case Z_OK:
        continue;
      case Z_STREAM_END:
        // A member can end exactly at a slice's edge, so avail_in being 0 proves the end of the
        // data only after a refill.
        refill();
        if (z.avail_in == 0) return out;
        // Another gzip member follows; anything else fails its header check.
        if (inflateReset(&z) != Z_OK) throw std::runtime_error("gzip decompression failed");
        continue;
      case Z_BUF_ERROR:
        // No progress with all input consumed means the data stops inside a member. Empty input
        // ends here too.
        if (z.avail_in == 0 && pos == data.size()) throw std::runtime_error("unexpected end of gzip data");
        continue;
      case Z_DATA_ERROR:
        throw std::runtime_error(std::string("invalid gzip data: ") + (z.msg ? z.msg : "corrupt stream"));
      case Z_MEM_ERROR:
        throw std::runtime_error("out of memory while decompressing gzip data");
      default:
        throw std::runtime_error("gzip decompression failed");
    }
  }
}

std::string PackTool::ToBase64(std::span<const uint8_t> data) {
  // A multiple of 3, so each full chunk of 3 MiB becomes 4 MiB of text without padding and '=' can
  // appear only at the very end.
  constexpr size_t kIn = 3 * (size_t{1} << 20);
  std::string out;
  out.reserve((data.size() + 2) / 3 * 4);
  // The extra byte holds the terminating zero that EVP_EncodeBlock writes but leaves out of its
  // result.
  std::vector<unsigned char> buf(kIn / 3 * 4 + 1);
  for (size_t pos = 0; pos < data.size(); pos += kIn) {
    size_t n = std::min(kIn, data.size() - pos);
    int written = EVP_EncodeBlock(buf.data(), data.data() + pos, static_cast<int>(n));
    out.append(reinterpret_cast<const char*>(buf.data()), static_cast<size_t>(written));
  }
  return out;
}

std::vector<uint8_t> PackTool::FromBase64(std::string_view text) {
  std::string clean;
  clean.reserve(text.size());
  for (char c : text)
    if (c != ' ' && c != '\t' && c != '\r' && c != '\n') clean.push_back(c);
  if (clean.size() % 4 != 0) throw std::runtime_error("invalid Base64 text: its length is not a multiple of 4");
  size_t pad = 0;
  // The length is a non-zero multiple of 4 here, so the second-last character exists. "TWE=" has
  // pad 1: it decodes to 'M', 'a' and a zero byte, and the last step drops that zero.
  if (!clean.empty() && clean.back() == '=') pad = clean[clean.size() - 2] == '=' ? 2 : 1;
  // '=' anywhere but in the final padding fails this test, so "TW=E" is refused.
  for (size_t i = 0; i + pad < clean.size(); ++i)
    if (!IsBase64Char(clean[i])) throw std::runtime_error("invalid Base64 text: unexpected character");

  // A multiple of 4, so no group of four characters is split between two decoder calls.
  constexpr size_t kIn = 4 * (size_t{1} << 20);
  std::vector<uint8_t> out;
  out.reserve(clean.size() / 4 * 3);
  std::vector<unsigned char> buf(kIn / 4 * 3);
  for (size_t pos = 0; pos < clean.size(); pos += kIn) {
    size_t n = std::min(kIn, clean.size() - pos);
    int got = EVP_DecodeBlock(buf.data(), reinterpret_cast<const unsigned char*>(clean.data() + pos),
                              static_cast<int>(n));
    if (got < 0) throw std::runtime_error("invalid Base64 text");
    out.insert(out.end(), buf.begin(), buf.begin() + got);
  }
  // The decoder counts the padding as zero bytes.
  out.erase(out.end() - static_cast<std::ptrdiff_t>(std::min(pad, out.size())), out.end());
  return out;
}

std::string PackTool::CompressString(std::string_view str) {
  return ToBase64(Compress(std::span(reinterpret_cast<const uint8_t*>(str.data()), str.size())));
}

std::string PackTool::DecompressString(std::string_view str) {
  std::vector<uint8_t> bytes = Decompress(FromBase64(str));
  // Built from the byte range, so zero bytes inside the text survive.
  return std::string(bytes.begin(), bytes.end());
}

// Works in place and leaves no mark: a second run packs the packed text once more. As in
// EncryptAllFiles, a failed file doesn't stop the others.
bool PackTool::CompressAllFiles(const std::string& path) {
  if (std::string err = FolderProblem(path); !err.empty()) {
    Logger::LogError("CompressAllFiles failed! path = {0} with err = {1}", path, err);
    return false;
  }
  bool ok = true;
  const auto files = GameUtility::GetAllFilesInFolder(path);
  for (const std::string& file : *files) {
    auto text = GameUtility::SafeReadAllText(file);
    if (!text || !GameUtility::SafeWriteAllText(file, CompressString(*text))) ok = false;
  }
  return ok;
}

bool PackTool::CopyDirectory(std::string SourcePath, std::string DestinationPath, bool overwriteexisting) {
  // The job copies SourcePath for its error lines, so it must be built before the path is moved
  // into Run.
  CopyJob job{"CopyDirectory", SourcePath, overwriteexisting, [](const std::string&) { return true; }};
  return job.Run(std::move(SourcePath), std::move(DestinationPath));
}

bool PackTool::CopyAssetBundleDirectory(std::string SourcePath, std::string DestinationPath,
                                        bool overwriteexisting, const std::string& channel) {
  // One copy per file even when several rules match it.
  CopyJob job{"CopyAssetBundleDirectory", SourcePath, overwriteexisting, [&channel](const std::string& name) {
                // These are suffix tests, so an empty channel matches every name. The filter
                // refers to `channel` without copying it, which holds because the job ends within
                // this call.
                return name.ends_with(".assetbundle") || name.ends_with(".mp4") || name.ends_with(channel) ||
                       name.ends_with("package_name.bytes") || name.ends_with("assetbundls_size.bytes");
              }};
  return job.Run(std::move(SourcePath), std::move(DestinationPath));
}

// Script description: byte arrays travel as Lua strings.
#include "engine/reflect/ClassBuilder.h"

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<PackTool>("", "PackTool")
      .Static()
      .StaticMethod("SetKey", [](std::string key) { return PackTool::SetKey(key); }, {"key"})
      // Scripts get the scrambled copy back: a Lua string can't be changed in place.
      .StaticMethod("SimpleEncrypt",
                    [](std::vector<uint8_t> bytes) -> std::vector<uint8_t> {
                      // Changes the lambda's own copy, which is then returned.
                      PackTool::SimpleEncrypt(bytes);
                      return bytes;
                    },
                    {Required("bytes")})
      .StaticMethod("EncryptAllFiles", [](std::string path) { return PackTool::EncryptAllFiles(path); }, {"path"})
      .StaticMethod("Compress", [](std::vector<uint8_t> data) { return PackTool::Compress(data); }, {"data"})
      .StaticMethod("Decompress", [](std::vector<uint8_t> data) { return PackTool::Decompress(data); }, {"data"})
      .StaticMethod("ToBase64", [](std::vector<uint8_t> data) { return PackTool::ToBase64(data); }, {"data"})
      .StaticMethod("FromBase64", [](std::string text) { return PackTool::FromBase64(text); }, {"text"})
      .StaticMethod("CompressString", [](std::string s) { return PackTool::CompressString(s); }, {"str"})
      .StaticMethod("DecompressString", [](std::string s) { return PackTool::DecompressString(s); }, {"str"})
      .StaticMethod("CompressAllFiles", [](std::string path) { return PackTool::CompressAllFiles(path); }, {"path"})
      .StaticMethod("CopyDirectory", &PackTool::CopyDirectory,
                    {"SourcePath", "DestinationPath", "overwriteexisting"})
      .StaticMethod("CopyAssetBundleDirectory", &PackTool::CopyAssetBundleDirectory,
                    {"SourcePath", "DestinationPath", "overwriteexisting", "channel"});
}
