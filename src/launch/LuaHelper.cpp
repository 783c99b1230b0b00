/*
 * Gives Lua scripts static functions for scene objects, strings, textures, files, resource
 * loading, UI events and typed containers; the reflection block at the end binds them by name. The
 * functions keep no state of their own: they check their arguments and pass the work on to the
 * engine or to a helper class. A missing object is answered in one of two ways: some functions do
 * nothing or return a fallback value, others throw a ReflectError through Missing. Scripts can
 * depend on either, so keep a function's way when changing it.
 */
#include "src/launch/LuaHelper.h"

#include <utf8.h>

#include <algorithm>
#include <cmath>
#include <exception>
#include <filesystem>
#include <iterator>
#include <system_error>
#include <typeindex>
#include <utility>

#include "engine/app/Application.h"
#include "engine/app/Screen.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Quaternion.h"
#include "engine/log/Debug.h"
#include "engine/physics3d/Physics.h"
#include "engine/reflect/ActionDelegate.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/ReflectError.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/scene/Transform.h"
#include "engine/toolkit/GObject.h"
#include "engine/toolkit/GRoot.h"
#include "engine/ui/Button.h"
#include "src/assets/AssetBundleManager.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/assets/SafePath.h"
#include "src/core/CoroutineSystem.h"
#include "src/core/Setting.h"
#include "src/lua/LuaManager.h"
#include "src/launch/CameraCapture.h"
#include "src/lua/UIEventListener.h"
#include "src/platform/GameUtility.h"
#include "src/platform/Md5.h"
#include "src/platform/PackTool.h"
#include "src/update/AssetbundleUpdater.h"

using engine::GameObject;
using engine::ReflectError;
using engine::Transform;
using engine::Vector3;

namespace {

// Script text may carry broken UTF-8; it is measured as if repaired.
std::u16string ToUtf16(const std::string& s) {
  // The repair has to come first: utf8to16 throws on invalid input, while replace_invalid puts a
  // replacement character in place of each broken sequence.
  std::string valid;
  utf8::replace_invalid(s.begin(), s.end(), std::back_inserter(valid));
  return utf8::utf8to16(valid);
}

}  // namespace

// The suffix is joined without a separator, so the address must already end in a slash: "res/"
// becomes "res/Android/".
void LuaHelper::setResUrl(const std::string& url) { Setting::SetSERVER_RESOURCE_ADDR(url + "Android/"); }

// Counts UTF-16 units, not bytes or visible characters: a Chinese character counts 1, an emoji
// outside the basic plane counts 2. SubString uses the same units, so lengths from here can serve
// as its indexes.
int LuaHelper::GetStringLength(const std::string& srcString) { return static_cast<int>(ToUtf16(srcString).size()); }

// Cuts by zero-based UTF-16 index. A start outside the text or a count of zero or less gives an
// empty string, and a count past the end is cut to what is left. For "a😀b", which is 4 units, (0,
// 2) takes "a" and half of the emoji and returns "a"; (2, 2) starts on the other half and returns
// "b".
std::string LuaHelper::SubString(const std::string& srcString, int startIdx, int count) {
  std::u16string units = ToUtf16(srcString);
  const int length = static_cast<int>(units.size());
  if (startIdx < 0 || count <= 0 || startIdx >= length) return {};
  // Comparing count with length - startIdx avoids the sum startIdx + count, which could overflow
  // for a huge count.
  std::u16string part = units.substr(static_cast<size_t>(startIdx),
                                     static_cast<size_t>(std::min(count, length - startIdx)));
  // A cut through a surrogate pair leaves half a character; drop it rather than emit invalid text.
  if (!part.empty() && part.back() >= 0xD800 && part.back() <= 0xDBFF) part.pop_back();
  // Checked after the back was trimmed, so a part made of a single half is already empty here.
  // With both ends trimmed, the conversion below gets only whole pairs.
  if (!part.empty() && part.front() >= 0xDC00 && part.front() <= 0xDFFF) part.erase(0, 1);
  std::string out;
  utf8::utf16to8(part.begin(), part.end(), std::back_inserter(out));
  return out;
}

