/*
 * Checks both directions of the link between the shell's SDKManager and the Java helper classes.
 * Going out, a C++ call looks up a Java class by name on the world's bridge, and recorders
 * registered under those names note the method and arguments and return a preset answer. Coming
 * in, a message named after a method is delivered to the SDKManager object in a later frame and
 * passed on to a global Lua function, whose handle is cached until Restart or a new Lua
 * environment. Log lines are often compared as whole lists, so wording, order and count matter.
 */
#include "src/sdk/SDKManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/java/JavaBridge.h"
#include "engine/java/JavaClassDef.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "src/lua/LuaManager.h"
#include "src/lua/binding/LuaEnv.h"
#include "tests/support/LogCapture.h"

namespace {

using engine::JavaArgs;
using engine::JavaType;
using engine::JavaValue;
using engine::LogType;
using SDK::SDKManager;

// In the table below getWifi4G is the one call that goes to the second class; the others use the
// first.
constexpr const char* kMorvex = "com.Quorvane.Morvex2019.LittleGameHelper";
constexpr const char* kZu = "com.Quorvane.Zu2019.LittleGameHelper";

// Both classes answer the full list, so a call sent to the wrong class is still recorded and shows
// up as a class name mismatch. A Java method reached by a table row has to be listed here;
// getDeviceId, for one, arrives as getMacAddress.
const char* const kJavaMethods[] = {
    "login",         "getAppName",   "getOpenFromBox", "doSubmitHyData",
    "doSubmitByteDanceEvent",        "getSDKParam",    "getRegTime",
    "doJuHeSubmitGameDataCreate",    "doJuHeSubmitGameDataLogin",
    "doJuHeSubmitGameDataLevelup",   "getBatteryPower", "getWifiRssi",
    "openURL",       "payment",      "getMacAddress",  "getAppBuild",
    "getAppVersion", "getWifi4G",    "getCpServerId"};

// "int:1", "string:abc": a Java value as comparable text.
std::string Describe(const JavaValue& v) {
  std::string type(engine::JavaTypeName(v.type()));
  switch (v.type()) {
    case JavaType::Null: return type;
    case JavaType::Bool: return type + ":" + (v.As<bool>() ? "true" : "false");
    case JavaType::Int: return type + ":" + std::to_string(v.As<std::int32_t>());
    case JavaType::Float: return type + ":" + std::to_string(v.As<float>());
    case JavaType::String: return type + ":" + v.As<std::string>();
    // Other types carry no readable value here; the type name before the mark still shows a
    // mismatch.
    default: return type + ":?";
  }
}

std::vector<std::string> Describe(const JavaArgs& args) {
  std::vector<std::string> out;
  for (const JavaValue& a : args) out.push_back(Describe(a));
  return out;
}

// One recorded call; the arguments are kept as text, so a wrong type fails as well as a wrong
// value.
struct JavaCall {
  std::string className;
  std::string method;
  std::vector<std::string> args;
};

// Both helper classes answer every method with `answer` and record the calls.
class SDKManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorders are in place before the first use of SDKManager, on the bridge of the world
    // that the member below has already created.
    for (const char* cls : {kMorvex, kZu}) RegisterRecorder(cls);
    sdk_ = SDKManager::Instance();
    LuaManager::Instance();  // its creation logs; keep that out of the captured lines
  }

  void RegisterRecorder(const char* cls) {
    engine::JavaClassDef def(cls);
    for (const char* method : kJavaMethods)
      def.StaticMethod(method, [this, cls, method](const JavaArgs& args) {
        // Runs at the time of the call and reads answer_ then, so a test may set the answer long
        // after SetUp. The captured this ties the recorder to the fixture's lifetime.
        calls_.push_back({cls, method, Describe(args)});
        return answer_;
      });
    bridge().RegisterClass(std::move(def));
  }

  engine::JavaBridge& bridge() { return engine::JavaBridge::Of(world_); }
  // Asks the manager each time rather than keeping a reference, so after a Lua restart the same
  // helper reaches the new environment.
  LuaEnv& lua() { return *LuaManager::Instance()->GetLuaEnv(); }
  void Lua(const std::string& text) {
    LuaCallResult r = lua().DoString(text);
    // A failed ASSERT in a helper leaves the helper alone; the test that called it runs on.
    ASSERT_TRUE(r.ok) << r.error.Text();
  }
  // Values come back as text: a number as 12, a boolean as True or False with a capital.
  std::string Global(const char* name) { return lua().GetGlobal(name).ToString(); }
  std::vector<std::string> InfoLines(const tolva::test::LogCapture& log) { return log.Texts(LogType::Log); }

  engine::World world_;
  JavaValue answer_;
  std::vector<JavaCall> calls_;
  SDKManager* sdk_ = nullptr;
};

