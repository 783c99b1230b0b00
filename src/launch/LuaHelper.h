#pragma once
// LuaHelper: static helpers offered to the scripts. Strings are measured and
// cut in UTF-16 code units, as the scripts' string positions count them.
//
// Scene helpers: angles are in degrees. The position, rotation, scale and
// screen helpers do nothing (or give their neutral result) for a missing or
// destroyed object. SetLocalPosition, GetPos, AddMissingComponent, the
// button hooks, the captures, ScaleTexture and SaveToFile throw
// engine::ReflectError for a missing argument, which reaches the calling
// script as a Lua error.
//
// Typed containers and delegates: scripts can't make typed arrays, lists,
// dictionaries or delegates themselves, so the factories here make them (see
// engine/reflect/TypedArray.h, TypedList.h, TypedDictionary.h, GenericType.h
// and ActionDelegate.h). An item type is a class table
// (engine.GameObject), a type name ("Transform"), or one of the plain type
// names of ElementType ("int", "float", "string", "bool", "any", ...).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Object.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"
#include "engine/physics3d/Ray.h"
#include "engine/physics3d/RaycastHit.h"
#include "engine/reflect/ElementType.h"
#include "engine/reflect/GenericType.h"
#include "engine/reflect/TypedArray.h"
#include "engine/reflect/TypedDictionary.h"
#include "engine/reflect/TypedList.h"
#include "engine/reflect/Value.h"
#include "engine/routine/Routine.h"
#include "engine/routine/RoutineState.h"
#include "engine/ui/PointerEventData.h"

namespace engine {
class Camera;
class Component;
class GameObject;
class GObject;
class Texture2D;
class TypeInfo;
}  // namespace engine

class LuaHelper {
 public:
  LuaHelper() = delete;

  // ---- scene objects and screen --------------------------------------------
  static void SetGameObjectPosition(engine::GameObject* go, float x, float y, float z, bool isLocal);
  static void SetGameObjectPositionByTarget(engine::GameObject* go, engine::GameObject* target, float offsetX,
                                            float offsetY, float offsetZ, bool isLocal);
  static void SetGameObjectScale(engine::GameObject* go, float x, float y, float z);
  static void SetGameObjectRotation(engine::GameObject* go, float x, float y, float z, bool isLocal);
  // Euler angles = target's + (x, y, z); with `withoutZ` the third angle is
  // go's own current one + z instead.
  static void SetGameObjectRotationByTarget(engine::GameObject* go, engine::GameObject* target, float x, float y,
                                            float z, bool isLocal, bool withoutZ);
  static void SetLocalPosition(engine::GameObject* go, float x, float y, float z);
  // Places the toolkit object `go` over `target` seen through `cam`; returns
  // the depth along the view, or 1 (doing nothing) if any of them is missing.
  static float SetUIPositionByTarget(engine::Camera* cam, engine::GObject* go, engine::GameObject* target,
                                     float offsetX, float offsetY, float offsetZ, float scaleDefaultZ);
  static float GetGameObjectXorYOnScreen(engine::Camera* cam, engine::GameObject* go, bool isY);
  // Where the screen point meets the plane through go's world position facing
  // go's forward axis, seen through the camera of "UICamera"; zero if the
  // view ray runs parallel to the plane or the plane lies behind the camera.
  static engine::Vector3 GetPos(engine::GameObject* go, engine::Vector2 v2);
  static engine::Vector3 ChangeRotation(float x, float y, float z, engine::Vector3 forward);
  // A cast against the single layer `layer` (0..31; any other layer hits nothing).
  static bool RayFunction(const engine::Ray& ray, engine::RaycastHit& hit, float length, int layer);
  static engine::Component* AddMissingComponent(engine::GameObject* go, const engine::TypeInfo* cmpType);
  static bool IsTouch();
  // The shell ships for the phone build only.
  static bool IsOnMobile() { return true; }
  static std::string getPlatform() { return "android"; }

  // ---- strings -------------------------------------------------------------
  // Every occurrence replaced; an empty findString leaves the text as it is.
  static std::string ReplaceString(const std::string& srcString, const std::string& findString,
                                   const std::string& replaceString);
  static int GetStringLength(const std::string& srcString);
  // The part from `startIdx` of at most `count` code units; an index or count
  // outside the string gives what lies inside it (possibly nothing).
  static std::string SubString(const std::string& srcString, int startIdx, int count);
  static std::string MD5(const std::string& source);

  static std::string ZipText(const std::string& text);
  static std::string ZipBytes(const std::vector<uint8_t>& inputBytes);
  // Empty for empty or invalid input.
  static std::string UnZipToText(const std::string& zippedText);
  // Nothing for invalid input.
  static std::optional<std::vector<uint8_t>> UnZipToBytes(const std::string& zippedText);

