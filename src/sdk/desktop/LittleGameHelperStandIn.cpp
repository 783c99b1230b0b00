/*
 * Builds one class definition per helper name, both with the same static methods, and registers
 * them on the bridge. Each method is a closure that checks its arguments with Expect before
 * anything else, then gives a fixed value, gives an empty result, or, for login and payment, also
 * queues a message through Answer. The caller of those two therefore gets nothing back from the
 * call itself and has to wait for the message. The closures keep only what they captured at
 * registration, so no call affects a later one.
 */
#include <nlohmann/json.hpp>

#include "src/sdk/desktop/LittleGameHelperStandIn.h"

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/java/JavaBridge.h"
#include "engine/java/JavaClassDef.h"

namespace {

using engine::JavaArgs;
using engine::JavaBridge;
using engine::JavaClassDef;
using engine::JavaType;
using engine::JavaValue;

constexpr const char* kClassNames[] = {"com.Quorvane.Morvex2019.LittleGameHelper",
                                       "com.Quorvane.Zu2019.LittleGameHelper"};

// Raises as a Java method lookup would when the call's signature matches no
// method of that name.
void Expect(const std::string& className, const char* method, const JavaArgs& args,
            const std::vector<JavaType>& types) {
  // A wrong argument count settles the matter here: the loop then breaks before its first read, so
  // args[i++] stays within range.
  bool match = args.size() == types.size();
  size_t i = 0;
  for (JavaType t : types) {
    if (!match) break;
    const JavaValue& a = args[i++];
    // A null carries no type of its own, so it is accepted wherever the parameter is a reference,
    // as in Java, and refused for a primitive such as login's int.
    match = a.type() == t || (a.IsNull() && JavaValue::IsReference(t));
  }
  if (match) return;
  std::string signature;
  // The message lists the types the method wants, not the ones it was given; of the actual
  // arguments only the count is reported.
  for (JavaType t : types) signature += (signature.empty() ? "" : ",") + std::string(engine::JavaTypeName(t));
  throw engine::JavaException("no static method " + std::string(method) + "(" + signature + ") on " + className +
                              " taking " + std::to_string(args.size()) + " argument(s) of those types");
}

std::vector<JavaType> Strings(size_t n) { return std::vector<JavaType>(n, JavaType::String); }

// Four random numbers of eight hex digits each give 32 characters. None is an underscore, so the
// login message has exactly two and its token can be told from the parts around it.
std::string RandomToken() {
  std::random_device random;
  std::string token;
  for (int i = 0; i < 4; ++i) {
    // Eight digits and the closing zero byte.
    char part[9];
    std::snprintf(part, sizeof part, "%08x", static_cast<unsigned>(random()));
    token += part;
  }
  return token;
}

// The answer reaches the scripts the way the device's does: queued on the
// bridge and delivered to "SDKManager" in a later frame.
void Answer(const char* method, std::string message) {
  JavaBridge::Current().SendMessageFromJava("SDKManager", method, std::move(message));
}

JavaClassDef MakeHelper(const std::string& name, const std::string& regTime) {
  JavaClassDef c(name);
  // The stored closure outlives this function, so it copies the class name. It keeps the method
  // name as a bare pointer, which is why callers pass string literals.
  auto value = [&c, name](const char* method, JavaValue answer) {
    c.StaticMethod(method, [name, method, answer](const JavaArgs& args) {
      Expect(name, method, args, {});
      return answer;
    });
  };
  auto ignore = [&c, name](const char* method, size_t strings) {
    c.StaticMethod(method, [name, method, types = Strings(strings)](const JavaArgs& args) {
      Expect(name, method, args, types);
      return JavaValue();
    });
  };

  value("getAppName", JavaValue("Tolva"));
  value("getOpenFromBox", JavaValue(false));
  value("getRegTime", JavaValue(regTime));
  value("getBatteryPower", JavaValue(1.0f));
  value("getWifiRssi", JavaValue(-55));
  // What Android reports to apps for the hardware address.
  value("getMacAddress", JavaValue("02:00:00:00:00:00"));
  value("getAppBuild", JavaValue("1"));
  value("getAppVersion", JavaValue("1.0.0"));
  value("getWifi4G", JavaValue("wifi"));
  value("getCpServerId", JavaValue("0"));
  // Written out because neither helper fits: value accepts no arguments and ignore returns
  // nothing.
  c.StaticMethod("getSDKParam", [name](const JavaArgs& args) {
    Expect(name, "getSDKParam", args, Strings(1));
    return JavaValue("");
  });

  ignore("doSubmitHyData", 4);
  ignore("doSubmitByteDanceEvent", 2);
  ignore("doJuHeSubmitGameDataCreate", 6);
  ignore("doJuHeSubmitGameDataLogin", 6);
  ignore("doJuHeSubmitGameDataLevelup", 6);
  // Opening pages is left to the phone: the desktop starts no programs for scripts.
  ignore("openURL", 1);

  c.StaticMethod("login", [name](const JavaArgs& args) {
    Expect(name, "login", args, {JavaType::Int});
    Answer("OnLoginSuccess", "desktop_" + RandomToken() + "_10001");
    return JavaValue();
  });
  c.StaticMethod("payment", [name](const JavaArgs& args) {
    // All ten strings must be present, though only three are echoed. The ordered JSON type keeps
    // the keys in the order written here.
    Expect(name, "payment", args, Strings(10));
    // productName, productId, orderId, price, ...
    nlohmann::ordered_json answer = {{"result", "success"},
                                     {"orderId", args[2].As<std::string>()},
                                     {"productId", args[1].As<std::string>()},
                                     {"price", args[3].As<std::string>()}};
    // Invalid UTF-8 from a script is replaced, not thrown.
    Answer("OnPaymentCallback", answer.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace));
    return JavaValue();
  });
  return c;
}

}  // namespace

void RegisterLittleGameHelperStandIns(JavaBridge& bridge) {
  // Read once, in seconds since 1970, so both classes report the same time for the whole run.
  const std::string regTime = std::to_string(static_cast<std::int64_t>(std::time(nullptr)));
  for (const char* name : kClassNames) bridge.RegisterClass(MakeHelper(name, regTime));
}