// ---- outgoing ---------------------------------------------------------------

struct OutgoingCase {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits and
  // underscores.
  const char* name;
  std::function<std::string(SDKManager&)> call;  // the result as text ("" for none)
  JavaValue answer;
  const char* className;
  const char* method;
  std::vector<std::string> args;
  std::string result;
};

std::vector<OutgoingCase> OutgoingCases() {
  auto b = [](bool v) { return std::string(v ? "true" : "false"); };
  // All three role reports share this argument order, and the distinct values expose any swap.
  const std::vector<std::string> six = {"string:t", "string:r1", "string:5", "string:Ann", "string:s9", "string:S"};
  // Login returns true although Java answers false, so its result is not Java's reply. The submit
  // and openURL rows return true on an empty answer. getOpenFromBox does pass the reply on, as 1
  // or 0, and so has a row for each.
  return {
      {"Login", [b](SDKManager& s) { return b(s.Login()); }, JavaValue(false), kMorvex, "login", {"int:1"}, "true"},
      {"getAppName", [](SDKManager& s) { return s.getAppName(); }, JavaValue("Game"), kMorvex, "getAppName", {},
       "Game"},
      {"getOpenFromBoxTrue", [](SDKManager& s) { return std::to_string(s.getOpenFromBox()); }, JavaValue(true),
       kMorvex, "getOpenFromBox", {}, "1"},
      {"getOpenFromBoxFalse", [](SDKManager& s) { return std::to_string(s.getOpenFromBox()); }, JavaValue(false),
       kMorvex, "getOpenFromBox", {}, "0"},
      {"doSubmitHyData", [b](SDKManager& s) { return b(s.doSubmitHyData("ev", "pub", "usr", "dat")); }, JavaValue(),
       kMorvex, "doSubmitHyData", {"string:ev", "string:pub", "string:usr", "string:dat"}, "true"},
      {"doSubmitByteDanceEvent", [b](SDKManager& s) { return b(s.doSubmitByteDanceEvent("ev", "dat")); },
       JavaValue(), kMorvex, "doSubmitByteDanceEvent", {"string:ev", "string:dat"}, "true"},
      {"getSDKParam", [](SDKManager& s) { return s.getSDKParam("channel"); }, JavaValue("qq"), kMorvex, "getSDKParam",
       {"string:channel"}, "qq"},
      {"getRegTime", [](SDKManager& s) { return s.getRegTime(); }, JavaValue("2020-01-02"), kMorvex, "getRegTime", {},
       "2020-01-02"},
      {"doJuHeSubmitGameDataCreate",
       [b](SDKManager& s) { return b(s.doJuHeSubmitGameDataCreate("t", "r1", "5", "Ann", "s9", "S")); }, JavaValue(),
       kMorvex, "doJuHeSubmitGameDataCreate", six, "true"},
      {"doJuHeSubmitGameDataLogin",
       [b](SDKManager& s) { return b(s.doJuHeSubmitGameDataLogin("t", "r1", "5", "Ann", "s9", "S")); }, JavaValue(),
       kMorvex, "doJuHeSubmitGameDataLogin", six, "true"},
      {"doJuHeSubmitGameDataLevelup",
       [b](SDKManager& s) { return b(s.doJuHeSubmitGameDataLevelup("t", "r1", "5", "Ann", "s9", "S")); },
       JavaValue(), kMorvex, "doJuHeSubmitGameDataLevelup", six, "true"},
      {"getBatteryPower", [](SDKManager& s) { return std::to_string(s.getBatteryPower()); }, JavaValue(0.25f),
       kMorvex, "getBatteryPower", {}, std::to_string(0.25f)},
      {"getWifiRssi", [](SDKManager& s) { return std::to_string(s.getWifiRssi()); }, JavaValue(-61), kMorvex,
       "getWifiRssi", {}, "-61"},
      {"openURL", [b](SDKManager& s) { return b(s.openURL("https://example.org/a?b=1")); }, JavaValue(), kMorvex,
       "openURL", {"string:https://example.org/a?b=1"}, "true"},
      {"payment",
       [](SDKManager& s) {
         // Ten strings in a fixed order and no return value, so the recorded call is the whole
         // check.
         s.payment("Gems", "p1", "o2", "6.00", "x", "r3", "Ann", "7", "s9", "S");
         return std::string();
       },
       JavaValue(), kMorvex, "payment",
       {"string:Gems", "string:p1", "string:o2", "string:6.00", "string:x", "string:r3", "string:Ann", "string:7",
        "string:s9", "string:S"},
       ""},
      {"getDeviceId", [](SDKManager& s) { return s.getDeviceId(); }, JavaValue("aa:bb"), kMorvex, "getMacAddress", {},
       "aa:bb"},
      {"getAppBuild", [](SDKManager& s) { return s.getAppBuild(); }, JavaValue("42"), kMorvex, "getAppBuild", {},
       "42"},
      {"getAppVersion", [](SDKManager& s) { return s.getAppVersion(); }, JavaValue("1.2.3"), kMorvex,
       "getAppVersion", {}, "1.2.3"},
      {"getWifi4G", [](SDKManager& s) { return s.getWifi4G(); }, JavaValue("4g"), kZu, "getWifi4G", {}, "4g"},
      {"getCpServerId", [](SDKManager& s) { return s.getCpServerId(); }, JavaValue("77"), kMorvex, "getCpServerId",
       {}, "77"},
  };
}

