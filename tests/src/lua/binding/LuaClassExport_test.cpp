/*
 * Checks how classes registered through TOLVA_REFLECT look and behave in Lua, from construction
 * and overloads to object identity, value types and error texts. The probe types are small C++
 * classes whose results reveal which function ran; the reflect block registers them, and the tests
 * drive them and engine classes with script text through Run, Eval and ErrorOf. Calls within one
 * test share its environment, so globals such as `c` or `go` set by one call are there for the
 * next. A `local` ends with its own chunk.
 */
#include "src/lua/binding/LuaClassExport.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/app/Application.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "tests/src/lua/binding/LuaBindingFixture.h"

namespace probe {

// The values are neither zero-based nor consecutive, so a binding that passed on a member's
// position instead of its number would fail: Angry must arrive as 5.
enum class Mood { Calm = 1, Angry = 5 };

class Counter {
 public:
  Counter() = default;
  explicit Counter(int start) : value(start) {}

  int value = 0;
  Mood mood = Mood::Calm;

  // Each overload returns its own text, so the result tells which one was chosen: Describe(3)
  // gives "int 3", Describe("x") gives "string x".
  std::string Describe() const { return "none"; }
  std::string Describe(int n) const { return "int " + std::to_string(n); }
  std::string Describe(const std::string& s) const { return "string " + s; }
  std::string Describe(int, int) const { return "two"; }
  // The two non-const references reach Lua as extra results after the bool. They are written only
  // when the key is "bone"; on a miss they keep what the caller put in them.
  bool TryFind(const std::string& key, std::string& where, int& count) const {
    if (key != "bone") return false;
    where = "garden";
    count = 2;
    return true;
  }
  int Add(int x) { return value += x; }
  void Fail() { throw std::runtime_error("boom"); }

  // Static, so a value written by a script outlasts the test's environment and stays for later
  // tests in the same process.
  static std::string label;
};
std::string Counter::label = "start";

class Gauge : public engine::Behaviour {
 public:
  int level = 0;
};

// Registered with an empty namespace name, which makes it a Lua global instead of an entry in a
// namespace table.
struct ProbeGlobal {};

// Extension methods of every component; `level` is hidden by Gauge's own field.
struct ComponentEx {
  // Accepts null and answers "none" for the name, so a test can see that a destroyed component
  // arrives here as null.
  static std::string Tag(engine::Component* c, const std::string& label) {
    return (c ? c->gameObject()->name() : std::string("none")) + ":" + label;
  }
  // Returns 99 because the field of the same name starts at 0: reading `gauge.level` then shows
  // which of the two was found.
  static int level(Gauge*) { return 99; }
};

}  // namespace probe

// `Overload<...>` selects one function by its parameter types, since `&Counter::Describe` alone is
// ambiguous. The names in braces label the parameters and turn up in error texts, as in "argument
// 1 (x)". `Extends` lists the static methods to add to another class: Tag goes to Component, and
// so to its subclasses, while level goes to Gauge.
TOLVA_REFLECT {
  using namespace engine;
  using probe::Counter;
  EnumBuilder<probe::Mood>("Probes", "Mood").Member("Calm", probe::Mood::Calm).Member("Angry", probe::Mood::Angry);
  ClassBuilder<Counter>("Probes", "Counter")
      .Constructor<>()
      .Constructor<int>({"start"})
      .Field("value", &Counter::value)
      .Field("mood", &Counter::mood)
      .StaticField("label", &Counter::label)
      .Method("Describe", Overload<>(&Counter::Describe))
      .Method("Describe", Overload<int>(&Counter::Describe), {"n"})
      .Method("Describe", Overload<const std::string&>(&Counter::Describe), {"s"})
      .Method("Describe", Overload<int, int>(&Counter::Describe), {"a", "b"})
      .Method("TryFind", &Counter::TryFind, {"key", "where", "count"})
      .Method("Add", &Counter::Add, {"x"})
      .Method("Fail", &Counter::Fail);
  ClassBuilder<probe::Gauge>("Probes", "Gauge").Base<Behaviour>().Field("level", &probe::Gauge::level);
  ClassBuilder<probe::ProbeGlobal>("", "ProbeGlobal").Static().Constant("answer", 42);
  ClassBuilder<probe::ComponentEx>("Probes", "ComponentEx")
      .Static()
      .Method("Tag", &probe::ComponentEx::Tag, {"component", "label"})
      .Method("level", &probe::ComponentEx::level, {"gauge"})
      .Extends<Component>({"Tag"})
      .Extends<probe::Gauge>({"level"});
}

