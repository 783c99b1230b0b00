#pragma once
// AndroidSDKHelper: calls a method of the running Android activity itself
// (the player class's static "currentActivity").
#include <string>

#include "engine/java/JavaValue.h"

class AndroidSDKHelper {
 public:
  AndroidSDKHelper() = delete;

  // The engine's Android player class; the desktop host registers a stand-in.
  static constexpr const char* PlayerClassName = "com.tolva.player.TolvaPlayer";
  // The game's own activity class: its static "instance" is the running activity.
  static constexpr const char* GameActivityClassName = "com.Quorvane.Morvex2019.OrrinPlayerActivity";
  // Android's media index; its static "scanFile" makes a new file show in the gallery.
  static constexpr const char* MediaScannerClassName = "android.media.MediaScannerConnection";

  // Calls the activity's instance method `methodName` with `param` as its
  // arguments. A null activity skips the call; every error (no player class,
  // no such method, the method failing) is swallowed without a message.
  static void FuncCall(const std::string& methodName, const engine::JavaArgs& param);
};