class SDKManagerOutgoingTest : public SDKManagerTest, public ::testing::WithParamInterface<OutgoingCase> {};

TEST_P(SDKManagerOutgoingTest, CallsTheJavaMethodWithItsArgumentsAndReturnsItsResult) {
  const OutgoingCase& c = GetParam();
  answer_ = c.answer;
  EXPECT_EQ(c.call(*sdk_), c.result);
  // One entry exactly: no retry and no extra call. It has to be an ASSERT, as the lines below
  // index the first entry.
  ASSERT_EQ(calls_.size(), 1u);
  EXPECT_EQ(calls_[0].className, c.className);
  EXPECT_EQ(calls_[0].method, c.method);
  EXPECT_EQ(calls_[0].args, c.args);
}

INSTANTIATE_TEST_SUITE_P(Table, SDKManagerOutgoingTest, ::testing::ValuesIn(OutgoingCases()),
                         [](const ::testing::TestParamInfo<OutgoingCase>& info) { return info.param.name; });

TEST_F(SDKManagerTest, TheClassIsLookedUpAnewOnEveryCall) {
  answer_ = JavaValue("first");
  EXPECT_EQ(sdk_->getAppName(), "first");
  // Registering under a name already in use replaces the class, and this one has getAppName alone.
  engine::JavaClassDef replaced(kMorvex);
  replaced.StaticMethod("getAppName", [](const JavaArgs&) { return JavaValue("second"); });
  bridge().RegisterClass(std::move(replaced));
  EXPECT_EQ(sdk_->getAppName(), "second");

  ASSERT_TRUE(bridge().UnregisterClass(kMorvex));
  // With its class gone the call throws; no earlier lookup is kept to fall back on.
  EXPECT_THROW(sdk_->getAppName(), engine::JavaException);
  EXPECT_EQ(sdk_->getWifi4G(), "first") << "the other class is still there";
}

TEST_F(SDKManagerTest, BridgeErrorsPropagateUnchanged) {
  answer_ = JavaValue(7);  // not a string
  EXPECT_THROW(sdk_->getAppName(), engine::JavaException);
  engine::JavaClassDef failing(kMorvex);
  failing.StaticMethod("login", [](const JavaArgs&) -> JavaValue { throw std::runtime_error("sdk not ready"); });
  bridge().RegisterClass(std::move(failing));
  // Caught by hand to read the message: the runtime_error thrown in the Java method arrives as a
  // JavaException that still holds its text.
  try {
    sdk_->Login();
    ADD_FAILURE() << "no exception";
  } catch (const engine::JavaException& e) {
    EXPECT_NE(std::string(e.what()).find("sdk not ready"), std::string::npos) << e.what();
  }
}

