/*
 * Takes pictures through a game camera and saves textures as PNG files. Both capture methods
 * validate their input, open a CaptureScope that remembers the camera's state, let it draw into an
 * off-screen target and read that back, then pass the result to Scale. The scope is a local
 * object, so its destructor restores the camera after scaling, on a normal return and on an
 * exception alike. Save is a separate step that a script calls with a texture: it encodes, writes
 * the file and then notifies the media scanner.
 */
#include "src/launch/CameraCapture.h"

#include <cstdint>
#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/core/Format.h"
#include "engine/java/AndroidJavaClass.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ReflectError.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderTexture.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "src/core/AndroidSDKHelper.h"
#include "src/core/Setting.h"
#include "src/platform/GameUtility.h"

using engine::Camera;
using engine::Ref;
using engine::RenderTexture;
using engine::Texture2D;
using engine::Vector3;

namespace {

// Checked before anything moves, so a bad size leaves the camera untouched.
void CheckCaptureSize(const char* member, const char* what, int width, int height) {
  // The product is taken in 64 bits because two sides that each pass the side limit could still
  // overflow an int when multiplied. A size can satisfy both side limits and yet be refused for
  // its pixel count.
  if (width <= 0 || height <= 0 || width > Texture2D::kMaxSide || height > Texture2D::kMaxSide ||
      static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > Texture2D::kMaxPixels)
    throw engine::ReflectError(std::string("LuaHelper.") + member + ": the " + what + " " + std::to_string(width) +
                               "x" + std::to_string(height) + " is out of range");
}

// Puts the camera back when the capture ends, also when scaling raises, so a
// script error never leaves the game drawing into a destroyed target.
class CaptureScope {
 public:
  // Records the state that the destructor puts back, so the scope must exist before anything
  // changes the camera. The flag governs the position alone; half-height, target and active
  // texture are restored either way.
  CaptureScope(Camera* camera, bool restorePosition)
      : camera_(camera),
        restorePosition_(restorePosition),
        position_(camera->transform()->position()),
        size_(camera->orthographicSize()),
        target_(camera->targetTexture()),
        active_(RenderTexture::active()) {}
  CaptureScope(const CaptureScope&) = delete;
  CaptureScope& operator=(const CaptureScope&) = delete;
  ~CaptureScope() {
    if (!camera_) return;
    // The camera and the active slot are switched back first, so neither still refers to the
    // off-screen target when it is destroyed below.
    camera_->set_targetTexture(target_.get());
    RenderTexture::set_active(active_.get());
    // Still empty if Draw raised before it made the target.
    if (offscreen_) engine::Object::DestroyImmediate(offscreen_.raw());
    if (restorePosition_) camera_->transform()->set_position(position_);
    camera_->set_orthographicSize(size_);
  }

  // Draws the camera, moved by the offset and with the view fitted to the
  // size, into a new target, and reads it into a texture of `format`.
  Ref<Texture2D> Draw(float offsetX, float offsetY, int width, int height, engine::TextureFormat format) {
    camera_->gameObject()->SetActive(true);
    // The offset is added to the position saved at construction and leaves z alone: from (2, 3,
    // -10), an offset of (1, 0) gives (3, 3, -10).
    camera_->transform()->set_position(position_ + Vector3{offsetX, offsetY, 0});
    // For the stage height of 880 this is 880 / 100 * 0.5 = 4.4 world units.
    camera_->set_orthographicSize(static_cast<float>(height) / 100.0f * 0.5f);
    offscreen_ = engine::MakeRef<RenderTexture>(width, height, 0, "CameraCapture");
    camera_->set_targetTexture(offscreen_.get());
    camera_->Render();
    // ReadPixels takes its pixels from the active target, so this has to come before the read.
    RenderTexture::set_active(offscreen_.get());
    auto texture = engine::MakeRef<Texture2D>(width, height, format, "CameraCapture");
    texture->ReadPixels({0, 0, static_cast<float>(width), static_cast<float>(height)}, 0, 0);
    texture->Apply();
    return texture;
  }

 private:
  Ref<Camera> camera_;
  bool restorePosition_;
  Vector3 position_;
  float size_;
  Ref<RenderTexture> target_;
  Ref<RenderTexture> active_;
  Ref<RenderTexture> offscreen_;
};

}  // namespace

