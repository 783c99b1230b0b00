// tolva-test: threads
#include "engine/java/JavaBridge.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/java/AndroidJavaClass.h"
#include "engine/java/AndroidJavaObject.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

// Checks the bridge that lets C++ call Java-style classes and lets Java-side threads send messages
// to scene objects. The fixture registers two fake classes built from lambdas in its World, and
// the tests reach them by name through AndroidJavaClass and AndroidJavaObject handles. Calls go
// from handle to lambda and come back as a JavaValue converted to the requested type, with
// failures raised as JavaException. Messages go the other way: they wait until the next World
// step, which delivers them to a component on the named object.
constexpr const char* kHelper = "com.example.Helper";

// Records the one-string messages it receives and the thread they arrive on.
class MessageSink : public Component {
 public:
  struct Received {
    std::string method;
    std::string arg;
    std::thread::id thread;
  };
  bool ReceiveMessage(std::string_view method, const std::string& arg) override {
    if (method != "OnLoginSuccess") return false;
    // The method name arrives as a view, so it is copied into an owned string that stays valid
    // after this call returns.
    received.push_back({std::string(method), arg, std::this_thread::get_id()});
    return true;
  }
  std::vector<Received> received;
};

class JavaBridgeTest : public ::testing::Test {
 protected:
  // The session class is registered first because the helper's openSession lambda captures the
  // handle that RegisterClass returns and creates its objects from it.
  void SetUp() override {
    JavaClassDef session("com.example.Session");
    // Reads the string handed to NewObject when the object was created, so the answer belongs to
    // that one object and not to the class.
    session.Method("getUser", [](JavaObject& self, const JavaArgs&) { return JavaValue(*self.State<std::string>()); });
    session.Method("add", [](JavaObject&, const JavaArgs& a) {
      return JavaValue(a.at(0).As<int>() + a.at(1).As<int>());
    });
    auto sessionClass = bridge().RegisterClass(std::move(session));

    JavaClassDef helper(kHelper);
    helper.StaticField("version", JavaValue(7))
        .StaticField("counter", [this] { return JavaValue(++counterReads_); })
        .StaticMethod("login", [this](const JavaArgs& a) {
          loginArgs_ = a;
          return JavaValue();
        })
        .StaticMethod("getAppName", [](const JavaArgs&) { return JavaValue("Tolva"); })
        .StaticMethod("getOpenFromBox", [](const JavaArgs&) { return JavaValue(true); })
        .StaticMethod("getWifiRssi", [](const JavaArgs&) { return JavaValue(-42); })
        .StaticMethod("getRegTime", [](const JavaArgs&) { return JavaValue(1700000000123L); })
        .StaticMethod("getBatteryPower", [](const JavaArgs&) { return JavaValue(0.75f); })
        .StaticMethod("getRatio", [](const JavaArgs&) { return JavaValue(2.5); })
        .StaticMethod("getNothing", [](const JavaArgs&) { return JavaValue(); })
        .StaticMethod("getList", [](const JavaArgs&) { return JavaValue(JavaArray{1, "two"}); })
        .StaticMethod("echo", [](const JavaArgs& a) { return a.empty() ? JavaValue() : a[0]; })
        .StaticMethod("fail", [](const JavaArgs&) -> JavaValue { throw std::runtime_error("boom"); })
        .StaticMethod("openSession", [sessionClass](const JavaArgs& a) {
          // The first argument becomes the new object's state: openSession with "alice" gives an
          // object whose getUser returns "alice". Calling it without an argument makes at(0)
          // throw.
          return JavaValue(sessionClass->NewObject(a.at(0).As<std::string>()));
        });
    bridge().RegisterClass(std::move(helper));
  }

  JavaBridge& bridge() { return world_.Service<JavaBridge>(); }

  // AndroidJavaClass finds its classes through the current World, so this one has to exist before
  // a test builds a handle.
  World world_;
  JavaArgs loginArgs_;
  int counterReads_ = 0;
};

