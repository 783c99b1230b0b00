#include "src/core/AndroidSDKHelper.h"

#include "engine/java/AndroidJavaClass.h"
#include "engine/java/AndroidJavaObject.h"

void AndroidSDKHelper::FuncCall(const std::string& methodName, const engine::JavaArgs& param) {
  try {
    engine::AndroidJavaClass player(PlayerClassName);
    auto activity = player.GetStatic<engine::AndroidJavaObject>("currentActivity");
    if (activity) activity.Invoke(methodName, param);
  } catch (...) {
    // The caller's flow goes on either way; the Android side reports the
    // outcome of a call that did run through its own messages.
  }
}
