#pragma once
// SDKManager: the bridge to the Android side's helper class, which wraps the
// channel's login and payment SDK, the analytics services and a few device
// queries.
//
// Outgoing: one operation per static Java method of the helper class. The
// class is looked up anew on every call and nothing Java-side is cached; a
// bridge error (unknown class or method, a Java-side exception, a result of
// the wrong type) is an engine::JavaException that reaches the calling
// script as a Lua error.
//
// Incoming: the Android side sends one-string messages to the scene object
// "SDKManager" (this manager's object). Login, payment and logout results go
// to the scripts' globals "OnLoginSuccess", "OnPayCallLua" and
// "OnLogoutCallLua". Each handle is looked up at the first message of its
// kind and cached, so a global the scripts replace later is not seen until
// Restart empties the cache; a handle whose environment has been replaced
// counts as empty, so a message is never dropped into a dead environment. A
// script error in a handler is logged as an error ("<global> err : ...") and
// ends the handling of that message. The login argument
// ("channeluserid_token_userid") reaches Lua whole but is logged with the
// text between its first and last underscore replaced by "***"
// ("chan_***_uid"; "***" alone when it has fewer than two underscores).
//
// Ownership: the manager lives for the process under "Boot"; the cached
// handles belong to the Lua manager's environment and are only borrowed.
// Main thread only.
#include <string>

#include "engine/routine/Routine.h"
#include "src/core/MonoSingleton.h"
#include "src/lua/binding/LuaFunction.h"

namespace SDK {

class SDKManager : public MonoSingleton<SDKManager> {
 public:
  // A server number kept for the scripts; the shell never touches it.
  int server = 0;
  // True from the first login success that reached Lua; never reset.
  bool crashReportInited = false;
  // The last value given to setCpServerId.
  std::string cpServerId = "0";

  // ---- outgoing -----------------------------------------------------------
  // Asks the Java side to log in (argument 1); the result comes back as the
  // message OnLoginSuccess. Always true.
  bool Login();
  std::string getAppName();
  // 1 when the game was opened from the box, else 0.
  int getOpenFromBox();
  bool doSubmitHyData(const std::string& eventName, const std::string& publicData, const std::string& userData,
                      const std::string& eventData);
  bool doSubmitByteDanceEvent(const std::string& eventName, const std::string& eventData);
  std::string getSDKParam(const std::string& pName);
  std::string getRegTime();
  bool doJuHeSubmitGameDataCreate(const std::string& roleCreateTime, const std::string& roleId,
                                  const std::string& roleLevel, const std::string& roleName,
                                  const std::string& serverId, const std::string& serverName);
  bool doJuHeSubmitGameDataLogin(const std::string& roleCreateTime, const std::string& roleId,
                                 const std::string& roleLevel, const std::string& roleName,
                                 const std::string& serverId, const std::string& serverName);
  bool doJuHeSubmitGameDataLevelup(const std::string& roleCreateTime, const std::string& roleId,
                                   const std::string& roleLevel, const std::string& roleName,
                                   const std::string& serverId, const std::string& serverName);
  float getBatteryPower();
  int getWifiRssi();
  bool openURL(const std::string& url);
  // The result comes back as the message OnPaymentCallback.
  void payment(const std::string& productName, const std::string& productId, const std::string& orderId,
               const std::string& price, const std::string& extra, const std::string& roleId,
               const std::string& roleName, const std::string& roleLevel, const std::string& serverId,
               const std::string& serverName);
  // Java method "getMacAddress".
  std::string getDeviceId();
  std::string getAppBuild();
  std::string getAppVersion();
  // Addresses "com.Quorvane.Zu2019.LittleGameHelper"; every other operation
  // "com.Quorvane.Morvex2019.LittleGameHelper".
  std::string getWifi4G();
  // Asks the Java side; the field cpServerId is not read.
  std::string getCpServerId();

  // ---- shell side ---------------------------------------------------------
  void setCpServerId(const std::string& serverId);
  // A routine that ends at its first step; the launch waits for it.
  engine::Routine Initialize();
  // Drops the cached Lua handles (the Lua environment is being replaced).
  void Restart();
  void Deinitialize();

  // ---- incoming (from the Java side; also offered to the scripts) ---------
  void OnLoginSuccess(const std::string& channeluserid_token_userid);
  void OnPaymentCallback(const std::string& msg);
  void OnLogoutSuccess(const std::string& msg);
  void OnInitSuccess(const std::string& param);
  void OnInitFailed(const std::string& param);

 private:
  // Logs `firstLine`, looks the global up if `handle` holds nothing usable,
  // logs `secondLine` and calls the handle with `arg`. True when the call
  // was made and the script raised no error.
  static bool Forward(LuaFunction& handle, const char* global, const std::string& firstLine,
                      const char* secondLine, const std::string& arg);

  LuaFunction OnLoginSuccessLua;
  LuaFunction OnPayCallLua;
  LuaFunction OnLogoutCallLua;
};

}  // namespace SDK
