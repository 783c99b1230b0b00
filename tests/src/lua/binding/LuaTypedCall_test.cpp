// The typed call path against the generic Value path: the same script code
// in an environment made with typed calls and in one made without must give
// the same results and the same error texts.
#include "src/lua/binding/LuaTypedCall.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/scene/Behaviour.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaClassExport.h"
#include "src/lua/binding/LuaEnv.h"

namespace typedprobe {

// The values 1 and 7 differ from the positions 0 and 1, so confusing a value with a position would
// change the result. One case below passes 7.0 where a Tone is expected.
enum class Tone { Low = 1, High = 7 };

class Marker : public engine::Behaviour {
 public:
  int mark = 0;
};

// Members of every typed kind, overloads, out parameters, defaults, and a few
// members that only the generic path can call.
class Gadget {
 public:
  int count = 3;
  float scale = 1.5f;
  std::string label = "g";
  Tone tone = Tone::Low;
  engine::Vector3 offset{1, 2, 3};

  // Each overload returns text that names itself and shows its argument, so the result reveals
  // which one was chosen. Pick(4) gives "int 4" through the int overload, but would give "number
  // 4.000000" through the double one.
  std::string Pick() const { return "none"; }
  std::string Pick(int n) const { return "int " + std::to_string(n); }
  std::string Pick(double d) const { return "number " + std::to_string(d); }
  std::string Pick(const std::string& s) const { return "string " + s; }
  std::string Pick(engine::Vector3 v) const { return "vector " + std::to_string(v.x); }
  std::string Pick(int a, int b) const { return "two " + std::to_string(a + b); }
  // head and rest are out parameters that scripts receive as extra results. For "abc" the method
  // returns true with head "a" and rest 2; for empty text it returns false and leaves both
  // untouched, so the caller sees whatever they held before the call.
  bool Split(const std::string& text, std::string& head, int& rest) const {
    if (text.empty()) return false;
    head = text.substr(0, 1);
    rest = static_cast<int>(text.size()) - 1;
    return true;
  }
  // Builds who repeated times over, each copy followed by "!" when loud is set: ("a", 3, false)
  // gives "aaa". A count of zero or less gives an empty string.
  std::string Greet(const std::string& who, int times, bool loud) const {
    std::string out;
    for (int i = 0; i < times; ++i) out += loud ? who + "!" : who;
    return out;
  }
  std::string Owner(engine::Component* c) const { return c ? c->gameObject()->name() : std::string("nobody"); }
  // Unlike Owner, this has no answer for null: c must point to a component. The description below
  // marks the argument Required for that reason.
  std::string Needs(engine::Component* c) const { return c->gameObject()->name(); }
  // int8_t holds -128 to 127, so the cases below use 100 as a value that fits and 300 as one that
  // does not.
  int Narrow(int8_t small) const { return small; }
  Tone Flip(Tone t) const { return t == Tone::Low ? Tone::High : Tone::Low; }
  engine::Vector3 Scaled(engine::Vector3 v, float by) const { return v * by; }
  // Gives null both for a null object and for an object without a Marker.
  Marker* Find(engine::GameObject* go) const { return go ? go->GetComponent<Marker>() : nullptr; }
  // Lets the tests compare how the two paths turn a C++ exception into a script error.
  void Boom() const { throw std::runtime_error("boom"); }
  // Generic only: Value and list parameters.
  std::string Kind(const engine::Value& v) const { return v.TypeName(); }
  int Sum(const std::vector<int>& xs) const {
    int s = 0;
    for (int x : xs) s += x;
    return s;
  }

  static int Twice(int x) { return 2 * x; }
  // One C++ variable behind both environments, unlike the script globals, which each environment
  // has for itself.
  static std::string version;
};
std::string Gadget::version = "v1";

// Described twice in the test: the second description replaces the first.
class Speaker {
 public:
  std::string Say() const { return "old"; }
};

}  // namespace typedprobe