  // ---- textures and files --------------------------------------------------
  // Captures of the game view; see CameraCapture.h. CaptureCamera draws the
  // camera of "Stage Camera" (cutx, cuty and foldername are not used);
  // CaptureTvCamera draws `camera` over cutx x cuty pixels (foldername is not
  // used). Both give a texture of finalwidth x finalheight.
  static engine::Ref<engine::Texture2D> CaptureCamera(int cutx, int cuty, float camoffsetx, float cammoffsety,
                                                      int finalwidth, int finalheight, const std::string& foldername);
  static engine::Ref<engine::Texture2D> CaptureTvCamera(int cutx, int cuty, float camoffsetx, float cammoffsety,
                                                        int finalwidth, int finalheight, const std::string& foldername,
                                                        engine::Camera* camera);
  // A new texture of the target size (1..Texture2D::kMaxSide on each side)
  // and the source's format, each pixel the bilinear sample of the source at
  // (x / width, y / height).
  static engine::Ref<engine::Texture2D> ScaleTexture(engine::Texture2D* source, int targetWidth, int targetHeight);
  // Writes the texture as a PNG into the photo folder (Setting::PHOTO_FOLDER)
  // and has the media scanner index it.
  static void SaveToFile(engine::Texture2D* texture);
  // Deletes dataPath + "/AssetsPackage/" + path. A path that could leave that
  // folder is refused with an error line; a missing file logs
  // "本地路径文件不存在 ：" + the full path. True if a file was deleted.
  static bool DelByPath(const std::string& path);

  // ---- resources -----------------------------------------------------------
  // The content server address becomes `url` + "Android/".
  static void setResUrl(const std::string& url);
  static std::string getResUrl();
  // Deletes the downloaded bundles and restarts the client from the packaged
  // files (bundle manager, Lua environment, SDK bridge, UI, launch scene).
  // Preferences stay as they are.
  static engine::Routine clearAssetBundles();
  using LoadCallback = std::function<void(engine::Ref<engine::Object>)>;
  // Runs IELoadResourceAsync untracked on the shared routine runner.
  static engine::Coroutine LoadResourceAsync(const std::string& path, const engine::TypeInfo* assetType,
                                             LoadCallback cb);
  // Loads `path` from the built-in resources, waits a frame, then calls `cb`
  // (if set) with the object, empty when there is none.
  static engine::Routine IELoadResourceAsync(std::string path, const engine::TypeInfo* assetType, LoadCallback cb);

  // ---- UI events -------------------------------------------------------------
  // go's button (added if absent) loses all its click listeners and gets one
  // calling luaCB(go).
  static void AddButtonOnClick(engine::GameObject* go, std::function<void(engine::GameObject*)> luaCB);
  static void RemoveButtonOnClick(engine::GameObject* go);
  // These replace the handler of go's UIEventListener (added if absent);
  // nothing happens for a missing object.
  using NameCallback = std::function<void(const std::string&)>;
  using DragCallback = std::function<void(engine::GameObject*, const engine::PointerEventData&)>;
  static void OnPointerDown(engine::GameObject* go, NameCallback cb);
  static void OnPointerUp(engine::GameObject* go, NameCallback cb);
  static void BeginDrag(engine::GameObject* go, DragCallback cb);
  static void DragUI(engine::GameObject* go, DragCallback cb);
  static void DropUI(engine::GameObject* go, DragCallback cb);
  static void EndDrag(engine::GameObject* go, DragCallback cb);

  // ---- typed containers and delegates ---------------------------------------
  // Each throws engine::ReflectError for an unknown item type or a bad size.
  static std::shared_ptr<engine::TypedArray> CreateArrayInstance(const engine::ElementType& itemType, int itemCount);
  static std::shared_ptr<engine::GenericType> MakeGenericListType(const engine::ElementType& itemType);
  static std::shared_ptr<engine::TypedList> CreateListInstance(const engine::ElementType& itemType);
  static std::shared_ptr<engine::GenericType> MakeGenericDictionaryType(const engine::ElementType& keyType,
                                                                        const engine::ElementType& valueType);
  static std::shared_ptr<engine::TypedDictionary> CreateDictionaryInstance(const engine::ElementType& keyType,
                                                                           const engine::ElementType& valueType);
  // No types: no parameters; one to three: that many; more is an error.
  static std::shared_ptr<engine::GenericType> MakeGenericActionType(const std::vector<engine::ElementType>& paramTypes);
  // A delegate of MakeGenericActionType(paramTypes) bound to the static
  // method `methodName` of `type`, or to the instance method on `target`.
  // With paramTypes the method's parameter types must match them exactly;
  // without, the name alone decides (and the method must take no arguments).
  // The result is a function value: scripts call it, and it converts to any
  // callback the shell takes.
  static engine::Value CreateActionDelegate(const engine::TypeInfo* type, const std::string& methodName,
                                            const std::vector<engine::ElementType>& paramTypes);
  static engine::Value CreateActionDelegate(const engine::Value& target, const std::string& methodName,
                                            const std::vector<engine::ElementType>& paramTypes);
};