namespace tolva::test {
namespace {

using engine::Value;

class LuaClassExportTest : public LuaBindingTest {};

TEST_F(LuaClassExportTest, ClassesLiveInTheirNamespaceTableTheEngineTableOrAsGlobals) {
  EXPECT_EQ(Eval("type(Probes.Counter)").AsString(), "table");
  EXPECT_EQ(Eval("ProbeGlobal.answer").AsInteger(), 42);
  EXPECT_EQ(Eval("tostring(engine.GameObject)").AsString(), "engine.GameObject");
  EXPECT_EQ(Eval("type(engine.Time)").AsString(), "table");
  // An unknown name in a namespace table reads as nil instead of raising an error, so scripts can
  // probe for a class.
  EXPECT_TRUE(Eval("engine.NoSuchClass == nil").AsBool());
}

TEST_F(LuaClassExportTest, CallingAClassConstructsAndPropertiesAndStaticsReadAndWrite) {
  // Eval puts "return " in front of its text, so it takes only an expression. Statements have to
  // be wrapped in a function that is called at once; this one constructs with 5, adds 1 and
  // returns 6.
  EXPECT_EQ(Eval("(function() local c = Probes.Counter(5); c.value = c.value + 1; return c.value end)()").AsInteger(),
            6);
  EXPECT_EQ(Eval("Probes.Counter().value").AsInteger(), 0);
  Run("Probes.Counter.label = 'set by script'");
  // Read from C++ to show that the script wrote the real static and not just a key in the class
  // table.
  EXPECT_EQ(probe::Counter::label, "set by script");
  EXPECT_EQ(Eval("Probes.Counter.label").AsString(), "set by script");

  world.Step(kDt);
  EXPECT_DOUBLE_EQ(Eval("engine.Time.deltaTime").AsNumber(), kDt);
  Run("engine.Time.timeScale = 0.5");
  EXPECT_DOUBLE_EQ(world.time().timeScale, 0.5);

  EXPECT_EQ(Eval("engine.GameObject('hero').name").AsString(), "hero");
  EXPECT_TRUE(Eval("engine.GameObject.Find('hero') ~= nil").AsBool());
  // Keys that aren't members stay in the class table for the script.
  EXPECT_EQ(Eval("(function() Probes.Counter.helper = 7; return Probes.Counter.helper end)()").AsInteger(), 7);
}

TEST_F(LuaClassExportTest, OverloadsAreChosenByArgumentCountAndType) {
  Run("c = Probes.Counter()");
  EXPECT_EQ(Eval("c:Describe()").AsString(), "none");
  EXPECT_EQ(Eval("c:Describe(3)").AsString(), "int 3");
  EXPECT_EQ(Eval("c:Describe('x')").AsString(), "string x");
  EXPECT_EQ(Eval("c:Describe(1, 2)").AsString(), "two");
  // Vector3 can be built from two numbers as well as three; z is then 0.
  EXPECT_DOUBLE_EQ(Eval("engine.Vector3(1, 2).z").AsNumber(), 0.0);
  EXPECT_DOUBLE_EQ(Eval("engine.Vector3(1, 2, 3).z").AsNumber(), 3.0);
  // A boolean isn't turned into an int or a string, so neither one-argument overload fits. The
  // message lists the Lua types that were passed.
  EXPECT_NE(ErrorOf("c:Describe(true)").find("Counter.Describe: no overload takes (boolean)"), std::string::npos);
}

TEST_F(LuaClassExportTest, OutParametersComeBackAfterTheReturnValue) {
  Run("c = Probes.Counter()");
  LuaCallResult hit = Run("return c:TryFind('bone')");
  // One return value and two out parameters make three results: true, "garden" and 2.
  ASSERT_EQ(hit.values.size(), 3u);
  EXPECT_TRUE(hit.values[0].AsBool());
  EXPECT_EQ(hit.values[1].AsString(), "garden");
  EXPECT_EQ(hit.values[2].AsInteger(), 2);
  // Placeholders for the out parameters are accepted and ignored.
  LuaCallResult placeholders = Run("return c:TryFind('bone', nil, 0)");
  ASSERT_EQ(placeholders.values.size(), 3u);
  EXPECT_EQ(placeholders.values[1].AsString(), "garden");
  LuaCallResult miss = Run("return c:TryFind('stick')");
  // The number of results doesn't depend on success: a miss returns the out parameters too, after
  // false.
  ASSERT_EQ(miss.values.size(), 3u);
  EXPECT_FALSE(miss.values[0].AsBool());
  EXPECT_EQ(miss.values[1].AsString(), "");
}

TEST_F(LuaClassExportTest, ExtensionMethodsAreMethodsOfTheClassesTheyExtend) {
  // `go` and `gauge` are deliberately not local, because the checks further down run as separate
  // chunks and need them.
  LuaCallResult r = Run(R"(
    go = engine.GameObject("tagged")
    gauge = go:AddComponent(Probes.Gauge)
    return gauge:Tag("x"), go.transform:Tag("y"), Probes.ComponentEx.Tag(gauge, "z"), gauge.level, go.Tag == nil
  )");
  ASSERT_EQ(r.values.size(), 5u);
  EXPECT_EQ(r.values[0].AsString(), "tagged:x");  // on a subclass of the extended class
  EXPECT_EQ(r.values[1].AsString(), "tagged:y");
  EXPECT_EQ(r.values[2].AsString(), "tagged:z");  // still a static of its own class
  EXPECT_EQ(r.values[3].AsInteger(), 0);          // the class's own member wins
  EXPECT_TRUE(r.values[4].AsBool());              // a scene object is no component
  // Arguments are counted without the receiver: `label` is the second C++ parameter of Tag but
  // argument 1 of `gauge:Tag(5)`.
  EXPECT_NE(ErrorOf("gauge:Tag(5)").find("Gauge.Tag: argument 1 (label): expected string, got integer"),
            std::string::npos);
  // Null-tolerant helpers get a destroyed object as null.
  Run("engine.Object.DestroyImmediate(go)");
  // Destroying the object took its component along, so Tag gets null for `gauge` and answers
  // "none".
  EXPECT_EQ(Eval("gauge:Tag('w')").AsString(), "none:w");
}

TEST_F(LuaClassExportTest, EnumerationsAreTablesOfNumbers) {
  EXPECT_EQ(Eval("Probes.Mood.Angry").AsInteger(), 5);
  EXPECT_EQ(Eval("engine.RuntimePlatform.Android").AsInteger(), 11);
  // The field takes the plain number 5, which becomes a Mood in C++, and reads back as a number
  // again.
  Run("c = Probes.Counter(); c.mood = Probes.Mood.Angry");
  EXPECT_EQ(Eval("c.mood").AsInteger(), 5);
}

TEST_F(LuaClassExportTest, ClassTablesAreTypeArgumentsAndObjectsKeepTheirIdentity) {
  Run(R"(
    go = engine.GameObject("holder")
    added = go:AddComponent(Probes.Gauge)
  )");
  EXPECT_TRUE(Eval("go:GetComponent(Probes.Gauge) == added").AsBool());
  // `==` can be answered by a metamethod, but rawequal needs the very same Lua value. An object
  // must therefore have one Lua value no matter which call or property returns it.
  EXPECT_TRUE(Eval("rawequal(go:GetComponent(engine.Transform), go.transform)").AsBool());
  EXPECT_TRUE(Eval("rawequal(added.gameObject, go)").AsBool());
  // A base class works as the type argument too: Gauge derives from Behaviour, so the lookup finds
  // it.
  EXPECT_TRUE(Eval("go:GetComponent(engine.Behaviour) == added").AsBool());
  EXPECT_TRUE(Eval("go:GetComponentInChildren(Probes.Gauge) == added").AsBool());
  engine::GameObject* go = engine::GameObject::Find("holder");
  ASSERT_NE(go, nullptr);
  ASSERT_NE(go->GetComponent<probe::Gauge>(), nullptr);
  Run("added.level = 7");
  // The assignment in Lua changed the C++ component itself, not a copy.
  EXPECT_EQ(go->GetComponent<probe::Gauge>()->level, 7);
  // Counter is reflected but is no engine object, so it can't name a component type.
  EXPECT_NE(ErrorOf("go:GetComponent(Probes.Counter)").find("not an engine object class"), std::string::npos);
}

TEST_F(LuaClassExportTest, TheEngineClassesScriptsUseMostKeepTheirNames) {
  // Two frames of 0.125 run first, so the script must see a time of 0.25 and a delta of 0.125.
  world.StepFrames(2, kDt);
  LuaCallResult r = Run(R"(
    local root = engine.GameObject("Root")
    local child = engine.GameObject("Child")
    child.transform:SetParent(root.transform)
    local gauge = child:AddComponent(Probes.Gauge)
    engine.Debug.Log("logged " .. root.name)
    engine.Debug.LogError("failed once")
    return engine.GameObject.Find("Root") == root,
           root.transform:Find("Child") == child.transform,
           child:GetComponent(Probes.Gauge) == gauge,
           engine.Time.time, engine.Time.deltaTime, engine.Time.realtimeSinceStartup >= 0
  )");
  ASSERT_EQ(r.values.size(), 6u);
  // Results 3 and 4 are the numbers checked below; the others are booleans.
  for (int i : {0, 1, 2, 5}) EXPECT_TRUE(r.values[static_cast<size_t>(i)].AsBool()) << i;
  EXPECT_DOUBLE_EQ(r.values[3].AsNumber(), 2 * kDt);
  EXPECT_DOUBLE_EQ(r.values[4].AsNumber(), kDt);
  EXPECT_TRUE(log.Contains("logged Root"));
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{"failed once"}));

