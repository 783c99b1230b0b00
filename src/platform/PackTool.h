#pragma once
// The bundle scrambler, packed text (Base64 of gzip of UTF-8 text) and the
// packing-side helpers that prepare a build's files.
//
// The scrambler XORs the bytes at positions 1, 2, 4, 8, ... with the 12-byte
// key, so it costs next to nothing on large bundles and is its own inverse.
// The key comes from the build setting TOLVA_SCRAMBLE_KEY; the packer may
// replace it with SetKey, and the packer and the client must agree on it.
// Set it before any scrambling starts: it is read without a lock.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/bundle/BundleFormat.h"

class PackTool {
 public:
  static constexpr size_t kKeyLength = 12;

  // Replaces the key; false (and one error line) unless `key12` is 12 bytes.
  static bool SetKey(std::string_view key12);

  // Scrambles in place and returns the same array; twice restores it.
  static std::vector<uint8_t>& SimpleEncrypt(std::vector<uint8_t>& bytes);
  static void SimpleEncrypt(std::span<uint8_t> bytes);
  // Scrambles `piece` as the part of a file that starts at byte `offset`, so
  // a file written piece by piece comes out as SimpleEncrypt of the whole.
  static void SimpleEncrypt(std::span<uint8_t> piece, uint64_t offset);
  // The bytes SimpleEncrypt would change in `stored`, with their changed
  // values: a scrambled bundle reads through these without being copied
  // (engine::AssetBundle::LoadFromBuffer).
  static std::vector<engine::ByteOverride> SimpleEncryptOverrides(std::span<const uint8_t> stored);

  // Scrambles every "*.assetbundle" file below `path` whose path does not
  // contain "_uc_", writing each back atomically. False if the folder is
  // missing or any file failed (each failure logs one line).
  static bool EncryptAllFiles(const std::string& path);

  // gzip; both throw std::runtime_error for bad input (Decompress: data that
  // is not gzip, truncated or followed by garbage). Concatenated gzip members
  // decompress to the concatenation of their contents.
  static std::vector<uint8_t> Compress(std::span<const uint8_t> data);
  static std::vector<uint8_t> Decompress(std::span<const uint8_t> data);

  // Standard Base64 with padding, no line breaks. FromBase64 skips white
  // space and throws std::runtime_error for anything else that is not Base64.
  static std::string ToBase64(std::span<const uint8_t> data);
  static std::vector<uint8_t> FromBase64(std::string_view text);

  // Packed text; DecompressString throws std::runtime_error for text that is
  // not Base64 of gzip.
  static std::string CompressString(std::string_view str);
  static std::string DecompressString(std::string_view str);

  // Replaces the content of every file below `path` with the packed text of
  // its text. False if the folder is missing or any file failed.
  static bool CompressAllFiles(const std::string& path);

  // Copies the files of `SourcePath` into `DestinationPath`, recursing into
  // real sub-folders (links to folders are not followed). A missing source is
  // nothing to copy (true). Without `overwriteexisting` an existing target
  // file is an error. A target inside the source is refused.
  static bool CopyDirectory(std::string SourcePath, std::string DestinationPath, bool overwriteexisting);
  // The same walk, copying only files named "*.assetbundle", "*.mp4",
  // "*<channel>", "package_name.bytes" or "assetbundls_size.bytes".
  static bool CopyAssetBundleDirectory(std::string SourcePath, std::string DestinationPath,
                                       bool overwriteexisting, const std::string& channel);

 private:
  static std::array<uint8_t, kKeyLength> key_;
};
