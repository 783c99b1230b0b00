/*
 * Sends messages by method name and string payload to a test component and checks which handler
 * runs. Receiver is registered with its own description but attached as the unregistered Child, so
 * each dispatch to it must go by the nearest registered base. The tests call DispatchMessage
 * directly and then GameObject::SendMessage, which passes the message on to components.
 */
#include "engine/reflect/MessageDispatch.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace dispatch {

class Receiver : public engine::Behaviour {
 public:
  std::string got;
  int pings = 0;
  void OnLogin(const std::string& payload) { got = payload; }
  void Ping() { ++pings; }
  // Both forms: the one taking a string wins.
  void Both() { got = "none"; }
  void Both(const std::string& s) { got = "string:" + s; }
  int Twice(int x) { return x * 2; }  // not a message signature
  void Fail(const std::string&) { throw std::runtime_error("handler failed"); }
};

class Child : public Receiver {};  // unregistered: dispatches through Receiver's description

}  // namespace dispatch

TOLVA_REFLECT {
  using namespace engine;
  using dispatch::Receiver;
  ClassBuilder<Receiver>("", "DispatchReceiver")
      .Base<Behaviour>()
      .Method("OnLogin", &Receiver::OnLogin, {"payload"})
      .Method("Ping", &Receiver::Ping)
      .Method("Both", Overload<>(&Receiver::Both))
      .Method("Both", Overload<const std::string&>(&Receiver::Both), {"s"})
      .Method("Twice", &Receiver::Twice, {"x"})
      .Method("Fail", &Receiver::Fail, {"s"});
}

namespace engine {
namespace {

class MessageDispatchTest : public ::testing::Test {
 protected:
  // Declared first, so it's there before the object is created and goes after the Ref is released.
  World world;
  Ref<GameObject> go = GameObject::Create("SDKManager");
  dispatch::Receiver* receiver = go->AddComponent<dispatch::Child>();
};

TEST_F(MessageDispatchTest, CallsThePublicMethodWithTheStringOrWithNothing) {
  EXPECT_TRUE(DispatchMessage(receiver, "OnLogin", "{\"uid\":1}"));
  EXPECT_EQ(receiver->got, "{\"uid\":1}");
  // Ping takes nothing, so the text is dropped and the call still counts as delivered.
  EXPECT_TRUE(DispatchMessage(receiver, "Ping", "ignored"));
  EXPECT_EQ(receiver->pings, 1);
  // The form without parameters is registered first, so the string form must win by its signature,
  // not its place.
  EXPECT_TRUE(DispatchMessage(receiver, "Both", "x"));
  EXPECT_EQ(receiver->got, "string:x");
}

TEST_F(MessageDispatchTest, UnknownOrUnfitMethodsAreNotCalled) {
  EXPECT_FALSE(DispatchMessage(receiver, "Missing", "x"));
  // The name matches, but the text "2" isn't turned into the int that Twice wants.
  EXPECT_FALSE(DispatchMessage(receiver, "Twice", "2"));
  EXPECT_FALSE(DispatchMessage(go->transform(), "OnLogin", "x"));
  EXPECT_FALSE(DispatchMessage(nullptr, "Ping", ""));
  EXPECT_EQ(receiver->pings, 0);
}

TEST_F(MessageDispatchTest, SendMessageReachesComponentsAndLogsAFailingHandler) {
  EXPECT_TRUE(go->SendMessage("OnLogin", "token"));
  EXPECT_EQ(receiver->got, "token");
  EXPECT_FALSE(go->SendMessage("Nobody", "x"));

  tolva::test::LogCapture logs;
  // The exception must end inside SendMessage and turn into one log entry; let out, it would fail
  // the test.
  go->SendMessage("Fail", "x");
  ASSERT_EQ(logs.Count(LogType::Exception), 1u);
  EXPECT_NE(logs.Texts(LogType::Exception)[0].find("handler failed"), std::string::npos);
}

}  // namespace
}  // namespace engine