  Run("engine.Object.Destroy(engine.GameObject.Find('Root'))");
  // Root must still be found straight after Destroy and be gone after the next step, whereas
  // DestroyImmediate further down needs no step.
  EXPECT_NE(engine::GameObject::Find("Root"), nullptr);
  world.Step(kDt);
  EXPECT_EQ(engine::GameObject::Find("Root"), nullptr);
  Run("engine.Object.DestroyImmediate(engine.GameObject('Gone'))");
  EXPECT_EQ(engine::GameObject::Find("Gone"), nullptr);

  Run("engine.Application.Quit(3)");
  // Quit only records the request and the exit code here; the process runs on, which lets the test
  // read both.
  EXPECT_TRUE(engine::Application::quitRequested());
  EXPECT_EQ(engine::Application::exitCode(), 3);
}

TEST_F(LuaClassExportTest, IsNullIsTrueOnNilAndOnceTheObjectIsDestroyed) {
  Run(R"(
    go = engine.GameObject("doomed")
    t = go.transform
    later = engine.GameObject("later")
  )");
  EXPECT_FALSE(Eval("go:IsNull()").AsBool());
  // Plain Lua raises an error for a method call on nil. IsNull is the exception, so a script can
  // ask the same question of nil and of a destroyed object.
  EXPECT_TRUE(Eval("(function() local nothing = nil; return nothing:IsNull() end)()").AsBool());
  EXPECT_FALSE(Eval("Probes.Counter():IsNull()").AsBool());
  Run("engine.Object.DestroyImmediate(go)");
  EXPECT_TRUE(Eval("go:IsNull()").AsBool());
  // `t` was fetched before the destruction, and a handle kept from then must notice that its
  // transform went with the object.
  EXPECT_TRUE(Eval("t:IsNull()").AsBool());
  // Reading an ordinary member of a destroyed object is an error and not nil, unlike asking
  // IsNull.
  EXPECT_NE(ErrorOf("return go.transform").find("destroyed"), std::string::npos);
  // Destroy waits for the end of the frame.
  Run("engine.Object.Destroy(later)");
  EXPECT_FALSE(Eval("later:IsNull()").AsBool());
  world.Step(kDt);
  EXPECT_TRUE(Eval("later:IsNull()").AsBool());
  // Other uses of nil still fail as before.
  EXPECT_NE(ErrorOf("local nothing = nil; return nothing.name").find("test.lua:1: attempt to index a nil value"),
            std::string::npos);
}

