/*
 * Bridges the game's scripts and the Android Java helper in both directions. Outgoing methods pass
 * their arguments to a static Java method of the helper class and hand back its result, or a fixed
 * true where there is none to report. Incoming methods take one string and send it through
 * Forward, which finds the matching global Lua function, keeps its handle in a member and calls
 * it. Restart empties those handles so that the next message looks the functions up again. The
 * reflection block at the end publishes the methods by name.
 */
#include "src/sdk/SDKManager.h"

#include <string_view>

#include "engine/java/AndroidJavaClass.h"
#include "engine/log/Debug.h"
#include "engine/reflect/ClassBuilder.h"
#include "src/core/Logger.h"
#include "src/lua/LuaManager.h"
#include "src/lua/binding/LuaEnv.h"

namespace SDK {

namespace {

// Java classes are found by these full names at run time, so a rename on the Java side must be
// matched here or the calls fail.
constexpr const char* kHelperClass = "com.Quorvane.Morvex2019.LittleGameHelper";
constexpr const char* kWifiHelperClass = "com.Quorvane.Zu2019.LittleGameHelper";

// A fresh handle per call: the Java side may be replaced at any time.
engine::AndroidJavaClass Helper() { return engine::AndroidJavaClass(kHelperClass); }

// The login argument as it is logged: the text between the first and the last
// underscore becomes "***" ("chan_***_uid"), so ids that hold underscores
// themselves lose a part too, never the other way round. An argument without
// two underscores can't be told apart from a bare token, so it is masked
// whole; an empty one stays empty.
std::string MaskLoginArgument(std::string_view arg) {
  if (arg.empty()) return {};
  size_t first = arg.find('_');
  size_t last = arg.rfind('_');
  // One underscore makes both searches stop at the same place: "tok_7" gives 3 and 3, so it is
  // logged as "***".
  if (first == std::string_view::npos || first == last) return "***";
  // Both outer underscores are kept. For "a_b_c_d" first is 1 and last is 5, which gives "a_" +
  // "***" + "_d".
  return std::string(arg.substr(0, first + 1)) + "***" + std::string(arg.substr(last));
}

// "prefix" then the six role fields, joined by full-width commas.
std::string JuHeLine(const char* prefix, const std::string& roleCreateTime, const std::string& roleId,
                     const std::string& roleLevel, const std::string& roleName, const std::string& serverId,
                     const std::string& serverName) {
  // Spelled as UTF-8 bytes, so the logged character does not depend on the encoding the compiler
  // assumes for the source.
  constexpr const char* kComma = "\xEF\xBC\x8C";  // U+FF0C
  std::string line = std::string(prefix) + kComma + roleCreateTime;
  // Pointers let the loop walk the fields without copying the strings; their order here is the
  // order in the log.
  for (const std::string* part : {&roleId, &roleLevel, &roleName, &serverId, &serverName}) {
    line += kComma;
    line += *part;
  }
  return line;
}

}  // namespace

// ---- outgoing ---------------------------------------------------------------

bool SDKManager::Login() {
  // Logged before the call, so the line records the attempt and not its outcome.
  engine::Debug::Log("SDK Login Java");
  Helper().CallStatic("login", 1);
  // True means that the call was issued. The outcome of the login is not known here;
  // OnLoginSuccess handles that message.
  return true;
}

std::string SDKManager::getAppName() { return Helper().CallStatic<std::string>("getAppName"); }

// Turns the Java boolean into 1 or 0 for callers that expect a number.
int SDKManager::getOpenFromBox() { return Helper().CallStatic<bool>("getOpenFromBox") ? 1 : 0; }

bool SDKManager::doSubmitHyData(const std::string& eventName, const std::string& publicData,
                                const std::string& userData, const std::string& eventData) {
  // Java receives the strings by position, so their order must stay in step with the helper's
  // parameters.
  Helper().CallStatic("doSubmitHyData", eventName, publicData, userData, eventData);
  return true;
}

bool SDKManager::doSubmitByteDanceEvent(const std::string& eventName, const std::string& eventData) {
  Helper().CallStatic("doSubmitByteDanceEvent", eventName, eventData);
  return true;
}

std::string SDKManager::getSDKParam(const std::string& pName) {
  return Helper().CallStatic<std::string>("getSDKParam", pName);
}

std::string SDKManager::getRegTime() { return Helper().CallStatic<std::string>("getRegTime"); }

bool SDKManager::doJuHeSubmitGameDataCreate(const std::string& roleCreateTime, const std::string& roleId,
                                            const std::string& roleLevel, const std::string& roleName,
                                            const std::string& serverId, const std::string& serverName) {
  // The first line carries the six values and the second just the method name, so one submission
  // leaves two log entries.
  engine::Debug::Log(JuHeLine("SDK doJuHeSubmitGameDataCreate Java", roleCreateTime, roleId, roleLevel, roleName,
                              serverId, serverName));
  engine::Debug::Log("SDK doJuHeSubmitGameDataCreate Java");
  Helper().CallStatic("doJuHeSubmitGameDataCreate", roleCreateTime, roleId, roleLevel, roleName, serverId,
                      serverName);
  return true;
}

bool SDKManager::doJuHeSubmitGameDataLogin(const std::string& roleCreateTime, const std::string& roleId,
                                           const std::string& roleLevel, const std::string& roleName,
                                           const std::string& serverId, const std::string& serverName) {
  engine::Debug::Log(JuHeLine("SDK doJuHeSubmitGameDataLogin Java", roleCreateTime, roleId, roleLevel, roleName,
                              serverId, serverName));
  engine::Debug::Log("SDK doJuHeSubmitGameDataLogin Java");
  // The same six fields go out for create, login and level-up; the Java method name alone tells
  // the helper which event it is.
  Helper().CallStatic("doJuHeSubmitGameDataLogin", roleCreateTime, roleId, roleLevel, roleName, serverId,
                      serverName);
  return true;
}

bool SDKManager::doJuHeSubmitGameDataLevelup(const std::string& roleCreateTime, const std::string& roleId,
                                             const std::string& roleLevel, const std::string& roleName,
                                             const std::string& serverId, const std::string& serverName) {
  engine::Debug::Log(JuHeLine("SDK doJuHeSubmitGameDataLevelup Java", roleCreateTime, roleId, roleLevel, roleName,
                              serverId, serverName));
  engine::Debug::Log("SDK doJuHeSubmitGameDataLevelup Java");
  Helper().CallStatic("doJuHeSubmitGameDataLevelup", roleCreateTime, roleId, roleLevel, roleName, serverId,
                      serverName);
  return true;
}

float SDKManager::getBatteryPower() { return Helper().CallStatic<float>("getBatteryPower"); }

// JNI finds a method by a signature that includes the return type, so the type given here has to
// agree with the Java declaration.
int SDKManager::getWifiRssi() { return Helper().CallStatic<std::int32_t>("getWifiRssi"); }

bool SDKManager::openURL(const std::string& url) {
  Helper().CallStatic("openURL", url);
  return true;
}

// Returns nothing to the caller; payment messages are handled separately in OnPaymentCallback. The
// price stays a string all the way, so no rounding happens here.
void SDKManager::payment(const std::string& productName, const std::string& productId, const std::string& orderId,
                         const std::string& price, const std::string& extra, const std::string& roleId,
                         const std::string& roleName, const std::string& roleLevel, const std::string& serverId,
                         const std::string& serverName) {
  Helper().CallStatic("payment", productName, productId, orderId, price, extra, roleId, roleName, roleLevel,
                      serverId, serverName);
}

// The Java method has a different name from this one, so search the helper for getMacAddress when
// tracing the value.
std::string SDKManager::getDeviceId() { return Helper().CallStatic<std::string>("getMacAddress"); }

std::string SDKManager::getAppBuild() { return Helper().CallStatic<std::string>("getAppBuild"); }

std::string SDKManager::getAppVersion() { return Helper().CallStatic<std::string>("getAppVersion"); }

std::string SDKManager::getWifi4G() {
  // This query goes to the second helper class, so it can't use Helper().
  return engine::AndroidJavaClass(kWifiHelperClass).CallStatic<std::string>("getWifi4G");
}

// Asks Java each time; the cpServerId member filled by setCpServerId is not consulted.
std::string SDKManager::getCpServerId() { return Helper().CallStatic<std::string>("getCpServerId"); }

// ---- shell side -------------------------------------------------------------

void SDKManager::setCpServerId(const std::string& serverId) { cpServerId = serverId; }

// The co_return makes this a coroutine, so a caller can run it as a routine although it has no
// work to do.
engine::Routine SDKManager::Initialize() { co_return; }

// A handle that is still alive is reused by Forward without a new lookup. Emptying all three here
// lets functions that scripts have since redefined take effect.
void SDKManager::Restart() {
  OnLoginSuccessLua = LuaFunction();
  OnPayCallLua = LuaFunction();
  OnLogoutCallLua = LuaFunction();
}

void SDKManager::Deinitialize() {}

// ---- incoming ---------------------------------------------------------------

bool SDKManager::Forward(LuaFunction& handle, const char* global, const std::string& firstLine,
                         const char* secondLine, const std::string& arg) {
  // Written before the lookup, so a message leaves a trace even if no Lua function takes it. The
  // caller builds the text, which lets the login mask its argument.
  engine::Debug::Log(firstLine);
  // A handle whose environment was replaced would swallow the message
  // silently, so it counts as empty and the new environment is asked.
  if (!handle.alive()) {
    handle = LuaFunction();
    // The handle is a reference to the caller's member, so a successful lookup serves later
    // messages too. Without an environment it stays empty and the next message tries again.
    if (LuaEnv* env = LuaManager::Instance()->GetLuaEnv()) handle = env->GetGlobalFunction(global);
  }
  // Also logged when the lookup found nothing, so this line does not prove that Lua was called.
  engine::Debug::Log(secondLine);
  // Nothing is queued: a message that arrives before its Lua function exists is dropped.
  if (!handle) return false;
  LuaError error;
  // A script error is logged under the global's name and reported as false, while the handle is
  // kept for the next message.
  if (!handle.Invoke({engine::Value(arg)}, &error)) {
    Logger::LogError("{0} err : {1}", global, error.Text());
    return false;
  }
  return true;
}

// Lua gets the argument unmasked; just the log line is shortened.
void SDKManager::OnLoginSuccess(const std::string& channeluserid_token_userid) {
  // The token must not reach the log (or the error reports built from it).
  if (!Forward(OnLoginSuccessLua, "OnLoginSuccess",
               "OnLoginSuccess" + MaskLoginArgument(channeluserid_token_userid), "OnLoginSuccess Lua",
               channeluserid_token_userid))
    return;
  // Reached after Lua has taken the login without an error. The flag keeps repeated logins from
  // writing the line again.
  if (!crashReportInited) {
    crashReportInited = true;
    engine::Debug::Log("此处开启崩溃上报已禁用");
  }
}

// Scripts must define the global as OnPayCallLua, which differs from this method's name. The
// message is logged in full and Forward's result is not used.
void SDKManager::OnPaymentCallback(const std::string& msg) {
  Forward(OnPayCallLua, "OnPayCallLua", "paymentCallback" + msg, "paymentCallback Lua", msg);
}

// The global looked up is OnLogoutCallLua, again not the method's own name.
void SDKManager::OnLogoutSuccess(const std::string& msg) {
  Forward(OnLogoutCallLua, "OnLogoutCallLua", "OnLogoutCallLua" + msg, "OnLogoutCallLua Lua", msg);
}

// Accepts the message and does nothing, so a call by the registered name still finds a target.
void SDKManager::OnInitSuccess(const std::string&) {}

void SDKManager::OnInitFailed(const std::string&) {}

}  // namespace SDK