TEST_F(SDKManagerTest, LoginAndJuHeOperationsLogBeforeTheCall) {
  tolva::test::LogCapture log;
  sdk_->Login();
  sdk_->doJuHeSubmitGameDataCreate("1700000000", "r1", "5", "安娜", "s9", "一区");
  sdk_->doJuHeSubmitGameDataLogin("a", "b", "c", "d", "e", "f");
  sdk_->doJuHeSubmitGameDataLevelup("", "", "", "", "", "");
  // Login writes one line; each of the three role reports writes a line with its arguments and
  // then a bare one. Empty arguments keep their separators.
  EXPECT_EQ(InfoLines(log), (std::vector<std::string>{
                                "SDK Login Java",
                                "SDK doJuHeSubmitGameDataCreate Java，1700000000，r1，5，安娜，s9，一区",
                                "SDK doJuHeSubmitGameDataCreate Java",
                                "SDK doJuHeSubmitGameDataLogin Java，a，b，c，d，e，f",
                                "SDK doJuHeSubmitGameDataLogin Java",
                                "SDK doJuHeSubmitGameDataLevelup Java，，，，，，",
                                "SDK doJuHeSubmitGameDataLevelup Java",
                            }));
  ASSERT_EQ(calls_.size(), 4u);
}

TEST_F(SDKManagerTest, ShellSideStateAndInitialize) {
  EXPECT_EQ(sdk_->server, 0);
  EXPECT_FALSE(sdk_->crashReportInited);
  EXPECT_EQ(sdk_->cpServerId, "0");
  EXPECT_EQ(sdk_->gameObject()->name(), "SDKManager") << "the name the Java side addresses";

  answer_ = JavaValue("from-java");
  // Sets the shell's own field and makes no Java call. getCpServerId ignores that field and asks
  // Java, so the two may differ, here 1234 and from-java.
  sdk_->setCpServerId("1234");
  EXPECT_EQ(sdk_->cpServerId, "1234");
  EXPECT_EQ(sdk_->getCpServerId(), "from-java");
  EXPECT_TRUE(calls_.size() == 1u && calls_[0].method == "getCpServerId");

  tolva::test::LogCapture log;
  engine::Coroutine init = sdk_->StartCoroutine(sdk_->Initialize());
  // Finished as soon as it is started, with no world step. Neither Initialize nor Deinitialize
  // logs or reaches Java, which the unchanged count of 1 confirms.
  EXPECT_TRUE(init.finished()) << "ends at its first step";
  sdk_->Deinitialize();
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(calls_.size(), 1u);
}

TEST_F(SDKManagerTest, ScriptsReachEveryMemberAndSeeBridgeErrorsAsLuaErrors) {
  answer_ = JavaValue("Game");
  // Goes through the Lua binding: a method, a writable field, a setter with its field, and a call
  // that fails. The answer is a string, so getWifiRssi throws, and pcall must catch it as an
  // ordinary Lua error that names the method.
  Lua("local m = SDK.SDKManager.Instance\n"
      "name = m:getAppName()\n"
      "m.server = 12; server = m.server\n"
      "m:setCpServerId('9'); cp = m.cpServerId\n"
      "inited = m.crashReportInited\n"
      "ok, err = pcall(function() return m:getWifiRssi() end)\n"
      "err = tostring(err)");
  EXPECT_EQ(Global("name"), "Game");
  EXPECT_EQ(Global("server"), "12");
  EXPECT_EQ(sdk_->server, 12);
  EXPECT_EQ(Global("cp"), "9");
  EXPECT_EQ(Global("inited"), "False");
  EXPECT_EQ(Global("ok"), "False") << "a string where an int is expected";
  EXPECT_NE(Global("err").find("getWifiRssi"), std::string::npos) << Global("err");

  // Collects the names that the binding does not know, so that a failure lists them instead of
  // stopping at the first.
  Lua("local m = SDK.SDKManager.Instance\n"
      "names = {}\n"
      "for _, n in ipairs({'Login','getAppName','getOpenFromBox','doSubmitHyData','doSubmitByteDanceEvent',\n"
      "  'getSDKParam','getRegTime','doJuHeSubmitGameDataCreate','doJuHeSubmitGameDataLogin',\n"
      "  'doJuHeSubmitGameDataLevelup','getBatteryPower','getWifiRssi','openURL','payment','getDeviceId',\n"
      "  'getAppBuild','getAppVersion','getWifi4G','getCpServerId','setCpServerId','Initialize','Restart',\n"
      "  'Deinitialize','OnLoginSuccess','OnPaymentCallback','OnLogoutSuccess','OnInitSuccess','OnInitFailed'}) do\n"
      "  if m[n] == nil then names[#names + 1] = n end\n"
      "end\n"
      "missing = table.concat(names, ',')");
  EXPECT_EQ(Global("missing"), "");
}

