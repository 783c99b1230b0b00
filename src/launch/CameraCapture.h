#pragma once
// CameraCapture: photos of the game view for the scripts (LuaHelper's
// CaptureCamera, CaptureTvCamera and SaveToFile).
//
// A capture draws a camera once into an off-screen target of the capture's
// size (no depth buffer) with the view half-height set to match it (height /
// 100 / 2: one world unit per 100 pixels), reads the target back into a new
// texture and scales that to the final size as LuaHelper::ScaleTexture does.
// Afterwards the camera draws where it drew before and the active read target
// is the one from before, whether the capture worked or raised.
//
//  - Stage: the camera of "Stage Camera", a fixed 1670 x 880 view, 32-bit
//    ARGB; the camera gets back its position and its half-height.
//  - TV: the given camera, a cutx x cuty view, 16-bit RGBA 4-4-4-4; only the
//    half-height comes back, the camera stays at its offset position (the
//    next TV capture moves on from there).
// In both the camera's object is activated and stays active.
//
// Missing cameras and sizes outside 1..Texture2D::kMaxSide raise
// engine::ReflectError before anything moves; it reaches the calling script
// as an error.
//
// Save writes the PNG of a texture to Setting::PHOTO_FOLDER() + "/" + the
// engine time (seconds since start, as text) + ".png" and asks the media
// scanner to index that path. A failed write logs SafeWriteAllBytes's error
// line and the scanner is still asked; a failure of the Java call raises
// engine::JavaException (the file stays written).
#include <string>

#include "engine/core/Object.h"

namespace engine {
class Camera;
class Texture2D;
}  // namespace engine

class CameraCapture {
 public:
  CameraCapture() = delete;

  static constexpr const char* StageCameraName = "Stage Camera";
  static constexpr int StageWidth = 1670;
  static constexpr int StageHeight = 880;

  static engine::Ref<engine::Texture2D> CaptureStage(float offsetX, float offsetY, int finalWidth, int finalHeight);
  static engine::Ref<engine::Texture2D> CaptureTv(engine::Camera* camera, int cutX, int cutY, float offsetX,
                                                  float offsetY, int finalWidth, int finalHeight);
  // Returns the path written to (or tried).
  static std::string Save(engine::Texture2D* texture);
  // `source` (alive) resampled bilinearly to the target size, in its format;
  // a size out of range is a script error of LuaHelper.ScaleTexture.
  static engine::Ref<engine::Texture2D> Scale(engine::Texture2D& source, int targetWidth, int targetHeight);
};
