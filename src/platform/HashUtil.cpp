/*
 * Computes digests through OpenSSL's EVP interface and renders them as hexadecimal text. Each call
 * opens its own context with Start, feeds it bytes in one or more updates and ends with Finish, so
 * calls share no state. A context that could not be started travels on as an empty pointer and
 * comes out as an empty string.
 */
#include "src/platform/HashUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <openssl/evp.h>

#include <cerrno>
#include <fstream>
#include <memory>
#include <system_error>

#include "src/core/Logger.h"

namespace {

using Context = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// A started digest context, or none when the algorithm is unknown.
Context Start(const char* algorithm) {
  Context ctx(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
  const EVP_MD* md = EVP_get_digestbyname(algorithm);
  // Resetting folds the three possible failures into one sign, an empty pointer, that the callers
  // test.
  if (!ctx || !md || EVP_DigestInit_ex(ctx.get(), md, nullptr) != 1) ctx.reset();
  return ctx;
}

std::string Finish(Context& ctx) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // The algorithm sets size: 20 bytes for SHA1 become 40 digits. The context takes no further
  // updates after this call.
  if (!ctx || EVP_DigestFinal_ex(ctx.get(), digest, &size) != 1) return {};
  return HashUtil::ToHexString(std::span<const uint8_t>(digest, size));
}

std::string Describe(std::string_view step, const std::string& path) {
  // Reads errno, so it must run before another call can overwrite it.
  std::error_code ec(errno, std::generic_category());
  return std::string(step) + " " + path + ": " + ec.message();
}

}  // namespace

std::string HashUtil::GetHashByFilePath(const std::string& path) {
  return DigestOfFile(path, "SHA1", "HashUtil.GetHashByFilePath");
}

std::string HashUtil::Get(std::istream& fs) {
  Context ctx = Start("SHA1");
  char block[65536];
  bool failed = !ctx;
  while (!failed && fs) {
    fs.read(block, sizeof block);
    // The last read is usually short and sets the fail flag, yet gcount still counts its bytes:
    // 70000 bytes arrive as 65536 and then 4464.
    if (fs.gcount() > 0 && EVP_DigestUpdate(ctx.get(), block, static_cast<size_t>(fs.gcount())) != 1) failed = true;
  }
  if (fs.bad()) failed = true;
  // istream has no close, so the concrete type is needed; other streams, such as string streams,
  // stay as they are.
  if (auto* file = dynamic_cast<std::ifstream*>(&fs)) file->close();
  else if (auto* both = dynamic_cast<std::fstream*>(&fs)) both->close();
  return failed ? std::string() : Finish(ctx);
}

std::string HashUtil::Get(std::string_view s) {
  return DigestOf(std::span(reinterpret_cast<const uint8_t*>(s.data()), s.size()), "SHA1");
}

std::string HashUtil::Get(const std::vector<uint8_t>& data) { return DigestOf(data, "SHA1"); }

std::string HashUtil::ToHexString(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (uint8_t b : bytes) {
    // 0x3A splits into 3 and 10 and becomes "3a".
    out.push_back(kDigits[b >> 4]);
    out.push_back(kDigits[b & 0xF]);
  }
  return out;
}

std::string HashUtil::DigestOf(std::span<const uint8_t> data, const char* algorithm) {
  Context ctx = Start(algorithm);
  // Empty data still has a digest, that of zero bytes, so an empty result means failure.
  if (!ctx || EVP_DigestUpdate(ctx.get(), data.data(), data.size()) != 1) return {};
  return Finish(ctx);
}

std::string HashUtil::DigestOfFile(const std::string& path, const char* algorithm, std::string_view op) {
  std::string err;
  Context ctx = Start(algorithm);
  // Non-blocking open so a FIFO in place of a file can't stall the caller.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  // Testing the open descriptor, not the path, ties the check to the very file that is read.
  struct stat st {};
  if (fd < 0) {
    err = Describe("cannot open", path);
  } else if (::fstat(fd, &st) != 0) {
    err = Describe("cannot read", path);
  } else if (!S_ISREG(st.st_mode)) {
    err = "cannot read " + path + ": not a regular file";
  } else if (!ctx) {
    err = std::string("the digest ") + algorithm + " is not available";
  } else {
    char block[65536];
    for (;;) {
      ssize_t n = ::read(fd, block, sizeof block);
      // A signal can interrupt the read before any data arrives; that is no error, so it is tried
      // again.
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) err = Describe("cannot read", path);
      if (n <= 0) break;
      if (EVP_DigestUpdate(ctx.get(), block, static_cast<size_t>(n)) != 1) {
        err = "the digest failed";
        break;
      }
    }
  }
  // Closed after the messages are built, so close can't disturb the errno they report.
  if (fd >= 0) ::close(fd);
  if (err.empty()) return Finish(ctx);
  Logger::LogError(std::string(op) + " failed! path = {0} with err = {1}", path, err);
  return {};
}

// Script description.
#include "engine/reflect/ClassBuilder.h"

TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<HashUtil>("", "HashUtil")
      .Static()
      .StaticMethod("GetHashByFilePath", [](std::string path) { return HashUtil::GetHashByFilePath(path); },
                    {"path"})
      .StaticMethod("Get", [](std::string s) { return HashUtil::Get(std::string_view(s)); }, {"s"});
}