// Overload<...> picks one C++ function by its parameter types, since &Gadget::Pick alone would be
// ambiguous. Arg supplies a default, so Greet('a') runs with times 1 and loud false. Kind and Sum
// are described in the same way as the rest; it is their parameter types that leave them to the
// generic path.
TOLVA_REFLECT {
  using namespace engine;
  using typedprobe::Gadget;
  EnumBuilder<typedprobe::Tone>("TypedProbes", "Tone").Member("Low", typedprobe::Tone::Low).Member("High", typedprobe::Tone::High);
  ClassBuilder<typedprobe::Marker>("TypedProbes", "Marker").Base<Behaviour>().Field("mark", &typedprobe::Marker::mark);
  ClassBuilder<Gadget>("TypedProbes", "Gadget")
      .Constructor<>()
      .Field("count", &Gadget::count)
      .Field("scale", &Gadget::scale)
      .Field("label", &Gadget::label)
      .Field("tone", &Gadget::tone)
      .Field("offset", &Gadget::offset)
      .StaticField("version", &Gadget::version)
      .Method("Pick", Overload<>(&Gadget::Pick))
      .Method("Pick", Overload<int>(&Gadget::Pick), {"n"})
      .Method("Pick", Overload<double>(&Gadget::Pick), {"d"})
      .Method("Pick", Overload<const std::string&>(&Gadget::Pick), {"s"})
      .Method("Pick", Overload<engine::Vector3>(&Gadget::Pick), {"v"})
      .Method("Pick", Overload<int, int>(&Gadget::Pick), {"a", "b"})
      .Method("Split", &Gadget::Split, {"text", "head", "rest"})
      .Method("Greet", &Gadget::Greet, {"who", Arg("times", 1), Arg("loud", false)})
      .Method("Owner", &Gadget::Owner, {"component"})
      .Method("Needs", &Gadget::Needs, {Required("component")})
      .Method("Narrow", &Gadget::Narrow, {"small"})
      .Method("Flip", &Gadget::Flip, {"tone"})
      .Method("Scaled", &Gadget::Scaled, {"v", "by"})
      .Method("Find", &Gadget::Find, {"go"})
      .Method("Boom", &Gadget::Boom)
      .Method("Kind", &Gadget::Kind, {"v"})
      .Method("Sum", &Gadget::Sum, {"xs"})
      .Method("Twice", &Gadget::Twice, {"x"});
  ClassBuilder<typedprobe::Speaker>("TypedProbes", "Speaker").Constructor<>().Method("Say", &typedprobe::Speaker::Say);
}

namespace {

using engine::Value;

// One environment with typed calls and one without, over one world.
class LuaTypedCallTest : public ::testing::Test {
 protected:
  // SetTypedCalls is a static switch that takes effect while a LuaEnv is being made, so it is
  // flipped around each construction and the two environments keep their own mode afterwards. It
  // is set back to true at the end, because environments made later would otherwise use the
  // generic path.
  LuaTypedCallTest() {
    LuaClassExport::SetTypedCalls(true);
    typed_ = std::make_unique<LuaEnv>();
    LuaClassExport::SetTypedCalls(false);
    generic_ = std::make_unique<LuaEnv>();
    LuaClassExport::SetTypedCalls(true);
  }

  // What `code` gives in `env`: its results as text, or "error: " and the message.
  static std::string Outcome(LuaEnv& env, const std::string& code) {
    // Both environments get the same chunk name, so positions inside error messages agree and the
    // texts can be compared as a whole.
    LuaCallResult r = env.DoString(code, "@probe.lua");
    if (!r.ok) return "error: " + r.error.message;
    std::string out;
    // The type name is part of the text, so two values that print alike but differ in type do not
    // pass as equal. Speaker's Say gives "string old", for example; several results are joined
    // with ", ".
    for (const Value& v : r.values) out += (out.empty() ? "" : ", ") + v.TypeName() + " " + v.ToString();
    return out;
  }
  // Each environment runs the script itself, so globals such as g and holder refer to separate
  // objects with the same history. ASSERT_TRUE leaves only this helper on failure; the calling
  // test goes on.
  void RunBoth(const std::string& code) {
    ASSERT_TRUE(typed_->DoString(code).ok);
    ASSERT_TRUE(generic_->DoString(code).ok);
  }