Ref<Texture2D> CameraCapture::CaptureStage(float offsetX, float offsetY, int finalWidth, int finalHeight) {
  engine::GameObject* stage = engine::GameObject::Find(StageCameraName);
  Camera* camera = stage ? stage->GetComponent<Camera>() : nullptr;
  // A missing object and an object without a Camera component both end here.
  if (!camera)
    throw engine::ReflectError(std::string("LuaHelper.CaptureCamera: the camera of \"") + StageCameraName +
                               "\" is missing");
  CheckCaptureSize("CaptureCamera", "final size", finalWidth, finalHeight);
  CaptureScope scope(camera, true);
  // The view is drawn at the fixed stage size whatever final size is asked for. Only Scale applies
  // the final size, and it stretches each axis separately, so a final size with other proportions
  // distorts the picture.
  Ref<Texture2D> shot = scope.Draw(offsetX, offsetY, StageWidth, StageHeight, engine::TextureFormat::ARGB32);
  return Scale(*shot, finalWidth, finalHeight);
}

Ref<Texture2D> CameraCapture::CaptureTv(Camera* camera, int cutX, int cutY, float offsetX, float offsetY,
                                        int finalWidth, int finalHeight) {
  if (!camera || camera->IsDestroyed()) throw engine::ReflectError("LuaHelper.CaptureTvCamera: the camera is missing");
  CheckCaptureSize("CaptureTvCamera", "capture size", cutX, cutY);
  CheckCaptureSize("CaptureTvCamera", "final size", finalWidth, finalHeight);
  // With false the camera keeps its offset, so offsets add up: starting at x = 0, two captures
  // with offsetX 5 leave it at x = 10.
  CaptureScope scope(camera, false);
  Ref<Texture2D> shot = scope.Draw(offsetX, offsetY, cutX, cutY, engine::TextureFormat::RGBA4444);
  return Scale(*shot, finalWidth, finalHeight);
}

std::string CameraCapture::Save(Texture2D* texture) {
  if (!texture || texture->IsDestroyed()) throw engine::ReflectError("LuaHelper.SaveToFile: the texture is missing");
  const std::string folder = Setting::PHOTO_FOLDER();
  const std::string path = folder + "/" + engine::ToText(engine::Time::time()) + ".png";
  const std::vector<uint8_t> png = texture->EncodeToPNG();
  // An empty file would be a photo no viewer opens: write nothing instead.
  if (png.empty()) {
    engine::Debug::LogError("LuaHelper.SaveToFile: the texture has no pixels to encode; nothing is written to " +
                            path);
    // The path comes back although no file exists there, and the folder creation and media scan
    // below are skipped.
    return path;
  }
  GameUtility::CheckDirAndCreateWhenNeeded(folder);
  GameUtility::SafeWriteAllBytes(path, png);

  engine::AndroidJavaClass activityClass(AndroidSDKHelper::GameActivityClassName);
  // The activity is read from the static "instance" field of the game's activity class and serves
  // as the scanner's context. The remaining arguments follow Android's
  // MediaScannerConnection.scanFile: an array holding the one path, then the MIME types and the
  // callback, both left as default values.
  const engine::JavaValue activity = activityClass.GetStatic<engine::JavaValue>("instance");
  engine::AndroidJavaClass scanner(AndroidSDKHelper::MediaScannerClassName);
  scanner.InvokeStatic("scanFile",
                       {activity, engine::JavaValue(engine::JavaArray{engine::JavaValue(path)}), engine::JavaValue(),
                        engine::JavaValue()});
  return path;
}

engine::Ref<engine::Texture2D> CameraCapture::Scale(engine::Texture2D& source, int targetWidth, int targetHeight) {
  // Scale is public and may be called without a capture, so it checks the size itself, before
  // allocating the result.
  if (targetWidth <= 0 || targetHeight <= 0 || targetWidth > engine::Texture2D::kMaxSide ||
      targetHeight > engine::Texture2D::kMaxSide ||
      static_cast<uint64_t>(targetWidth) * static_cast<uint64_t>(targetHeight) > engine::Texture2D::kMaxPixels)
    throw engine::ReflectError("LuaHelper.ScaleTexture: the target size " + std::to_string(targetWidth) + "x" +
                               std::to_string(targetHeight) + " is out of range");
  auto result = engine::MakeRef<engine::Texture2D>(targetWidth, targetHeight, source.format());
  // Coordinates are the pixel index divided by the target size, so they start at 0 and stay below
  // 1: a target 4 pixels wide samples at 0, 0.25, 0.5 and 0.75.
  for (int y = 0; y < targetHeight; ++y)
    for (int x = 0; x < targetWidth; ++x)
      result->SetPixel(x, y,
                       source.GetPixelBilinear(static_cast<float>(x) / static_cast<float>(targetWidth),
                                               static_cast<float>(y) / static_cast<float>(targetHeight)));
  result->Apply();
  return result;
}
