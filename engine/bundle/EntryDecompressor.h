#pragma once
// EntryDecompressor: decompresses compressed bundle entries (one zstd frame
// each) with one zstd context kept for all of them: making a context costs
// more than decoding a small entry.
//
//   EntryDecompressor d;
//   std::vector<uint8_t> out(entry.size);          // or any buffer of that size
//   if (!d.Decompress(stored, out, error)) ...;    // damaged: `error` says why
//
// The checks are those of BundleFormat::Decompress: exactly one data frame
// filling the stored bytes, stating the size the caller expects, its
// checksum intact, yielding exactly that many bytes.
//
// Threads: one thread at a time per object; give each thread its own.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

struct ZSTD_DCtx_s;

namespace engine {

class EntryDecompressor {
 public:
  EntryDecompressor();
  ~EntryDecompressor();
  EntryDecompressor(const EntryDecompressor&) = delete;
  EntryDecompressor& operator=(const EntryDecompressor&) = delete;

  // Fills `out` (of the entry's decompressed size) from `stored`; false,
  // with `error` set, when the frame is damaged, fails its checksum or
  // yields another size. `out` is then unspecified.
  bool Decompress(std::span<const uint8_t> stored, std::span<uint8_t> out, std::string& error);
  // The same into a new buffer of `size` bytes.
  std::optional<std::vector<uint8_t>> Decompress(std::span<const uint8_t> stored, uint64_t size,
                                                 std::string& error);
  // True if `bytes` start a zstd data frame (not a skippable one, which holds nothing).
  static bool IsDataFrame(std::span<const uint8_t> bytes);

 private:
  ZSTD_DCtx_s* ctx_;
};

}  // namespace engine