// ---- incoming ---------------------------------------------------------------

TEST_F(SDKManagerTest, LoginFromJavaReachesLuaWholeAndIsLoggedWithTheTokenMasked) {
  // Appends to a table, so that a message delivered twice or too early would show in the count.
  Lua("logins = {}\nfunction OnLoginSuccess(s) logins[#logins + 1] = s end");
  tolva::test::LogCapture log;
  bridge().SendMessageFromJava("SDKManager", "OnLoginSuccess", "chan42_s3cr3tT0ken_10001");
  Lua("count = #logins");
  EXPECT_EQ(Global("count"), "0") << "delivered in a later frame";
  world_.Step();
  Lua("first = logins[1]; count = #logins");
  EXPECT_EQ(Global("first"), "chan42_s3cr3tT0ken_10001");
  EXPECT_TRUE(sdk_->crashReportInited);
  EXPECT_EQ(InfoLines(log), (std::vector<std::string>{"OnLoginSuccesschan42_***_10001", "OnLoginSuccess Lua",
                                                      "此处开启崩溃上报已禁用"}));

  // From here the log holds the second login alone, without the notice that the first one wrote
  // once the Lua function had been called.
  log.Clear();
  bridge().SendMessageFromJava("SDKManager", "OnLoginSuccess", "chan42_an0therT0ken_10001");
  world_.Step();
  Lua("count = #logins; second = logins[2]");
  EXPECT_EQ(Global("count"), "2");
  EXPECT_EQ(Global("second"), "chan42_an0therT0ken_10001");
  EXPECT_EQ(InfoLines(log), (std::vector<std::string>{"OnLoginSuccesschan42_***_10001", "OnLoginSuccess Lua"}))
      << "the crash-reporter line is written once";
  EXPECT_TRUE(sdk_->crashReportInited);
  EXPECT_FALSE(log.Contains("T0ken"));
}

TEST_F(SDKManagerTest, LoginArgumentsOfAnyShapeAreMaskedInTheLogOnly) {
  struct Case {
    const char* arg;
    const char* logged;
  };
  // With at least two underscores, the text before the first and after the last stays and all
  // between becomes three stars, so ch_an_t0k_en_uid keeps ch and uid. With fewer, the whole text
  // is masked, and an empty one stays empty.
  const Case cases[] = {
      {"", "OnLoginSuccess"},
      {"t0k", "OnLoginSuccess***"},
      {"chan_t0k", "OnLoginSuccess***"},
      {"ch_an_t0k_en_uid", "OnLoginSuccessch_***_uid"},
      {"_t0k_", "OnLoginSuccess_***_"},
      {"__", "OnLoginSuccess_***_"},
  };
  Lua("function OnLoginSuccess(s) got = s end");
  for (const Case& c : cases) {
    tolva::test::LogCapture log;
    sdk_->OnLoginSuccess(c.arg);
    EXPECT_EQ(Global("got"), c.arg);
    std::vector<std::string> lines = InfoLines(log);
    ASSERT_FALSE(lines.empty());
    // Only the first line is compared, because further lines follow it.
    EXPECT_EQ(lines[0], c.logged) << c.arg;
    EXPECT_FALSE(log.Contains("t0k")) << c.arg;
  }
}

TEST_F(SDKManagerTest, HandlersAreCachedUntilRestart) {
  Lua("calls = ''\n"
      "function OnPayCallLua(s) calls = calls .. 'pay1:' .. s .. ';' end\n"
      "function OnLogoutCallLua(s) calls = calls .. 'out1:' .. s .. ';' end\n"
      "function OnLoginSuccess(s) calls = calls .. 'in1;' end");
  sdk_->OnPaymentCallback("a");
  sdk_->OnLogoutSuccess("b");
  sdk_->OnLoginSuccess("x_y_z");
  Lua("function OnPayCallLua(s) calls = calls .. 'pay2:' .. s .. ';' end\n"
      "function OnLogoutCallLua(s) calls = calls .. 'out2:' .. s .. ';' end\n"
      "function OnLoginSuccess(s) calls = calls .. 'in2;' end");
  // The new functions are not seen yet: the handles from the first calls still lead to the old
  // ones.
  sdk_->OnPaymentCallback("c");
  sdk_->OnLogoutSuccess("d");
  sdk_->OnLoginSuccess("x_y_z");
  sdk_->Restart();
  sdk_->OnPaymentCallback("e");
  sdk_->OnLogoutSuccess("f");
  sdk_->OnLoginSuccess("x_y_z");
  EXPECT_EQ(Global("calls"), "pay1:a;out1:b;in1;pay1:c;out1:d;in1;pay2:e;out2:f;in2;");
  EXPECT_TRUE(sdk_->crashReportInited) << "survives Restart";
}

