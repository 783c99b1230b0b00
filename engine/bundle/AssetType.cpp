/*
 * Converts asset kinds to names for display and stored index bytes to kinds.
 */
#include "engine/bundle/AssetType.h"

namespace engine {

std::string_view AssetTypeName(AssetType type) {
  switch (type) {
    case AssetType::TextAsset: return "TextAsset";
    case AssetType::Texture2D: return "Texture2D";
    case AssetType::Sprite: return "Sprite";
    case AssetType::AudioClip: return "AudioClip";
    case AssetType::GameObjectTemplate: return "GameObjectTemplate";
    case AssetType::AssetBundleManifest: return "AssetBundleManifest";
  }
  return "Unknown";
}

// Relies on the kinds being numbered without gaps from TextAsset to AssetBundleManifest: 1 to 6
// pass, 0 and 7 give nothing.
std::optional<AssetType> AssetTypeFromByte(uint8_t value) {
  if (value >= static_cast<uint8_t>(AssetType::TextAsset) &&
      value <= static_cast<uint8_t>(AssetType::AssetBundleManifest))
    return static_cast<AssetType>(value);
  return std::nullopt;
}

}  // namespace engine
