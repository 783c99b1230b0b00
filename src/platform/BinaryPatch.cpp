/*
 * Makes and applies patches that are single zstd frames compressed with the old file as a prefix,
 * so parts shared with the new file are stored as references back into it. Create writes the
 * content size and a checksum into the frame, and Apply relies on both. Apply needs the same base
 * bytes and the expected size, and checks the frame's extent and declared size before it allocates
 * the result.
 */
#include "src/platform/BinaryPatch.h"

#include <zstd.h>

#include <algorithm>
#include <memory>

namespace {

// The window must reach from the end of the new file back to the start of
// the reference placed before it.
int PatchWindowLog(uint64_t base, uint64_t target) {
  const ZSTD_bounds bounds = ZSTD_cParam_getBounds(ZSTD_c_windowLog);
  const uint64_t reach = std::max<uint64_t>(base + target, 1);
  // Finds the smallest power of two that covers both files, within zstd's bounds. For 3,000,000
  // and 2,000,000 bytes the reach is 5,000,000: 2^22 is 4,194,304 and too short, so the result is
  // 23.
  int log = bounds.lowerBound;
  while (log < bounds.upperBound && (1ull << log) < reach) ++log;
  return log;
}

}  // namespace

std::vector<uint8_t> BinaryPatch::Create(std::span<const uint8_t> base, std::span<const uint8_t> target, int level) {
  // An empty vector means failure. It can't be mistaken for a patch, since even an empty target
  // gives a frame with a header.
  if (base.size() > kMaxFileSize || target.size() > kMaxFileSize) return {};
  std::unique_ptr<ZSTD_CCtx, decltype(&ZSTD_freeCCtx)> ctx(ZSTD_createCCtx(), &ZSTD_freeCCtx);
  if (!ctx) return {};
  const int windowLog = PatchWindowLog(base.size(), target.size());
  const bool set = !ZSTD_isError(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_compressionLevel, level)) &&
                   !ZSTD_isError(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_windowLog, windowLog)) &&
                   !ZSTD_isError(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_enableLongDistanceMatching, 1)) &&
                   !ZSTD_isError(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_checksumFlag, 1)) &&
                   !ZSTD_isError(ZSTD_CCtx_setParameter(ctx.get(), ZSTD_c_contentSizeFlag, 1));
  if (!set) return {};
  // zstd keeps a pointer to the prefix and doesn't copy it, so base must stay alive until
  // compression ends. The prefix serves one frame only. With an empty base the patch is an
  // ordinary compressed file.
  if (!base.empty() && ZSTD_isError(ZSTD_CCtx_refPrefix(ctx.get(), base.data(), base.size()))) return {};
  // Sized for the worst case, so incompressible data still fits in one pass.
  std::vector<uint8_t> out(ZSTD_compressBound(target.size()));
  const size_t n = ZSTD_compress2(ctx.get(), out.data(), out.size(), target.data(), target.size());
  if (ZSTD_isError(n)) return {};
  out.resize(n);
  out.shrink_to_fit();
  return out;
}

std::optional<std::vector<uint8_t>> BinaryPatch::Apply(std::span<const uint8_t> base, std::span<const uint8_t> patch,
                                                       uint64_t targetSize, std::string& error) {
  if (targetSize > kMaxFileSize || base.size() > kMaxFileSize) {
    error = "the files are larger than a patch may join";
    return std::nullopt;
  }
  // Measures the first frame only; a different total means bytes follow it.
  const size_t frame = ZSTD_findFrameCompressedSize(patch.data(), patch.size());
  if (ZSTD_isError(frame) || frame != patch.size()) {
    error = ZSTD_isError(frame) ? std::string("damaged patch (") + ZSTD_getErrorName(frame) + ")"
                                : "the patch holds more than one frame";
    return std::nullopt;
  }
  const unsigned long long content = ZSTD_getFrameContentSize(patch.data(), patch.size());
  // zstd reports an unknown or unreadable size as one of the two largest 64-bit values, so those
  // cases also end here as a mismatch with an ordinary targetSize.
  if (content != targetSize) {
    error = "the patch does not make a file of " + std::to_string(targetSize) + " bytes";
    return std::nullopt;
  }
  std::unique_ptr<ZSTD_DCtx, decltype(&ZSTD_freeDCtx)> ctx(ZSTD_createDCtx(), &ZSTD_freeDCtx);
  if (!ctx) {
    error = "cannot start zstd";
    return std::nullopt;
  }
  // The whole result is decoded into one buffer, so the large window a patch
  // declares costs no memory of its own.
  if (ZSTD_isError(ZSTD_DCtx_setParameter(ctx.get(), ZSTD_d_windowLogMax,
                                                  ZSTD_dParam_getBounds(ZSTD_d_windowLogMax).upperBound)) ||
      (!base.empty() && ZSTD_isError(ZSTD_DCtx_refPrefix(ctx.get(), base.data(), base.size())))) {
    error = "cannot set up zstd";
    return std::nullopt;
  }
  std::vector<uint8_t> out(static_cast<size_t>(targetSize));
  const size_t got = ZSTD_decompressDCtx(ctx.get(), out.data(), out.size(), patch.data(), patch.size());
  // A wrong base can decode into wrong bytes without breaking the format; the checksum from Create
  // then makes zstd report an error here.
  if (ZSTD_isError(got)) {
    error = std::string("the patch does not apply (") + ZSTD_getErrorName(got) + ")";
    return std::nullopt;
  }
  if (got != targetSize) {
    error = "the patch made " + std::to_string(got) + " bytes, not " + std::to_string(targetSize);
    return std::nullopt;
  }
  return out;
}
