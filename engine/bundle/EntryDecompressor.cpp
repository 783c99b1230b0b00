/*
 * Unpacks one stored entry at a time into a buffer whose size the caller already knows. The
 * frame's extent, kind and stated content size are checked first, so most mismatches are reported
 * before any decoding; the decoder then finds damage inside the data. The overload returning a
 * vector only adds a size cap and the allocation.
 */
#include "engine/bundle/EntryDecompressor.h"

#include <zstd.h>

#include "engine/bundle/BundleFormat.h"
#include "engine/core/Format.h"

namespace engine {

// The top byte is widened to unsigned before the shift, since 0x80 or more would otherwise run
// into an int's sign bit.
bool EntryDecompressor::IsDataFrame(std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) return false;
  const uint32_t magic = bytes[0] | (bytes[1] << 8) | (bytes[2] << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
  return magic == ZSTD_MAGICNUMBER;
}

EntryDecompressor::EntryDecompressor() : ctx_(ZSTD_createDCtx()) {}

EntryDecompressor::~EntryDecompressor() { ZSTD_freeDCtx(ctx_); }

bool EntryDecompressor::Decompress(std::span<const uint8_t> stored, std::span<uint8_t> out, std::string& error) {
  // Exactly one frame, filling the stored bytes: nothing before or after it
  // (a skippable frame included) goes unnoticed.
  const size_t frame = ZSTD_findFrameCompressedSize(stored.data(), stored.size());
  if (ZSTD_isError(frame) || frame != stored.size() || !IsDataFrame(stored)) {
    error = ZSTD_isError(frame) ? Format("damaged zstd frame ({0})", ZSTD_getErrorName(frame))
            : !IsDataFrame(stored) ? std::string("not a zstd data frame")
                                       : Format("zstd frame of {0} bytes in {1} stored bytes", frame, stored.size());
    return false;
  }
  // An unknown size and an error both come back as huge values, so this one comparison refuses
  // them too.
  const unsigned long long content = ZSTD_getFrameContentSize(stored.data(), stored.size());
  if (content != out.size()) {
    error = Format("zstd frame does not hold the {0} bytes the index says", out.size());
    return false;
  }
  // Creating the context can fail with null; the constructor cannot report that, so each call
  // does.
  if (!ctx_) {
    error = "cannot start zstd";
    return false;
  }
  const size_t got = ZSTD_decompressDCtx(ctx_, out.data(), out.size(), stored.data(), stored.size());
  if (ZSTD_isError(got)) {
    error = Format("damaged zstd data ({0})", ZSTD_getErrorName(got));
    return false;
  }
  if (got != out.size()) {
    error = Format("zstd data gave {0} bytes, the index says {1}", got, out.size());
    return false;
  }
  return true;
}

std::optional<std::vector<uint8_t>> EntryDecompressor::Decompress(std::span<const uint8_t> stored, uint64_t size,
                                                                  std::string& error) {
  // Checked before allocating, so a bad size cannot claim unbounded memory.
  if (size > BundleFormat::kMaxEntrySize) {
    error = Format("{0} bytes once decompressed (at most {1})", size, BundleFormat::kMaxEntrySize);
    return std::nullopt;
  }
  std::vector<uint8_t> out(static_cast<size_t>(size));
  if (!Decompress(stored, out, error)) return std::nullopt;
  return out;
}

}  // namespace engine