// The strings are the names callers outside C++ use, so changing one breaks them even if the C++
// still builds. Argument names follow parameter order, and the three role submissions share one
// list because their parameters are identical. Instance is fetched through a function at each
// read, not stored at registration.
TOLVA_REFLECT {
  using namespace engine;
  using SDK::SDKManager;
  const ArgList juHe = {"roleCreateTime", "roleId", "roleLevel", "roleName", "serverId", "serverName"};
  ClassBuilder<SDKManager>("SDK", "SDKManager")
      .Base<Behaviour>()
      .StaticProperty("Instance", [] { return SDKManager::Instance(); })
      .Field("server", &SDKManager::server)
      .Field("crashReportInited", &SDKManager::crashReportInited)
      .Field("cpServerId", &SDKManager::cpServerId)
      .Method("Login", &SDKManager::Login)
      .Method("getAppName", &SDKManager::getAppName)
      .Method("getOpenFromBox", &SDKManager::getOpenFromBox)
      .Method("doSubmitHyData", &SDKManager::doSubmitHyData, {"eventName", "publicData", "userData", "eventData"})
      .Method("doSubmitByteDanceEvent", &SDKManager::doSubmitByteDanceEvent, {"eventName", "eventData"})
      .Method("getSDKParam", &SDKManager::getSDKParam, {"pName"})
      .Method("getRegTime", &SDKManager::getRegTime)
      .Method("doJuHeSubmitGameDataCreate", &SDKManager::doJuHeSubmitGameDataCreate, juHe)
      .Method("doJuHeSubmitGameDataLogin", &SDKManager::doJuHeSubmitGameDataLogin, juHe)
      .Method("doJuHeSubmitGameDataLevelup", &SDKManager::doJuHeSubmitGameDataLevelup, juHe)
      .Method("getBatteryPower", &SDKManager::getBatteryPower)
      .Method("getWifiRssi", &SDKManager::getWifiRssi)
      .Method("openURL", &SDKManager::openURL, {"url"})
      .Method("payment", &SDKManager::payment,
              {"productName", "productId", "orderId", "price", "extra", "roleId", "roleName", "roleLevel",
               "serverId", "serverName"})
      .Method("getDeviceId", &SDKManager::getDeviceId)
      .Method("getAppBuild", &SDKManager::getAppBuild)
      .Method("getAppVersion", &SDKManager::getAppVersion)
      .Method("getWifi4G", &SDKManager::getWifi4G)
      .Method("getCpServerId", &SDKManager::getCpServerId)
      .Method("setCpServerId", &SDKManager::setCpServerId, {"serverId"})
      .Method("Initialize", &SDKManager::Initialize)
      .Method("Restart", &SDKManager::Restart)
      .Method("Deinitialize", &SDKManager::Deinitialize)
      .Method("OnLoginSuccess", &SDKManager::OnLoginSuccess, {"channeluserid_token_userid"})
      .Method("OnPaymentCallback", &SDKManager::OnPaymentCallback, {"msg"})
      .Method("OnLogoutSuccess", &SDKManager::OnLogoutSuccess, {"msg"})
      .Method("OnInitSuccess", &SDKManager::OnInitSuccess, {"param"})
      .Method("OnInitFailed", &SDKManager::OnInitFailed, {"param"});
}
