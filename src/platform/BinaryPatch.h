#pragma once
// BinaryPatch: a patch from one version of a file to the next, so an update
// fetches the difference instead of the whole new file.
//
// A patch is one zstd frame of the new file compressed with the old file as
// its reference (long-distance matching over a window that covers both), so
// bytes the two versions share, wherever they moved, cost next to nothing.
// The frame states the new file's size and carries a checksum of it.
//
//   std::vector<uint8_t> patch = BinaryPatch::Create(oldBytes, newBytes, 19);
//   std::string error;
//   auto rebuilt = BinaryPatch::Apply(oldBytes, patch, newBytes.size(), error);
//
// Stateless; any thread. Expected failures return empty and set `error`.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

class BinaryPatch {
 public:
  // The largest file either side may be (a resource map size is a 32-bit integer).
  static constexpr uint64_t kMaxFileSize = (1ull << 31) - 1;
  static constexpr int kDefaultLevel = 19;

  // The patch that turns `base` into `target`; empty when either is too
  // large or zstd fails.
  static std::vector<uint8_t> Create(std::span<const uint8_t> base, std::span<const uint8_t> target, int level);

  // `target` rebuilt from `base` and `patch`: nothing, with `error` set, when
  // the patch is damaged, is not one frame filling `patch`, states another
  // size than `targetSize`, or its checksum fails (a patch made for other
  // base bytes fails here, or at the caller's digest check of the result).
  static std::optional<std::vector<uint8_t>> Apply(std::span<const uint8_t> base, std::span<const uint8_t> patch,
                                                   uint64_t targetSize, std::string& error);
};
