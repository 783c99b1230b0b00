/*
 * Registers two Java classes on the bridge: an activity class with one ready object in a static
 * field, and a scanner class whose static method checks its arguments and logs the paths. A caller
 * reads the activity from the first and passes it as the context to the second.
 */
#include "src/sdk/desktop/MediaScannerStandIn.h"

#include <string>

#include "engine/java/JavaBridge.h"
#include "engine/java/JavaClassDef.h"
#include "engine/log/Debug.h"
#include "src/core/AndroidSDKHelper.h"

namespace {

using engine::JavaArgs;
using engine::JavaType;
using engine::JavaValue;

// Null passes for either type, since both kinds asked for here are references.
bool IsRef(const JavaValue& v, JavaType t) { return v.type() == t || v.IsNull(); }

}  // namespace

void RegisterMediaScannerStandIns(engine::JavaBridge& bridge) {
  engine::JavaClassDef activityClass(AndroidSDKHelper::GameActivityClassName);
  const engine::JavaObjectPtr activity = activityClass.NewObject();
  activityClass.StaticField("instance", JavaValue(activity));
  // The definition is moved away, so the object and the field have to be made before this.
  bridge.RegisterClass(std::move(activityClass));

  engine::JavaClassDef scanner(AndroidSDKHelper::MediaScannerClassName);
  scanner.StaticMethod("scanFile", [](const JavaArgs& args) {
    // scanFile(Context, String[], String[], OnScanCompletedListener)
    if (args.size() != 4 || !IsRef(args[0], JavaType::Object) || !IsRef(args[1], JavaType::Array) ||
        !IsRef(args[2], JavaType::Array) || !IsRef(args[3], JavaType::Object))
      throw engine::JavaException(std::string("no static method scanFile(object,array,array,object) on ") +
                                  AndroidSDKHelper::MediaScannerClassName + " taking " +
                                  std::to_string(args.size()) + " argument(s) of those types");
    // A null context gets through the type check above, so it is refused separately.
    if (args[0].IsNull()) throw engine::JavaException("scanFile: the context is null");
    for (const JavaValue& path : args[1].As<engine::JavaArray>())
      engine::Debug::Log("MediaScannerConnection.scanFile (desktop stand-in): " + path.As<std::string>());
    return JavaValue();
  });
  bridge.RegisterClass(std::move(scanner));
}