  // Declared before the environments so that it is built first and destroyed last, and exists for
  // as long as they do.
  engine::World world_;
  std::unique_ptr<LuaEnv> typed_;
  std::unique_ptr<LuaEnv> generic_;
};

// Looks for instance methods first and falls back to static ones, which is how Twice is found.
// Despite the name, a method may have several overloads, and the first is returned: for Pick it
// stands for all six. Type and method must both be registered, since EXPECT records a failure
// without stopping the function.
const engine::MethodOverload& OnlyOverload(const char* type, const char* method) {
  const engine::TypeInfo* t = engine::TypeRegistry::Get().Find(type);
  EXPECT_NE(t, nullptr);
  auto overloads = t->FindOverloads(method, false);
  if (overloads.empty()) overloads = t->FindOverloads(method, true);
  EXPECT_FALSE(overloads.empty()) << method;
  return *overloads.front();
}

TEST_F(LuaTypedCallTest, DescriptionsCarryATypedFormExactlyWhereEveryTypeHasOne) {
  for (const char* typed : {"Pick", "Split", "Greet", "Owner", "Narrow", "Flip", "Scaled", "Find", "Boom", "Twice"})
    EXPECT_NE(OnlyOverload("TypedProbes.Gadget", typed).typed, nullptr) << typed;
  // Kind takes a Value and Sum takes a list. One such parameter is enough to leave the whole
  // method without a typed form.
  for (const char* generic : {"Kind", "Sum"}) EXPECT_EQ(OnlyOverload("TypedProbes.Gadget", generic).typed, nullptr) << generic;
  const engine::TypeInfo* gadget = engine::TypeRegistry::Get().Find("TypedProbes.Gadget");
  for (const char* field : {"count", "scale", "label", "tone", "offset", "version"}) {
    const engine::PropertyInfo* p = gadget->FindProperty(field);
    ASSERT_NE(p, nullptr);
    EXPECT_NE(p->typedGet, nullptr) << field;
    EXPECT_NE(p->typedSet, nullptr) << field;
  }
  // Engine classes get theirs from the same builder.
  EXPECT_NE(engine::TypeRegistry::Get().Find("engine.Transform")->FindProperty("position")->typedSet, nullptr);
  // Looks only at the constructor listed last.
  EXPECT_NE(engine::TypeRegistry::Get().Find("engine.Vector3")->constructors().back().typed, nullptr);
}

TEST_F(LuaTypedCallTest, TypedAndGenericPathsAgreeOnResultsAndErrors) {
  // Destroying gone leaves goneMarker as a script variable whose engine object no longer exists.
  // The cases below use it to compare what a dead reference gives as an argument and as a
  // receiver.
  RunBoth(R"(
    g = TypedProbes.Gadget()
    holder = engine.GameObject("holder")
    marker = holder:AddComponent(TypedProbes.Marker)
    gone = engine.GameObject("gone")
    goneMarker = gone:AddComponent(TypedProbes.Marker)
    engine.Object.DestroyImmediate(gone)
  )");
  // The cases run in this order on the same objects, and what they write stays: g.count = 7 is
  // still in place when the next case starts. A case added in the middle therefore sees the
  // changes made before it. The version case writes and reads in one chunk, because both
  // environments share that static.
  const std::vector<std::string> cases = {
      // overloads by count, then by type
      "return g:Pick()", "return g:Pick(4)", "return g:Pick(2.5)", "return g:Pick(3.0)", "return g:Pick('x')",
      "return g:Pick(engine.Vector3(9, 0, 0))", "return g:Pick(engine.Vector2(8, 0))", "return g:Pick(1, 2)",
      "return g:Pick(true)", "return g:Pick(nil)", "return g:Pick(1, 2, 3)", "return g:Pick({})",
      // out parameters, with and without placeholders
      "return g:Split('abc')", "return g:Split('')", "return g:Split('abc', nil, 0)",
      // defaults, nil for a defaulted parameter, missing and extra arguments
      "return g:Greet('a')", "return g:Greet('a', 3)", "return g:Greet('a', nil, true)", "return g:Greet()",
      "return g:Greet('a', 1, true, 5)",
      // nil and destroyed objects for reference types; a required one; strings from nil
      "return g:Owner(marker)", "return g:Owner(nil)", "return g:Owner(goneMarker)", "return g:Owner(holder)",
      "return g:Needs(marker)", "return g:Needs(nil)", "return g:Needs(goneMarker)", "return g:Pick(nil, 1)",
      "return g:Greet(nil, 2)",
      // wrong types, ranges, enums, value types, object results
      "return g:Narrow(100)", "return g:Narrow(300)", "return g:Narrow('x')", "return g:Narrow(2.5)",
      "return g:Flip(TypedProbes.Tone.Low)", "return g:Flip(7.0)", "return g:Flip('Low')",
      "return g:Scaled(engine.Vector3(1, 2, 3), 2)", "return g:Scaled(1, 2)",
      "return g:Find(holder) == marker", "return g:Find(nil)", "return g:Find(marker)",
      // exceptions, receivers, statics
      "return g:Boom()", "return g.Pick(5)", "return TypedProbes.Gadget.Pick(g, 5)", "return g.Boom(marker)",
      "return TypedProbes.Gadget.Twice(21)", "return TypedProbes.Gadget.Twice('x')",
      // generic-only members next to typed ones
      "return g:Kind({1, 2})", "return g:Sum({1, 2, 3})",
      // fields and static fields, read and written
      "g.count = 7; return g.count", "g.count = 2.0; return g.count", "g.count = 2.5; return g.count",
      "g.count = 'x'", "g.scale = 4; return g.scale", "g.label = nil; return g.label", "g.label = 5",
      "g.tone = TypedProbes.Tone.High; return g.tone", "g.offset = engine.Vector2(5, 6); return g.offset",
      "g.offset = nil", "TypedProbes.Gadget.version = 'v2'; return TypedProbes.Gadget.version",
      "TypedProbes.Gadget.version = {}",
      // value types: fields edit the box, constructors overload by count
      "local v = engine.Vector3(1, 2, 3); v.x = 10; return v, v.x, v.magnitude > 0",
      "return engine.Vector3(), engine.Vector3(1, 2), engine.Vector3(1.5, 2, 3)", "return engine.Vector3('a', 2, 3)",
      "return engine.Vector3(1, 2, 3, 4)", "return engine.Vector3.Dot(engine.Vector3(1, 0, 0), engine.Vector3(2, 0, 0))",
      // engine objects
      "holder.transform.position = engine.Vector3(1, 2, 3); return holder.transform.position",
      "holder.transform:Translate(1, 1, 1); return holder.transform.position",
      "holder.transform.position = 5", "return goneMarker.mark", "marker.mark = 4; return marker.mark",
  };
  // No expected text is written down here; the generic path's outcome is the reference for the
  // typed one. An error counts as an outcome too, so cases that fail must fail with the same
  // message.
  for (const std::string& code : cases) EXPECT_EQ(Outcome(*typed_, code), Outcome(*generic_, code)) << code;
  // Both really ran: the state they left is the same.
  EXPECT_EQ(Outcome(*typed_, "return g.count, g.label, holder.transform.position"),
            Outcome(*generic_, "return g.count, g.label, holder.transform.position"));
}

TEST_F(LuaTypedCallTest, AFunctionTakenFromOneClassRejectsAnotherReceiverAsBefore) {
  // Storing the functions in globals separates them from the object they were looked up on, so the
  // receiver becomes an ordinary first argument and the function itself has to check it. The first
  // two calls below pass a Marker to functions of Gadget and Transform; the third passes a real
  // Transform.
  RunBoth(R"(
    g = TypedProbes.Gadget()
    marker = engine.GameObject("m"):AddComponent(TypedProbes.Marker)
    pick = g.Pick
    translate = marker.transform.Translate
  )");
  for (const std::string code : {"return pick(marker, 1)", "return translate(marker, engine.Vector3(1, 0, 0))",
                                 "return translate(marker.transform, engine.Vector3(1, 0, 0))"})
    EXPECT_EQ(Outcome(*typed_, code), Outcome(*generic_, code)) << code;
}

TEST_F(LuaTypedCallTest, AMethodReplacedInTheDescriptionIsPickedUpByBothPaths) {
  EXPECT_EQ(Outcome(*typed_, "return TypedProbes.Speaker():Say()"), "string old");
  // Describing the class again under the same name replaces the old Say instead of adding to it.
  // The new methods are lambdas that take the object as their first parameter; the remaining
  // parameters are what the script passes, which gives one overload with no argument and one with
  // an int.
  engine::ClassBuilder<typedprobe::Speaker>("TypedProbes", "Speaker")
      .Constructor<>()
      .Method("Say", [](const typedprobe::Speaker&) { return std::string("new"); })
      .Method("Say", [](const typedprobe::Speaker&, int n) { return "new " + std::to_string(n); }, {"n"});
  // Both environments are made after the change, one in each mode, and the switch ends at true as
  // in the fixture.
  LuaClassExport::SetTypedCalls(true);
  LuaEnv typed;
  LuaClassExport::SetTypedCalls(false);
  LuaEnv generic;
  LuaClassExport::SetTypedCalls(true);
  for (LuaEnv* env : {&typed, &generic}) {
    EXPECT_EQ(Outcome(*env, "return TypedProbes.Speaker():Say()"), "string new");
    // The argument count alone chooses here: no argument gives "new", and the argument 2 gives
    // "new 2".
    EXPECT_EQ(Outcome(*env, "return TypedProbes.Speaker():Say(2)"), "string new 2");
  }
}

}  // namespace