std::string LuaHelper::MD5(const std::string& source) { return Md5::Get(std::string_view(source)); }

std::string LuaHelper::ZipText(const std::string& text) { return PackTool::CompressString(text); }

// Compresses first and encodes second, so the script gets plain Base64 text. UnZipToBytes undoes
// the two steps in the opposite order.
std::string LuaHelper::ZipBytes(const std::vector<uint8_t>& inputBytes) {
  return PackTool::ToBase64(PackTool::Compress(inputBytes));
}

// Failure and empty input look the same to the script: both give an empty string, and no exception
// gets out.
std::string LuaHelper::UnZipToText(const std::string& zippedText) {
  if (zippedText.empty()) return {};
  try {
    return PackTool::DecompressString(zippedText);
  } catch (const std::exception&) {
    return {};
  }
}

// Bad Base64 and bad compressed data both end as nullopt, which stays distinct from a successful
// result of zero bytes. The script binding turns nullopt into nil.
std::optional<std::vector<uint8_t>> LuaHelper::UnZipToBytes(const std::string& zippedText) {
  try {
    return PackTool::Decompress(PackTool::FromBase64(zippedText));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// ---- scene objects and screen ------------------------------------------------

namespace {

// Tests for null and for a destroyed object, since a pointer can still be set after its object was
// destroyed.
bool Alive(const GameObject* go) { return go && !go->IsDestroyed(); }

// Never returns, so callers may use the checked pointer right after the call, and a switch case
// that ends in it needs no break.
[[noreturn]] void Missing(const char* member, const char* what) {
  throw ReflectError(std::string("LuaHelper.") + member + ": " + what + " is missing");
}

Vector3 PositionOf(const Transform* t, bool isLocal) { return isLocal ? t->localPosition() : t->position(); }

}  // namespace

void LuaHelper::SetGameObjectPosition(GameObject* go, float x, float y, float z, bool isLocal) {
  if (!Alive(go)) return;
  if (isLocal)
    go->transform()->set_localPosition({x, y, z});
  else
    go->transform()->set_position({x, y, z});
}

// Copies the target's position plus an offset. With isLocal, the target's local position is
// written as go's local position without conversion, so the two line up only if their parents'
// spaces agree. A target at (1, 2, 3) with offset (0, 1, 0) puts go at (1, 3, 3).
void LuaHelper::SetGameObjectPositionByTarget(GameObject* go, GameObject* target, float offsetX, float offsetY,
                                              float offsetZ, bool isLocal) {
  if (!Alive(go) || !Alive(target)) return;
  Vector3 p = PositionOf(target->transform(), isLocal) + Vector3{offsetX, offsetY, offsetZ};
  SetGameObjectPosition(go, p.x, p.y, p.z, isLocal);
}

void LuaHelper::SetGameObjectScale(GameObject* go, float x, float y, float z) {
  if (Alive(go)) go->transform()->set_localScale({x, y, z});
}

void LuaHelper::SetGameObjectRotation(GameObject* go, float x, float y, float z, bool isLocal) {
  if (!Alive(go)) return;
  if (isLocal)
    go->transform()->set_localEulerAngles({x, y, z});
  else
    go->transform()->set_eulerAngles({x, y, z});
}

// Adds x, y and z to the target's angles and gives the sum to go. With withoutZ, the z angle
// builds on go's own angle instead of the target's: for a target z of 30, an own z of 5 and an
// argument of 2, the result is 7 rather than 32. As that reads go's current angle, repeated calls
// keep adding z.
void LuaHelper::SetGameObjectRotationByTarget(GameObject* go, GameObject* target, float x, float y, float z,
                                              bool isLocal, bool withoutZ) {
  if (!Alive(go) || !Alive(target)) return;
  auto angles = [isLocal](const Transform* t) { return isLocal ? t->localEulerAngles() : t->eulerAngles(); };
  Vector3 e = angles(target->transform()) + Vector3{x, y, z};
  if (withoutZ) e.z = angles(go->transform()).z + z;
  SetGameObjectRotation(go, e.x, e.y, e.z, isLocal);
}

// Unlike SetGameObjectPosition, a missing object is an error here, not a silent no-op.
void LuaHelper::SetLocalPosition(GameObject* go, float x, float y, float z) {
  if (!Alive(go)) Missing("SetLocalPosition", "the object");
  go->transform()->set_localPosition({x, y, z});
}

// Places a toolkit object over a point in the scene and returns that point's depth from the
// camera. If the camera, the object or the target is missing, nothing moves and the result is 1,
// which a caller can't tell from a real depth of 1.
float LuaHelper::SetUIPositionByTarget(engine::Camera* cam, engine::GObject* go, GameObject* target, float offsetX,
                                       float offsetY, float offsetZ, float scaleDefaultZ) {
  if (!go || go->IsDestroyed() || !cam || cam->IsDestroyed() || !Alive(target)) return 1;
  // The offset is added in world space before the projection, so its size on screen shrinks with
  // distance.
  Vector3 screen = cam->WorldToScreenPoint(target->transform()->position() + Vector3{offsetX, offsetY, offsetZ});
  // Screen points count from the bottom, the toolkit from the top.
  engine::Vector2 global{screen.x, static_cast<float>(engine::Screen::height()) - screen.y};
  engine::GRoot* root = engine::GRoot::inst();
  // GlobalToLocal turns screen pixels into the root's own coordinates; without a root the pixels
  // are used as they are.
  engine::Vector2 local = root ? root->GlobalToLocal(global) : global;
  // SetXY works in the coordinates of go's parent, while local is relative to the root.
  go->SetXY(local.x, local.y);
  // A target on or behind the camera's plane has no meaningful size: keep the scale.
  if (scaleDefaultZ > 0 && screen.z > 0) go->SetScale(scaleDefaultZ / screen.z, scaleDefaultZ / screen.z);
  return screen.z;
}

// Returns one coordinate of the projected point in screen pixels. Here y counts from the bottom
// and isn't flipped as in SetUIPositionByTarget. The fallback 0 is also a valid coordinate.
float LuaHelper::GetGameObjectXorYOnScreen(engine::Camera* cam, GameObject* go, bool isY) {
  if (!cam || cam->IsDestroyed() || !Alive(go)) return 0;
  Vector3 screen = cam->WorldToScreenPoint(go->transform()->position());
  return isY ? screen.y : screen.x;
}

// Finds where the screen point v2 falls on the plane through go that faces along its forward axis.
// The ray comes from the camera on the object named "UICamera", which is looked up on each call. A
// ray that misses the plane gives a default vector instead of an error.
Vector3 LuaHelper::GetPos(GameObject* go, engine::Vector2 v2) {
  if (!Alive(go)) Missing("GetPos", "the object");
  GameObject* uiCamera = GameObject::Find("UICamera");
  engine::Camera* cam = uiCamera ? uiCamera->GetComponent<engine::Camera>() : nullptr;
  if (!cam) Missing("GetPos", "the camera of \"UICamera\"");
  const Transform* t = go->transform();
  const Vector3 normal = t->rotation() * Vector3::forward();
  const engine::Ray ray = cam->ScreenPointToRay({v2.x, v2.y, 0});
  // The plane equation is solved for the distance along the ray: dot(normal, position - origin) /
  // dot(normal, direction). With the ray starting at z = -10 and pointing along +z, and the plane
  // at z = 0 facing +z, this is 10 / 1 = 10.
  const float facing = Vector3::Dot(normal, ray.direction);
  // A ray almost parallel to the plane would divide by nearly zero.
  if (std::abs(facing) < 1e-6f) return {};
  const float distance = Vector3::Dot(normal, t->position() - ray.origin) / facing;
  // Written as a negation so that a NaN distance is refused along with a negative one, which lies
  // behind the ray's origin.
  if (!(distance >= 0)) return {};
  return ray.GetPoint(distance);
}

// The quaternion stands on the left, so it turns the given vector; the order of the operands can't
// be swapped.
Vector3 LuaHelper::ChangeRotation(float x, float y, float z, Vector3 forward) {
  return engine::Quaternion::Euler(x, y, z) * forward;
}

// The layer is an index, not a mask: layer 8 becomes the mask 256, so one call tests a single
// layer.
bool LuaHelper::RayFunction(const engine::Ray& ray, engine::RaycastHit& hit, float length, int layer) {
  // Cleared first, so a refused layer doesn't leave the result of an earlier ray in the caller's
  // variable.
  hit = engine::RaycastHit();
  // A shift by 32 or more is no layer at all.
  if (layer < 0 || layer > 31) return false;
  // The shift is done on an unsigned value because layer 31 sets the top bit, which a signed 1
  // can't represent.
  return engine::Physics::Raycast(ray, hit, length, static_cast<int>(1u << static_cast<unsigned>(layer)));
}

// Returns the first component that already fits the type, and creates one only if there is none,
// so repeated calls don't pile up components. A missing object, a missing type, a type that isn't
// a component and one that can't be created each throw.
engine::Component* LuaHelper::AddMissingComponent(GameObject* go, const engine::TypeInfo* cmpType) {
  if (!Alive(go)) Missing("AddMissingComponent", "the object");
  if (!cmpType) Missing("AddMissingComponent", "the component type");
  if (cmpType->kind() != engine::TypeKind::Component)
    throw ReflectError("LuaHelper.AddMissingComponent: " + cmpType->fullName() + " is not a component class");
  for (const auto& c : go->components())
    if (c && cmpType->IsInstance(c.raw())) return c.raw();
  if (!cmpType->CanCreateComponent())
    throw ReflectError("LuaHelper.AddMissingComponent: " + cmpType->fullName() + " can't be added");
  return go->Attach(cmpType->CreateComponent());
}

bool LuaHelper::IsTouch() {
  auto p = engine::Application::platform();
  return p == engine::RuntimePlatform::Android || p == engine::RuntimePlatform::IPhonePlayer;
}

// ---- strings -----------------------------------------------------------------

std::string LuaHelper::ReplaceString(const std::string& srcString, const std::string& findString,
                                     const std::string& replaceString) {
  // Nothing to find: replacing it would never end.
  if (findString.empty()) return srcString;
  // Goes through the source once and copies the stretches between matches. The search goes on
  // after each match in the source, so inserted text is never searched again and replacing "a"
  // with "aa" ends. Matches don't overlap: in "aaa", replacing "aa" with "b" gives "ba".
  std::string out;
  size_t from = 0;
  for (size_t at = srcString.find(findString); at != std::string::npos; at = srcString.find(findString, from)) {
    out.append(srcString, from, at - from).append(replaceString);
    from = at + findString.size();
  }
  out.append(srcString, from, std::string::npos);
  return out;
}

// ---- textures and files ------------------------------------------------------

engine::Ref<engine::Texture2D> LuaHelper::ScaleTexture(engine::Texture2D* source, int targetWidth, int targetHeight) {
  // The check has to come first because the pointer is dereferenced in the next line.
  if (!source || source->IsDestroyed()) Missing("ScaleTexture", "the source texture");
  return CameraCapture::Scale(*source, targetWidth, targetHeight);
}

// Only the camera offsets and the final size affect the picture.
engine::Ref<engine::Texture2D> LuaHelper::CaptureCamera(int /*cutx*/, int /*cuty*/, float camoffsetx,
                                                        float cammoffsety, int finalwidth, int finalheight,
                                                        const std::string& /*foldername*/) {
  return CameraCapture::CaptureStage(camoffsetx, cammoffsety, finalwidth, finalheight);
}

engine::Ref<engine::Texture2D> LuaHelper::CaptureTvCamera(int cutx, int cuty, float camoffsetx, float cammoffsety,
                                                          int finalwidth, int finalheight,
                                                          const std::string& /*foldername*/, engine::Camera* camera) {
  return CameraCapture::CaptureTv(camera, cutx, cuty, camoffsetx, cammoffsety, finalwidth, finalheight);
}

void LuaHelper::SaveToFile(engine::Texture2D* texture) { CameraCapture::Save(texture); }

// Deletes one regular file under "AssetsPackage" in the data folder. Each refusal is logged and
// returns false; otherwise the result is that of the deletion itself.
bool LuaHelper::DelByPath(const std::string& path) {
  // With an empty data folder, the joined path would start at the root of the file system.
  if (engine::Application::dataPath().empty()) {
    engine::Debug::LogError("DelByPath: the application has no data folder");
    return false;
  }
  // Built ahead of the path check, but not used until the check has passed.
  const std::string fullPath = engine::Application::dataPath() + "/AssetsPackage/" + path;
  // Script input: it may only name a file inside the resource folder.
  if (!SafePath::IsSafeRelativePath(path)) {
    engine::Debug::LogError("DelByPath: refused a path outside \"AssetsPackage\": " + SafePath::Printable(path));
    return false;
  }
  std::error_code ec;
  // The error_code overload reports trouble as false instead of throwing. Folders also fail this
  // test, so they can't be deleted through here.
  if (!std::filesystem::is_regular_file(fullPath, ec)) {
    engine::Debug::LogError("本地路径文件不存在 ：" + fullPath);
    return false;
  }
  return GameUtility::SafeDeleteFile(fullPath);
}

// ---- resources ---------------------------------------------------------------

std::string LuaHelper::getResUrl() { return Setting::SERVER_RESOURCE_ADDR(); }

// Wipes the downloaded files, waits for the client to be rebuilt and only then loads scene 0,
// whose GameLaunch runs the whole start-up again. The scene load is started but not awaited.
engine::Routine LuaHelper::clearAssetBundles() {
  // Unlike the updater's clearing, the update records in the preferences stay.
  GameUtility::SafeDeleteDir(AssetBundleUtility::GetPersistentDataPath());
  co_await AssetbundleUpdater::RebuildClient();
  engine::SceneManager::LoadSceneAsync(0);
}

// Runs the routine on the CoroutineSystem singleton, so the script needs no component of its own
// to start it.
engine::Coroutine LuaHelper::LoadResourceAsync(const std::string& path, const engine::TypeInfo* assetType,
                                               LoadCallback cb) {
  return CoroutineSystem::Instance()->CreatCoroutine(IELoadResourceAsync(path, assetType, std::move(cb)));
}

// Path and callback are taken by value because the coroutine still needs them after the caller has
// returned.
engine::Routine LuaHelper::IELoadResourceAsync(std::string path, const engine::TypeInfo* assetType, LoadCallback cb) {
  std::shared_ptr<engine::ResourceRequest> request = engine::Resources::LoadAsync(path, assetType);
  engine::Ref<engine::Object> asset = request->asset();  // reading it completes the load
  // The wait comes after the load is complete, so the callback runs in a later frame and never
  // inside the call that started the load.
  co_await engine::NextFrame();
  if (cb) cb(asset);
}

// ---- UI events -----------------------------------------------------------------

void LuaHelper::AddButtonOnClick(GameObject* go, std::function<void(GameObject*)> luaCB) {
  if (!Alive(go)) Missing("AddButtonOnClick", "the object");
  engine::Button* button = go->GetComponent<engine::Button>();
  if (!button) button = go->AddComponent<engine::Button>();
  // Listeners are cleared before the callback is checked, so passing nil removes the old handler,
  // and setting one twice doesn't fire it twice.
  button->onClick().RemoveAllListeners();
  if (!luaCB) return;
  // The listener holds a Ref and reads the pointer when the click comes, instead of keeping the
  // raw pointer.
  engine::Ref<GameObject> self(go);
  button->onClick().AddListener([self, luaCB] { luaCB(self.get()); });
}

// Removes all click listeners, including those not added through AddButtonOnClick. A missing
// object or button is no error here.
void LuaHelper::RemoveButtonOnClick(GameObject* go) {
  if (!Alive(go)) return;
  if (engine::Button* button = go->GetComponent<engine::Button>()) button->onClick().RemoveAllListeners();
}

namespace {

// Wraps a script callback that wants only the object's name. An empty callback gives an empty
// delegate, so assigning the result clears the event; without the early return, the wrapper would
// be set and call an empty function.
UIEventListener::VoidDelegate NameHandler(LuaHelper::NameCallback cb) {
  if (!cb) return {};
  return [cb](GameObject* g) { cb(g ? g->name() : std::string()); };
}

// An empty callback clears the event, as in NameHandler. A null event reaches the script as a
// default record, so it always gets a value.
UIEventListener::PointerDelegate DragHandler(LuaHelper::DragCallback cb) {
  if (!cb) return {};
  // The script gets its own copy of the event data (the event system's record lives on).
  return [cb](GameObject* g, engine::PointerEventData* e) { cb(g, e ? *e : engine::PointerEventData()); };
}

}  // namespace

// This and the five functions below each assign a single delegate, so a new callback replaces the
// previous one and nil removes it. When Get returns no listener, the call does nothing.
void LuaHelper::OnPointerDown(GameObject* go, NameCallback cb) {
  if (UIEventListener* l = UIEventListener::Get(go)) l->onDown = NameHandler(std::move(cb));
}
void LuaHelper::OnPointerUp(GameObject* go, NameCallback cb) {
  if (UIEventListener* l = UIEventListener::Get(go)) l->onUp = NameHandler(std::move(cb));
}
void LuaHelper::BeginDrag(GameObject* go, DragCallback cb) {
  if (UIEventListener* l = UIEventListener::Get(go)) l->onBeginDrag = DragHandler(std::move(cb));
}
void LuaHelper::DragUI(GameObject* go, DragCallback cb) {
  if (UIEventListener* l = UIEventListener::Get(go)) l->onDrag = DragHandler(std::move(cb));
}
void LuaHelper::DropUI(GameObject* go, DragCallback cb) {
  if (UIEventListener* l = UIEventListener::Get(go)) l->onDrop = DragHandler(std::move(cb));
}
void LuaHelper::EndDrag(GameObject* go, DragCallback cb) {
  if (UIEventListener* l = UIEventListener::Get(go)) l->onEndDrag = DragHandler(std::move(cb));
}

// ---- typed containers and delegates --------------------------------------------

std::shared_ptr<engine::TypedArray> LuaHelper::CreateArrayInstance(const engine::ElementType& itemType,
                                                                   int itemCount) {
  return std::make_shared<engine::TypedArray>(itemType, itemCount);
}

std::shared_ptr<engine::GenericType> LuaHelper::MakeGenericListType(const engine::ElementType& itemType) {
  return std::make_shared<engine::GenericType>(engine::GenericType::Kind::List, std::vector{itemType});
}

std::shared_ptr<engine::TypedList> LuaHelper::CreateListInstance(const engine::ElementType& itemType) {
  return std::make_shared<engine::TypedList>(itemType);
}

std::shared_ptr<engine::GenericType> LuaHelper::MakeGenericDictionaryType(const engine::ElementType& keyType,
                                                                          const engine::ElementType& valueType) {
  // The order is fixed: key type first, value type second.
  return std::make_shared<engine::GenericType>(engine::GenericType::Kind::Dictionary,
                                               std::vector{keyType, valueType});
}

std::shared_ptr<engine::TypedDictionary> LuaHelper::CreateDictionaryInstance(const engine::ElementType& keyType,
                                                                             const engine::ElementType& valueType) {
  return std::make_shared<engine::TypedDictionary>(keyType, valueType);
}

// Describes a callback type by its parameter types; an empty list stands for one without
// parameters. The error text spells out the limit, so it has to change together with
// kMaxActionParams.
std::shared_ptr<engine::GenericType> LuaHelper::MakeGenericActionType(
    const std::vector<engine::ElementType>& paramTypes) {
  if (paramTypes.size() > engine::GenericType::kMaxActionParams)
    throw ReflectError("LuaHelper.MakeGenericActionType: at most 3 parameter types, got " +
                       std::to_string(paramTypes.size()));
  return std::make_shared<engine::GenericType>(engine::GenericType::Kind::Action, paramTypes);
}

// Binds a static method: the empty Value in the target's place says that there is no object to
// call it on.
engine::Value LuaHelper::CreateActionDelegate(const engine::TypeInfo* type, const std::string& methodName,
                                              const std::vector<engine::ElementType>& paramTypes) {
  if (!type) Missing("CreateActionDelegate", "the type");
  return engine::ActionDelegate::Bind(MakeGenericActionType(paramTypes), *type, engine::Value(), methodName);
}

// Accepts whatever the script passes first and works out the class to search for the method. A
// class goes on to the overload above and binds a static method; an object or instance is bound
// together with its class. All other kinds throw.
engine::Value LuaHelper::CreateActionDelegate(const engine::Value& target, const std::string& methodName,
                                              const std::vector<engine::ElementType>& paramTypes) {
  const engine::TypeInfo* type = nullptr;
  switch (target.kind()) {
    case engine::Value::Kind::Type: return CreateActionDelegate(target.AsType(), methodName, paramTypes);
    case engine::Value::Kind::Object: {
      engine::Object* o = target.AsObject().get();
      if (!o) Missing("CreateActionDelegate", "the target object");
      // The registry is asked for the type of the object at hand, so the script needn't name it.
      type = engine::TypeRegistry::Get().TypeOf(o);
      break;
    }
    case engine::Value::Kind::Instance: {
      const engine::Value::Instance& inst = target.AsInstance();
      // An instance may carry its description; if it doesn't, the registry is searched by its C++
      // type.
      type = inst.type ? inst.type : engine::TypeRegistry::Get().Find(std::type_index(*inst.cpp));
      break;
    }
    case engine::Value::Kind::Nil: Missing("CreateActionDelegate", "the target");
    default:
      throw ReflectError("LuaHelper.CreateActionDelegate: expected a class, an object or an instance, got " +
                         target.TypeName());
  }
  // Reached when the registry knows no such class. Bind takes the description by reference, so a
  // null must stop here.
  if (!type) throw ReflectError("LuaHelper.CreateActionDelegate: the target's class is not described");
  return engine::ActionDelegate::Bind(MakeGenericActionType(paramTypes), *type, target, methodName);
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  using H = LuaHelper;
  ClassBuilder<LuaHelper>("", "LuaHelper")
      .Static()
      .StaticMethod("SetGameObjectPosition", &H::SetGameObjectPosition, {"go", "x", "y", "z", Arg("isLocal", false)})
      .StaticMethod("SetGameObjectPositionByTarget", &H::SetGameObjectPositionByTarget,
                    {"go", "target", "offsetX", "offsetY", "offsetZ", Arg("isLocal", false)})
      .StaticMethod("SetGameObjectScale", &H::SetGameObjectScale, {"go", "x", "y", "z"})
      .StaticMethod("SetGameObjectRotation", &H::SetGameObjectRotation, {"go", "x", "y", "z", Arg("isLocal", false)})
      .StaticMethod("SetGameObjectRotationByTarget", &H::SetGameObjectRotationByTarget,
                    {"go", "target", "x", "y", "z", Arg("isLocal", false), Arg("withoutZ", false)})
      .StaticMethod("SetLocalPosition", &H::SetLocalPosition, {"go", "x", "y", "z"})
      .StaticMethod("SetUIPositionByTarget", &H::SetUIPositionByTarget,
                    {"cam", "go", "target", "offsetX", "offsetY", "offsetZ", "scaleDefaultZ"})
      .StaticMethod("GetGameObjectXorYOnScreen", &H::GetGameObjectXorYOnScreen, {"cam", "go", "isY"})
      .StaticMethod("GetPos", &H::GetPos, {"go", "v2"})
      .StaticMethod("ChangeRotation", &H::ChangeRotation, {"x", "y", "z", "forward"})
      .StaticMethod("RayFunction", &H::RayFunction, {"ray", "hit", "length", "layer"})
      .StaticMethod("AddMissingComponent", &H::AddMissingComponent, {"go", "cmpType"})
      .StaticMethod("IsTouch", &H::IsTouch)
      .StaticMethod("IsOnMobile", &H::IsOnMobile)
      .StaticMethod("getPlatform", &H::getPlatform)
      // The string helpers refuse nil: a missing text is the script's error.
      .StaticMethod("ReplaceString", &H::ReplaceString,
                    {Required("srcString"), Required("findString"), Required("replaceString")})
      .StaticMethod("GetStringLength", &H::GetStringLength, {Required("srcString")})
      .StaticMethod("SubString", &H::SubString, {Required("srcString"), "startIdx", "count"})
      .StaticMethod("MD5", &H::MD5, {Required("source")})
      .StaticMethod("ZipText", &H::ZipText, {Required("text")})
      .StaticMethod("ZipBytes", &H::ZipBytes, {Required("inputBytes")})
      .StaticMethod("UnZipToText", &H::UnZipToText, {"zippedText"})
      .StaticMethod("UnZipToBytes",
                    [](std::string zipped) {
                      // A failed unpacking becomes nil, so a script can tell it from an empty byte
                      // array.
                      auto bytes = LuaHelper::UnZipToBytes(zipped);
                      return bytes ? ValueTraits<std::vector<uint8_t>>::To(*bytes) : Value();
                    },
                    {"zippedText"})
      .StaticMethod("CaptureCamera", &H::CaptureCamera,
                    {"cutx", "cuty", "camoffsetx", "cammoffsety", "finalwidth", "finalheight", "foldername"})
      .StaticMethod("CaptureTvCamera", &H::CaptureTvCamera,
                    {"cutx", "cuty", "camoffsetx", "cammoffsety", "finalwidth", "finalheight", "foldername", "camera"})
      .StaticMethod("ScaleTexture", &H::ScaleTexture, {"source", "targetWidth", "targetHeight"})
      .StaticMethod("SaveToFile", &H::SaveToFile, {"texture"})
      .StaticMethod("DelByPath", &H::DelByPath, {"path"})
      .StaticMethod("setResUrl", &H::setResUrl, {"url"})
      .StaticMethod("getResUrl", &H::getResUrl)
      .StaticMethod("clearAssetBundles", &H::clearAssetBundles)
      .StaticMethod("LoadResourceAsync", &H::LoadResourceAsync, {"path", "assetType", "cb"})
      .StaticMethod("IELoadResourceAsync", &H::IELoadResourceAsync, {"path", "assetType", "cb"})
      .StaticMethod("AddButtonOnClick", &H::AddButtonOnClick, {"go", "luaCB"})
      .StaticMethod("RemoveButtonOnClick", &H::RemoveButtonOnClick, {"go"})
      .StaticMethod("OnPointerDown", &H::OnPointerDown, {"go", "cb"})
      .StaticMethod("OnPointerUp", &H::OnPointerUp, {"go", "cb"})
      .StaticMethod("BeginDrag", &H::BeginDrag, {"go", "cb"})
      .StaticMethod("DragUI", &H::DragUI, {"go", "cb"})
      .StaticMethod("DropUI", &H::DropUI, {"go", "cb"})
      .StaticMethod("EndDrag", &H::EndDrag, {"go", "cb"})
      .StaticMethod("CreateArrayInstance", &H::CreateArrayInstance, {"itemType", "itemCount"})
      .StaticMethod("MakeGenericListType", &H::MakeGenericListType, {"itemType"})
      .StaticMethod("CreateListInstance", &H::CreateListInstance, {"itemType"})
      .StaticMethod("MakeGenericDictionaryType", &H::MakeGenericDictionaryType, {"keyType", "valueType"})
      .StaticMethod("CreateDictionaryInstance", &H::CreateDictionaryInstance, {"keyType", "valueType"})
      .StaticMethod("MakeGenericActionType", &H::MakeGenericActionType, {Arg("paramTypes", Value())})
      // The first argument is a class (a static method) or the target object or instance.
      .StaticMethod("CreateActionDelegate",
                    [](const Value& typeOrTarget, const std::string& methodName,
                       const std::vector<ElementType>& paramTypes) {
                      // The C++ name is overloaded, so its address alone would be ambiguous. The
                      // lambda picks the Value overload, which also handles classes.
                      return LuaHelper::CreateActionDelegate(typeOrTarget, methodName, paramTypes);
                    },
                    {"typeOrTarget", "methodName", Arg("paramTypes", Value())});
}