TEST_F(JavaBridgeTest, StaticCallsPassArgumentsAndReturnEachKind) {
  AndroidJavaClass helper(kHelper);
  EXPECT_EQ(helper.className(), kHelper);

  // One call mixes an int, a string literal, a float and a null, so the size check of 4 also shows
  // that the null keeps its place in the list.
  helper.CallStatic("login", 1, "tok", 2.5f, JavaValue());
  ASSERT_EQ(loginArgs_.size(), 4u);
  EXPECT_EQ(loginArgs_[0].type(), JavaType::Int);
  EXPECT_EQ(loginArgs_[0].As<int>(), 1);
  EXPECT_EQ(loginArgs_[1].As<std::string>(), "tok");
  EXPECT_EQ(loginArgs_[2].As<float>(), 2.5f);
  EXPECT_TRUE(loginArgs_[3].IsNull());

  EXPECT_EQ(helper.CallStatic<std::string>("getAppName"), "Tolva");
  EXPECT_TRUE(helper.CallStatic<bool>("getOpenFromBox"));
  EXPECT_EQ(helper.CallStatic<int>("getWifiRssi"), -42);
  // The value is too large for 32 bits, so narrowing anywhere on the way would change it.
  EXPECT_EQ(helper.CallStatic<std::int64_t>("getRegTime"), 1700000000123L);
  EXPECT_EQ(helper.CallStatic<float>("getBatteryPower"), 0.75f);
  EXPECT_EQ(helper.CallStatic<double>("getRatio"), 2.5);
  JavaArray list = helper.CallStatic<JavaArray>("getList");
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].As<int>(), 1);
  EXPECT_EQ(list[1].As<std::string>(), "two");
  // Asking for JavaValue skips conversion. Since echo returns its argument untouched, the Long
  // seen here is the type chosen when 3L was packed.
  EXPECT_EQ(helper.CallStatic<JavaValue>("echo", 3L).type(), JavaType::Long);
  // Java null for a reference result.
  EXPECT_EQ(helper.CallStatic<std::string>("getNothing"), "");
  // A null result gives a handle that tests false; it does not raise.
  EXPECT_FALSE(helper.CallStatic<AndroidJavaObject>("getNothing"));
  // An argument array given as is.
  EXPECT_EQ(helper.InvokeStatic("echo", {JavaValue("first"), JavaValue(2)}).As<std::string>(), "first");
}

TEST_F(JavaBridgeTest, StaticFieldsAreValuesOrGetters) {
  AndroidJavaClass helper(kHelper);
  EXPECT_EQ(helper.GetStatic<int>("version"), 7);
  // The getter runs on each read and increments before returning, so two reads give 1 and then 2.
  // A cached value would repeat 1.
  EXPECT_EQ(helper.GetStatic<int>("counter"), 1);
  EXPECT_EQ(helper.GetStatic<int>("counter"), 2);
}

TEST_F(JavaBridgeTest, InstanceCallsOnReturnedObjectSeeItsState) {
  AndroidJavaClass helper(kHelper);
  AndroidJavaObject a = helper.CallStatic<AndroidJavaObject>("openSession", "alice");
  // A second live session shows that state isn't shared: each handle must still report its own
  // user.
  AndroidJavaObject b = helper.CallStatic<AndroidJavaObject>("openSession", "bob");
  ASSERT_TRUE(a);
  EXPECT_EQ(a.className(), "com.example.Session");
  EXPECT_EQ(a.Call<std::string>("getUser"), "alice");
  EXPECT_EQ(b.Call<std::string>("getUser"), "bob");
  EXPECT_EQ(a.Call<int>("add", 2, 3), 5);
  // An object handle travels back as an argument.
  EXPECT_EQ(helper.CallStatic<AndroidJavaObject>("echo", a).GetRawObject(), a.GetRawObject());
}

