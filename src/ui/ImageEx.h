#pragma once
// ImageEx: short operations on UI images for scripts (img:SetColorA(0.5)).
// A missing image does nothing or returns 0; SetEnabled and ResetSize log
// one error line for it (ResetSize also for an image without a sprite).
// LoadSprite, LoadAtlasSprite and SetGrayMaterial are left without effect:
// images are loaded and grayed by other means (UIGray).
#include <string>

namespace engine {
class Image;
}

class ImageEx {
 public:
  // Sizes the image's rectangle to its sprite's rectangle when they differ.
  static void ResetSize(engine::Image* img);
  static void SetImageColor(engine::Image* img, float r, float g, float b, float a);
  static void SetColorA(engine::Image* img, float a);
  static void SetSize(engine::Image* img, float x, float y);
  static void SetSizeX(engine::Image* img, float x);
  static void SetSizeY(engine::Image* img, float y);
  static float GetSizeDeltaX(engine::Image* img);
  static float GetSizeDeltaY(engine::Image* img);
  static void SetAnchoredPosition(engine::Image* img, float x, float y);
  static void SetVisible(engine::Image* img, bool visible);
  static void SetParentVisible(engine::Image* img, bool visible);
  static void SetEnabled(engine::Image* img, bool enabled, bool force);
  static void LoadSprite(engine::Image* img, const std::string& resPath);
  static void LoadAtlasSprite(engine::Image* img, const std::string& resPath, const std::string& name);
  static void SetGrayMaterial(engine::Image* img);
};