TEST_F(SDKManagerTest, MessageWithoutItsGlobalWritesBothLinesAndNothingElse) {
  tolva::test::LogCapture log;
  sdk_->OnPaymentCallback("order=1;state=ok");
  sdk_->OnLogoutSuccess("bye");
  sdk_->OnLoginSuccess("c_t_u");
  EXPECT_EQ(InfoLines(log),
            (std::vector<std::string>{"paymentCallbackorder=1;state=ok", "paymentCallback Lua", "OnLogoutCallLuabye",
                                      "OnLogoutCallLua Lua", "OnLoginSuccessc_***_u", "OnLoginSuccess Lua"}));
  // Counts messages of every type, so an error or warning for the missing function would fail
  // here.
  EXPECT_EQ(log.Messages().size(), 6u);
  EXPECT_FALSE(sdk_->crashReportInited) << "the login reached no Lua function";

  Lua("function OnPayCallLua(s) paid = s end");
  sdk_->Restart();
  sdk_->OnPaymentCallback("order=2");
  EXPECT_EQ(Global("paid"), "order=2");
}

TEST_F(SDKManagerTest, InitMessagesHaveNoEffect) {
  // Any of the three handlers would set the flag, so a forwarded init message could not go
  // unnoticed.
  Lua("touched = false\n"
      "function OnLoginSuccess() touched = true end\n"
      "function OnPayCallLua() touched = true end\n"
      "function OnLogoutCallLua() touched = true end");
  tolva::test::LogCapture log;
  bridge().SendMessageFromJava("SDKManager", "OnInitSuccess", "p");
  bridge().SendMessageFromJava("SDKManager", "OnInitFailed", "p");
  world_.Step();
  EXPECT_TRUE(log.Messages().empty());
  EXPECT_EQ(Global("touched"), "False");
  EXPECT_FALSE(sdk_->crashReportInited);
}

TEST_F(SDKManagerTest, ScriptErrorInAHandlerIsLoggedAndTheMessageHandlingEnds) {
  Lua("function OnLoginSuccess(s) error('bad login handler') end");
  tolva::test::LogCapture log;
  sdk_->OnLoginSuccess("c_t_u");
  std::vector<std::string> errors = log.Errors();
  ASSERT_EQ(errors.size(), 1u);
  EXPECT_EQ(errors[0].rfind("OnLoginSuccess err : ", 0), 0u) << errors[0];
  EXPECT_NE(errors[0].find("bad login handler"), std::string::npos);
  // The error ends the handling before the flag is set and the notice is written.
  EXPECT_FALSE(sdk_->crashReportInited);
  EXPECT_FALSE(log.Contains("此处开启崩溃上报已禁用"));
}

TEST_F(SDKManagerTest, AReplacedEnvironmentIsNeverCalledAndItsSuccessorIsAsked) {
  // Writes to a C++ field, so a call into the old environment would be visible even after the new
  // one has taken over.
  Lua("function OnPayCallLua(s) SDK.SDKManager.Instance.server = tonumber(s) end");
  sdk_->OnPaymentCallback("1");
  ASSERT_EQ(sdk_->server, 1);
  // Keeps the old environment alive, so a stale handle would still run and set server to 2, and
  // the new one cannot come to lie at the same address.
  std::shared_ptr<LuaEnv> oldEnv = LuaManager::Instance()->luaEnv;
  LuaManager::Instance()->Restart(true);
  ASSERT_NE(LuaManager::Instance()->luaEnv, oldEnv);
  Lua("function OnPayCallLua(s) newEnvGot = s end");
  // No SDKManager::Restart here: the cached handle belongs to the old environment.
  sdk_->OnPaymentCallback("2");
  EXPECT_EQ(Global("newEnvGot"), "2");
  EXPECT_EQ(sdk_->server, 1) << "the old environment's handler ran once only";
}

}  // namespace
