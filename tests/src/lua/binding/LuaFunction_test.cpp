/*
 * Checks that functions written in Lua can be held and called from C++, both as LuaFunction
 * handles and as std::function members that scripts fill in. A reflected component offers the
 * callback slots, the test fixture puts one instance into the script global clicker, and a test
 * then lets a script set a slot or define a function before firing it from C++. Results, script
 * errors and log entries are followed back to the C++ side. The last two tests cover a handle
 * whose environment was replaced or destroyed: calling it runs no script and gives no values.
 */
#include "src/lua/binding/LuaFunction.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "tests/src/lua/binding/LuaBindingFixture.h"

namespace probe {

// A component that keeps script callbacks, as UI widgets do.
class Clicker : public engine::Behaviour {
 public:
  std::function<int(int)> onValue;
  std::function<void(engine::GameObject*)> onClick;
  int calls = 0;

  // The -1 marks an empty slot, so it can be told apart from the 0 that a set but failing or dead
  // script callback gives.
  int Fire(int v) { return onValue ? onValue(v) : -1; }
  void Click() {
    if (onClick) onClick(gameObject());
  }
  void SetHandler(std::function<void(engine::GameObject*)> fn) { onClick = std::move(fn); }
};

}  // namespace probe

// onClick is not described as a field, so scripts reach it only through SetHandler, while onValue
// is assigned directly.
TOLVA_REFLECT {
  using namespace engine;
  using probe::Clicker;
  ClassBuilder<Clicker>("Probes", "Clicker")
      .Base<Behaviour>()
      .Field("onValue", &Clicker::onValue)
      .Field("calls", &Clicker::calls)
      .Method("SetHandler", &Clicker::SetHandler, {"fn"});
}

namespace tolva::test {
namespace {

using engine::Value;

class LuaFunctionTest : public LuaBindingTest {
 protected:
  void SetUp() override {
    go = engine::GameObject::Create("button");
    clicker = go->AddComponent<probe::Clicker>();
    ASSERT_TRUE(env.SetGlobal("clicker", Value(clicker)));
  }
  engine::Ref<engine::GameObject> go;
  // Raw pointer to a component of the object that go holds, so it must not be used after that
  // object is destroyed.
  probe::Clicker* clicker = nullptr;
};

TEST_F(LuaFunctionTest, AScriptFunctionServesAsACppCallback) {
  Run(R"(
    clicker.onValue = function(v) clicker.calls = clicker.calls + 1; return v * 2 end
    clicker:SetHandler(function(target) clickedName = target.name end)
  )");
  // The script doubles 21 to 42 and, in the same call, raises calls from 0 to 1 through the
  // reflected field.
  EXPECT_EQ(clicker->Fire(21), 42);
  EXPECT_EQ(clicker->calls, 1);
  clicker->Click();
  EXPECT_EQ(env.GetGlobal("clickedName").AsString(), "button");
}

TEST_F(LuaFunctionTest, HandlesCallWithArgumentsAndReturnEveryResult) {
  Run("function pair(a, b) return b, a, nil end");
  LuaFunction pair = env.GetGlobalFunction("pair");
  ASSERT_TRUE(pair.alive());
  LuaCallResult r = pair.Call({Value(1), Value("x")});
  ASSERT_TRUE(r.ok) << r.error.Text();
  // The trailing nil counts as a result, so the size is 3 and not 2.
  ASSERT_EQ(r.values.size(), 3u);
  EXPECT_EQ(r.values[0].AsString(), "x");
  EXPECT_EQ(r.values[1].AsInteger(), 1);
  EXPECT_TRUE(r.values[2].IsNil());
  EXPECT_TRUE(env.GetGlobalFunction("missing").empty());

  // A handle given back to Lua is the very same function.
  ASSERT_TRUE(env.SetGlobal("again", pair.ToValue()));
  // rawequal bypasses metamethods, so this compares identity and not some wrapper's idea of
  // equality.
  EXPECT_TRUE(Eval("rawequal(again, pair)").AsBool());
}

TEST_F(LuaFunctionTest, AScriptErrorComesBackWithFileLineAndTraceback) {
  Run(R"(
    function broken()
      error("bad input")
    end
  )");
  LuaCallResult r = env.GetGlobalFunction("broken").Call();
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error.message, "test.lua:3: bad input");
  EXPECT_NE(r.error.traceback.find("stack traceback:"), std::string::npos);
  EXPECT_NE(r.error.traceback.find("test.lua:3: in function 'broken'"), std::string::npos) << r.error.traceback;

  // Through a C++ callback, the error is logged as an exception and the callback gives a default.
  Run("clicker.onValue = function(v) error('callback failed') end");
  // The slot is set, so this is the default int of a failed call and not the -1 of an empty slot.
  EXPECT_EQ(clicker->Fire(1), 0);
  bool logged = false;
  for (const auto& m : log.Messages())
    if (m.type == engine::LogType::Exception && m.condition == "test.lua:1: callback failed")
      logged = m.stackTrace.find("stack traceback:") != std::string::npos;
  EXPECT_TRUE(logged);
}

TEST_F(LuaFunctionTest, CallbacksIntoAReplacedEnvironmentAreNeverMade) {
  Run("clicker.onValue = function(v) clicker.calls = clicker.calls + 1; return v end");
  // Adds 100 where the callback adds 1, so the value of calls would show which of the two had run.
  Run("function f() clicker.calls = clicker.calls + 100 end");
  LuaFunction f = env.GetGlobalFunction("f");
  ASSERT_EQ(clicker->Fire(5), 5);
  ASSERT_EQ(clicker->calls, 1);

  env.MarkReplaced();
  EXPECT_FALSE(f.alive());
  EXPECT_EQ(clicker->Fire(5), 0);
  LuaCallResult r = f.Call();
  // A call into a replaced environment is not reported as an error: ok stays true and the values
  // are empty, so alive() is what tells the difference. DoString below does report failure.
  EXPECT_TRUE(r.ok);
  EXPECT_TRUE(r.values.empty());
  EXPECT_EQ(clicker->calls, 1);
  // The objects it made keep working in C++.
  EXPECT_EQ(go->GetComponent<probe::Clicker>(), clicker);
  EXPECT_FALSE(env.DoString("clicker.calls = 9").ok);
  EXPECT_EQ(clicker->calls, 1);
}

TEST_F(LuaFunctionTest, HandlesOutliveTheirEnvironmentSafely) {
  LuaFunction kept;
  {
    LuaEnv other;
    ASSERT_TRUE(other.DoString("function g() return 1 end").ok);
    kept = other.GetGlobalFunction("g");
    // Proves that the handle worked while its environment lived, so the empty result after the
    // block comes from the environment's end.
    ASSERT_TRUE(kept.Call().ok);
  }
  EXPECT_FALSE(kept.alive());
  EXPECT_TRUE(kept.Call().values.empty());
}

}  // namespace
}  // namespace tolva::test