TEST_F(JavaBridgeTest, MissingMembersAndWrongTypesRaiseJavaException) {
  // Returns the exception text, or a marker when nothing was thrown, so a call that wrongly
  // succeeds fails as a readable string mismatch. Other exception types aren't caught here and
  // would fail the test.
  auto message = [](auto&& call) {
    try {
      call();
    } catch (const JavaException& e) {
      return std::string(e.what());
    }
    return std::string("<no exception>");
  };
  AndroidJavaClass helper(kHelper);
  EXPECT_EQ(message([] { AndroidJavaClass("com.example.Missing"); }), "java class not found: com.example.Missing");
  EXPECT_EQ(message([&] { helper.CallStatic("nope"); }), "no static method nope on com.example.Helper");
  EXPECT_EQ(message([&] { helper.GetStatic<int>("nope"); }), "no static field nope on com.example.Helper");
  EXPECT_EQ(message([&] { helper.CallStatic<int>("getAppName"); }),
            "static method getAppName on com.example.Helper: java value is string, expected int");
  // Null converts to an empty string or a false handle, but an int has no such form, so the same
  // getNothing call raises here.
  EXPECT_EQ(message([&] { helper.CallStatic<int>("getNothing"); }),
            "static method getNothing on com.example.Helper: java value is null, expected int");
  // The lambda throws a plain std::runtime_error; it reaches the caller as a JavaException whose
  // text puts the class and method before "boom".
  EXPECT_EQ(message([&] { helper.CallStatic("fail"); }), "com.example.Helper.fail threw: boom");
  AndroidJavaObject session = helper.CallStatic<AndroidJavaObject>("openSession", "x");
  EXPECT_EQ(message([&] { session.Call("nope"); }), "no method nope on com.example.Session");
  EXPECT_EQ(message([] { AndroidJavaObject().Call("getUser"); }), "java object is null: can't call getUser");

  // Every failure is a std::runtime_error for callers that catch broadly.
  EXPECT_THROW(helper.CallStatic("nope"), std::runtime_error);
}

TEST_F(JavaBridgeTest, UnregisteredClassIsGoneButLiveHandlesKeepWorking) {
  // This handle is taken before the class is removed, because looking the name up afterwards
  // raises.
  AndroidJavaClass held(kHelper);
  EXPECT_TRUE(bridge().UnregisterClass(kHelper));
  EXPECT_FALSE(bridge().UnregisterClass(kHelper));
  EXPECT_EQ(bridge().FindClass(kHelper), nullptr);
  // The braces matter: with parentheses the statement would declare a variable called kHelper
  // instead of passing the constant.
  EXPECT_THROW(AndroidJavaClass{kHelper}, JavaException);
  EXPECT_EQ(held.CallStatic<std::string>("getAppName"), "Tolva");
}

TEST_F(JavaBridgeTest, MessageFromAnotherThreadArrivesOnMainThreadNextFrame) {
  Ref<GameObject> go = GameObject::Create("SDKManager");
  auto* sink = go->AddComponent<MessageSink>();
  tolva::test::LogCapture log;

  // The bridge is looked up here on the main thread, so the worker only uses the reference.
  JavaBridge& b = bridge();
  std::thread java([&b] { b.SendMessageFromJava("SDKManager", "OnLoginSuccess", "chan_tok_uid"); });
  // Joining first means the send has finished, so an empty sink shows that the message is queued
  // and not merely late.
  java.join();
  EXPECT_TRUE(sink->received.empty()) << "delivered before the next frame";

  world_.Step();
  ASSERT_EQ(sink->received.size(), 1u);
  EXPECT_EQ(sink->received[0].method, "OnLoginSuccess");
  EXPECT_EQ(sink->received[0].arg, "chan_tok_uid");
  EXPECT_EQ(sink->received[0].thread, std::this_thread::get_id());
  EXPECT_EQ(log.Count(LogType::Warning), 0u);

  world_.Step();
  EXPECT_EQ(sink->received.size(), 1u) << "delivered once only";
}

TEST_F(JavaBridgeTest, MessageToMissingObjectLogsOneWarningAndIsDropped) {
  Ref<GameObject> go = GameObject::Create("SDKManager");
  // This sink sits on a different object from the one addressed, so it would reveal a message
  // delivered to the wrong target.
  auto* sink = go->AddComponent<MessageSink>();
  tolva::test::LogCapture log;

  bridge().SendMessageFromJava("NoSuchObject", "OnLoginSuccess", "secret_token");
  world_.Step();

  EXPECT_TRUE(sink->received.empty());
  auto warnings = log.Texts(LogType::Warning);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0], "Java message OnLoginSuccess dropped: no scene object named NoSuchObject");
  // The warning names the method and the target but must leave out the argument, which can carry a
  // login token.
  EXPECT_FALSE(log.Contains("secret_token"));
  EXPECT_TRUE(log.Errors().empty());
}

// Uses plain TEST because the fixture would create a World. The assertion comes first since a
// World left alive would make the throw check meaningless.
TEST(JavaBridgeNoWorld, CurrentRaisesWithoutAWorld) {
  ASSERT_EQ(World::Current(), nullptr);
  EXPECT_THROW(AndroidJavaClass{kHelper}, JavaException);
}

}  // namespace
}  // namespace engine