TEST_F(LuaClassExportTest, ValueTypesCopyAndHaveTheirOperators) {
  // Both changes come after a copy was made: `p.x` after the assignment, `read.y` on the value
  // read back. Neither may reach the transform, whose position stays at (1, 2, 3).
  Run(R"(
    t = engine.GameObject("mover").transform
    p = engine.Vector3(1, 2, 3)
    t.position = p
    p.x = 10
    read = t.position
    read.y = 20
  )");
  EXPECT_DOUBLE_EQ(Eval("t.position.x").AsNumber(), 1.0);
  EXPECT_DOUBLE_EQ(Eval("t.position.y").AsNumber(), 2.0);
  EXPECT_DOUBLE_EQ(Eval("p.x").AsNumber(), 10.0);
  struct Case {
    const char* expr;
    double expected;
  } cases[] = {
      {"(engine.Vector3(1, 2, 3) + engine.Vector3(1, 1, 1)).y", 3},
      {"(engine.Vector3(1, 2, 3) - engine.Vector3(1, 1, 1)).z", 2},
      {"(engine.Vector3(1, 2, 3) * 2).z", 6},
      {"(2 * engine.Vector2(1, 2)).y", 4},
      {"(engine.Vector3(2, 4, 6) / 2).y", 2},
      {"(-engine.Vector3(1, 2, 3)).x", -1},
      {"(engine.Quaternion.identity * engine.Vector3(1, 2, 3)).y", 2},
      {"(engine.Vector3(1, 2, 3) + engine.Vector2(1, 1)).z", 3},
  };
  // In the last case the Vector2 counts as having z = 0, so z is 3 + 0 = 3.
  for (const Case& c : cases) EXPECT_NEAR(Eval(c.expr).AsNumber(), c.expected, 1e-6) << c.expr;
  EXPECT_TRUE(Eval("engine.Vector3(1, 2, 3) == engine.Vector3(1, 2, 3)").AsBool());
  EXPECT_FALSE(Eval("engine.Vector3(1, 2, 3) == engine.Vector3(1, 2, 4)").AsBool());
  EXPECT_EQ(Eval("tostring(engine.Vector2(1.5, 2))").AsString(), "(1.5, 2)");
  // Colours have no arithmetic in C++, so none in Lua.
  EXPECT_NE(ErrorOf("return engine.Color.red + engine.Color.red").find("attempt to perform arithmetic"),
            std::string::npos);
  // This text comes from the binding, as Vector3 has a multiplication that doesn't take a string.
  // The Color text above is Lua's own, for a type without the operator.
  EXPECT_NE(ErrorOf("return engine.Vector3(1, 2, 3) * 'x'").find("Vector3: can't multiply Vector3 and string"),
            std::string::npos);
}

