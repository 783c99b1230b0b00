#pragma once
// The kind of asset an entry of a bundle holds. The numbers are stored in the
// bundle index (one byte each), so they never change meaning; new kinds get
// new numbers.
#include <cstdint>
#include <optional>
#include <string_view>

namespace engine {

enum class AssetType : uint8_t {
  TextAsset = 1,            // raw bytes (scripts, maps, any text or binary file)
  Texture2D = 2,            // a PNG file
  Sprite = 3,               // JSON: texture path in the same bundle, rect, pivot, pixels per unit
  AudioClip = 4,            // WAV, OGG or any other file the audio decoder reads
  GameObjectTemplate = 5,   // JSON object tree, instantiated as a copy
  AssetBundleManifest = 6,  // JSON: bundle names, variants, hashes, dependencies
};

// "TextAsset", "Texture2D", ...; "Unknown" for a number no kind has.
std::string_view AssetTypeName(AssetType type);
// The kind a stored byte names, or nothing for an unknown byte.
std::optional<AssetType> AssetTypeFromByte(uint8_t value);

}  // namespace engine
