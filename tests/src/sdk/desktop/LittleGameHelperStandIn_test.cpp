#include "src/sdk/desktop/LittleGameHelperStandIn.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "engine/java/AndroidJavaClass.h"
#include "engine/java/JavaBridge.h"
#include "engine/world/World.h"
#include "src/lua/LuaManager.h"
#include "src/lua/binding/LuaEnv.h"
#include "src/sdk/SDKManager.h"
#include "tests/support/LogCapture.h"

namespace {

using SDK::SDKManager;

constexpr const char* kMorvex = "com.Quorvane.Morvex2019.LittleGameHelper";
constexpr const char* kZu = "com.Quorvane.Zu2019.LittleGameHelper";

class LittleGameHelperStandInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterLittleGameHelperStandIns(engine::JavaBridge::Of(world_));
    sdk_ = SDKManager::Instance();
  }
  LuaEnv& lua() { return *LuaManager::Instance()->GetLuaEnv(); }
  // A failed ASSERT_TRUE returns from this helper only, so after a broken chunk the test is marked
  // failed but its body carries on.
  void Lua(const std::string& text) {
    LuaCallResult r = lua().DoString(text);
    ASSERT_TRUE(r.ok) << r.error.Text();
  }
  // Values come back as text, so a count of zero is compared with "0".
  std::string Global(const char* name) { return lua().GetGlobal(name).ToString(); }

  engine::World world_;
  SDKManager* sdk_ = nullptr;
};

TEST_F(LittleGameHelperStandInTest, DeviceQueriesAnswerPlausibly) {
  EXPECT_EQ(sdk_->getAppName(), "Tolva");
  EXPECT_EQ(sdk_->getOpenFromBox(), 0);
  EXPECT_FLOAT_EQ(sdk_->getBatteryPower(), 1.0f);
  EXPECT_LT(sdk_->getWifiRssi(), 0) << "dBm";
  EXPECT_EQ(sdk_->getWifi4G(), "wifi");
  EXPECT_EQ(sdk_->getSDKParam("channel"), "");
  // regex_match has to cover the whole string: one or more digits and nothing around them.
  EXPECT_TRUE(std::regex_match(sdk_->getRegTime(), std::regex("[0-9]+")));
  EXPECT_FALSE(sdk_->getDeviceId().empty());
  EXPECT_FALSE(sdk_->getAppBuild().empty());
  EXPECT_FALSE(sdk_->getAppVersion().empty());
  EXPECT_EQ(sdk_->getCpServerId(), "0");
  EXPECT_TRUE(sdk_->doSubmitHyData("e", "p", "u", "d"));
  EXPECT_TRUE(sdk_->doSubmitByteDanceEvent("e", "d"));
  EXPECT_TRUE(sdk_->doJuHeSubmitGameDataLevelup("t", "r", "2", "n", "s", "S"));
  EXPECT_TRUE(sdk_->openURL("https://example.org/"));
  // Both classes answer the same way.
  EXPECT_EQ(engine::AndroidJavaClass(kZu).CallStatic<std::string>("getAppName"), "Tolva");
  EXPECT_EQ(engine::AndroidJavaClass(kMorvex).CallStatic<std::string>("getWifi4G"), "wifi");
}

// Argument count and argument type both take part in the lookup. getSDKParam accepts a string
// above but refuses the number 5, and doSubmitHyData, which has four strings above, refuses three.
TEST_F(LittleGameHelperStandInTest, CallsWithTheWrongSignatureRaiseLikeAJavaLookup) {
  engine::AndroidJavaClass helper(kMorvex);
  EXPECT_THROW(helper.CallStatic("login"), engine::JavaException);
  EXPECT_THROW(helper.CallStatic("login", "1"), engine::JavaException);
  EXPECT_THROW(helper.CallStatic("getSDKParam", 5), engine::JavaException);
  EXPECT_THROW(helper.CallStatic("getAppName", "extra"), engine::JavaException);
  EXPECT_THROW(helper.CallStatic("payment", "a", "b", "c"), engine::JavaException);
  EXPECT_THROW(helper.CallStatic("doSubmitHyData", "a", "b", "c"), engine::JavaException);
}

TEST_F(LittleGameHelperStandInTest, LoginSucceedsInALaterFrameWithAFreshToken) {
  Lua("logins = {}\nfunction OnLoginSuccess(s) logins[#logins + 1] = s end");
  tolva::test::LogCapture log;
  EXPECT_TRUE(sdk_->Login());
  // Global() looks up a plain name, so the length is first stored in a global of its own.
  Lua("count = #logins");
  EXPECT_EQ(Global("count"), "0") << "not within the call";
  world_.Step();
  Lua("count = #logins; first = logins[1]");
  ASSERT_EQ(Global("count"), "1");
  std::string first = Global("first");
  std::smatch m;
  // The match results point into `first`, which therefore has to be a named string that outlives
  // them; m[1] is the 32 hex digits alone.
  ASSERT_TRUE(std::regex_match(first, m, std::regex("desktop_([0-9a-f]{32})_10001"))) << first;
  EXPECT_FALSE(log.Contains(m[1].str())) << "the token stays out of the log";
  EXPECT_TRUE(log.Contains("OnLoginSuccessdesktop_***_10001"));
  EXPECT_TRUE(sdk_->crashReportInited);

  // The same through the scripts' own call.
  Lua("SDK.SDKManager.Instance:Login()");
  world_.Step();
  Lua("count = #logins; second = logins[2]");
  ASSERT_EQ(Global("count"), "2");
  EXPECT_NE(Global("second"), first);
}

TEST_F(LittleGameHelperStandInTest, PaymentAnswersThroughThePaymentCallback) {
  Lua("function OnPayCallLua(s) paid = s end");
  // A quote in the product and a backslash in the order id show whether the reply is escaped as
  // JSON.
  sdk_->payment("Gems", "p\"1", "order\\7", "6.00", "", "r", "n", "1", "s", "S");
  world_.Step();
  EXPECT_EQ(Global("paid"), R"({"result":"success","orderId":"order\\7","productId":"p\"1","price":"6.00"})");
  // Decoding has to give back the ids exactly as they were passed: the doubled backslash in the
  // text becomes a single one again.
  Lua("local json = require('rapidjson')\n"
      "local t = json.decode(paid)\n"
      "order, product = t.orderId, t.productId");
  EXPECT_EQ(Global("order"), "order\\7");
  EXPECT_EQ(Global("product"), "p\"1");
}

}  // namespace