TEST_F(LuaClassExportTest, AnExceptionInABoundCallIsALuaErrorAndTheStateStaysUsable) {
  Run("c = Probes.Counter()");
  LuaCallResult r = Run(R"(
    local ok, err = pcall(function()
      c:Fail()
    end)
    return ok, err
  )");
  ASSERT_EQ(r.values.size(), 2u);
  EXPECT_FALSE(r.values[0].AsBool());
  EXPECT_EQ(r.values[1].AsString(), "test.lua:3: Counter.Fail: boom");
  // The counter still works and keeps its total: the first Add returns 2, the second 5, together
  // 7.
  EXPECT_EQ(Eval("c:Add(2) + c:Add(3)").AsInteger(), 7);

  // `c` is an object, so assigning an unknown member fails, while the class table accepts new keys
  // such as `helper`.
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"c:Add('x')", "test.lua:1: Counter.Add: argument 1 (x): expected integer, got string"},
      {"c.Add()", "Counter.Add: the receiver is missing (call it with ':' on a Counter)"},
      {"engine.GameObject('g').transform = nil", "GameObject.transform is read-only"},
      {"c.nothing = 1", "Probes.Counter has no member 'nothing'"},
      {"c.Add = 1", "Counter.Add is a method and can't be assigned"},
      {"engine.Time.time = 3", "Time.time is read-only"},
      {"engine.Time()", "engine.Time has no constructor"},
  };
  // The streamed ErrorOf is evaluated only when the check fails; the code of a failing case
  // therefore runs a second time to show its actual error.
  for (const Case& c : cases) EXPECT_NE(ErrorOf(c.code).find(c.message), std::string::npos) << ErrorOf(c.code);
  // Reading a member that doesn't exist gives nil, as with tables.
  EXPECT_TRUE(Eval("c.nothing == nil").AsBool());
}

}  // namespace
}  // namespace tolva::test
