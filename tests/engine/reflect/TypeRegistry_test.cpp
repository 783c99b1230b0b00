/*
 * Describes a few test classes to the reflection registry and then uses them much as a script
 * would: by type name, member name and Value. Zoo.Dog carries fields, properties, overloads, out
 * parameters and a callback; Zoo.Kennel adds static helpers, some of which double as extension
 * methods of Animal and Dog. Type, Call and ErrorOf shorten lookup, invocation and the check of
 * error texts. The component tests at the end need a World, since they attach registered and
 * unregistered behaviours to real game objects and drive the engine's own descriptions.
 */
#include "engine/reflect/TypeRegistry.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"

// Test classes described the way engine and shell classes are.
namespace probe {

// Angry is declared second but has the highest value, so declaration order and value order can be
// told apart.
enum class Mood { Calm = 1, Angry = 5, Sleepy = 2 };

class Animal {
 public:
  virtual ~Animal() = default;
  std::string name = "animal";
  int Legs() const { return 4; }
};

class Dog : public Animal {
 public:
  Dog() = default;
  // name belongs to the base class, so it's assigned in the body; the initialiser list can't name
  // it.
  Dog(std::string n, int a) : age(a) { name = std::move(n); }

  int age = 3;
  Mood mood = Mood::Calm;
  std::vector<int> tags;
  std::function<int(int)> callback;
  engine::Vector3 home;

  float weight() const { return weight_; }
  // Negative weights become 0, which shows whether a write went through the setter or straight to
  // the field.
  void set_weight(float w) { weight_ = w < 0 ? 0 : w; }
  std::string id() const { return "dog-" + name; }

  std::string Greet() const { return "hi"; }
  std::string Greet(const std::string& who) const { return "hi " + who; }
  std::string Greet(int times) const { return "hi x" + std::to_string(times); }
  std::string Feed(int grams) { return "ate " + std::to_string(grams); }
  std::string Walk(float km, bool fast) const { return std::to_string(static_cast<int>(km)) + (fast ? " fast" : " slow"); }
  // Out parameters come back after the return value.
  bool TryFind(const std::string& key, std::string& where, int& count) const {
    if (key != "bone") return false;
    where = "garden";
    count = 2;
    return true;
  }
  // An empty callback gives -1, so a callback that is set but dead can be told from none.
  int CallBack(int v) const { return callback ? callback(v) : -1; }

  static int population;
  static int Census() { return population; }

 private:
  float weight_ = 10;
};
int Dog::population = 7;

// Static helpers: nil rules, and extension methods of Animal.
struct Kennel {
  static std::string Echo(const std::string& s) { return "[" + s + "]"; }
  static std::string Maybe(std::optional<std::string> s) { return s ? *s : "none"; }
  static size_t Size(const std::vector<uint8_t>& bytes) { return bytes.size(); }
  // The two differ only in their answer, so the result shows which overload a nil argument chose.
  static std::string Pick(const std::string&) { return "text"; }
  static std::string Pick(std::shared_ptr<Dog>) { return "dog"; }
  static std::string Strict(const std::string& s) { return s; }
  static std::string Nickname(const Animal* a, const std::string& suffix) {
    return (a ? a->name : std::string("nobody")) + "-" + suffix;
  }
  // 99 against the 4 of Animal::Legs shows which of the two was called.
  static int Legs(const Animal*) { return 99; }
  // Reads d unchecked, so it relies on Required("dog") in its registration to turn nil away before
  // the call.
  static int Age(const Dog* d) { return d->age; }
};

class Probe : public engine::Behaviour {};
class DerivedProbe : public Probe {};  // not registered: resolves to Probe
class Hidden : public engine::Behaviour {};  // not registered: resolves to Behaviour

}  // namespace probe

// Parameter names given here reappear in error texts, as in "argument 1 (grams)". Overload picks
// one of several functions by its parameter list, and Arg("fast", false) sets the value used when
// the argument is left out. id has no setter and so is read-only. TryFind names all three
// parameters, though two are only filled by the call. Extends offers Nickname and Legs as methods
// of Animal and Age as one of Dog, with the object taking the place of the first parameter.
TOLVA_REFLECT {
  using namespace engine;
  using probe::Dog;
  EnumBuilder<probe::Mood>("Zoo", "Mood")
      .Member("Calm", probe::Mood::Calm)
      .Member("Angry", probe::Mood::Angry)
      .Member("Sleepy", probe::Mood::Sleepy);
  ClassBuilder<probe::Animal>("Zoo", "Animal")
      .Constructor<>()
      .Field("name", &probe::Animal::name)
      .Method("Legs", &probe::Animal::Legs);
  ClassBuilder<Dog>("Zoo", "Dog")
      .Base<probe::Animal>()
      .Constructor<>()
      .Constructor<std::string, int>({"name", "age"})
      .Field("age", &Dog::age)
      .Field("mood", &Dog::mood)
      .Field("tags", &Dog::tags)
      .Field("callback", &Dog::callback)
      .Field("home", &Dog::home)
      .Property("weight", &Dog::weight, &Dog::set_weight)
      .Property("id", &Dog::id)
      .StaticField("population", &Dog::population)
      .Method("Census", &Dog::Census)
      .Method("Greet", Overload<>(&Dog::Greet))
      .Method("Greet", Overload<const std::string&>(&Dog::Greet), {"who"})
      .Method("Greet", Overload<int>(&Dog::Greet), {"times"})
      .Method("Feed", &Dog::Feed, {"grams"})
      .Method("Walk", &Dog::Walk, {"km", Arg("fast", false)})
      .Method("TryFind", &Dog::TryFind, {"key", "where", "count"})
      .Method("CallBack", &Dog::CallBack, {"v"});
  ClassBuilder<probe::Probe>("", "Probe").Base<Behaviour>();
  using probe::Kennel;
  ClassBuilder<Kennel>("Zoo", "Kennel")
      .Static()
      .StaticMethod("Echo", &Kennel::Echo, {"s"})
      .StaticMethod("Maybe", &Kennel::Maybe, {"s"})
      .StaticMethod("Size", &Kennel::Size, {"bytes"})
      .StaticMethod("Pick", Overload<const std::string&>(&Kennel::Pick), {"text"})
      .StaticMethod("Pick", Overload<std::shared_ptr<Dog>>(&Kennel::Pick), {"dog"})
      .StaticMethod("Strict", &Kennel::Strict, {Required("s")})
      .StaticMethod("Nickname", &Kennel::Nickname, {"animal", "suffix"})
      .StaticMethod("Legs", &Kennel::Legs, {"animal"})
      .StaticMethod("Age", &Kennel::Age, {Required("dog")})
      .Extends<probe::Animal>({"Nickname", "Legs"})
      .Extends<Dog>({"Age"});
}

namespace engine {
namespace {

// Throws on an unknown name in place of returning null, so tests can use the result without a
// check of their own.
const TypeInfo& Type(std::string_view name) {
  const TypeInfo* t = TypeRegistry::Get().Resolve(name);
  if (!t) throw std::runtime_error("type not registered: " + std::string(name));
  return *t;
}

// Looks the method up on Zoo.Dog whatever self holds, which lets tests pass a wrong or nil
// receiver on purpose.
std::vector<Value> Call(Value& self, std::string_view method, std::vector<Value> args = {}) {
  return TypeRegistry::Get().Resolve("Zoo.Dog")->InvokeMethod(method, self, args);
}

// Only ReflectError is caught, so any other exception fails the test. "(no error)" makes a missing
// error show up as a text mismatch.
std::string ErrorOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const ReflectError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(TypeRegistryTest, FindsTypesByFullSimpleAndCppName) {
  auto& reg = TypeRegistry::Get();
  const TypeInfo* dog = reg.Find("Zoo.Dog");
  ASSERT_NE(dog, nullptr);
  EXPECT_EQ(reg.FindSimple("Dog"), dog);
  EXPECT_EQ(reg.Find<probe::Dog>(), dog);
  EXPECT_EQ(dog->fullName(), "Zoo.Dog");
  EXPECT_EQ(dog->kind(), TypeKind::PlainClass);
  EXPECT_EQ(dog->base(), reg.Find("Zoo.Animal"));
  // Registered with an empty namespace, so its full name is just Probe.
  EXPECT_EQ(reg.Find("Probe"), reg.Find<probe::Probe>());
  EXPECT_EQ(reg.Find("Dog"), nullptr);  // a full name lookup needs the namespace

  // The engine's own classes are described too.
  EXPECT_EQ(Type("engine.Transform").kind(), TypeKind::Component);
  EXPECT_EQ(Type("engine.GameObject").kind(), TypeKind::ObjectClass);
  EXPECT_EQ(Type("engine.Vector3").kind(), TypeKind::ValueType);
  EXPECT_EQ(Type("engine.Time").kind(), TypeKind::StaticClass);
  EXPECT_EQ(Type("engine.RuntimePlatform").kind(), TypeKind::Enum);
  EXPECT_TRUE(Type("engine.Transform").IsSubclassOf(&Type("engine.Object")));
  auto all = reg.All();
  EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                             [](const TypeInfo* a, const TypeInfo* b) { return a->fullName() < b->fullName(); }));
}

TEST(TypeRegistryTest, ConstructsAndReadsAndWritesMembers) {
  const TypeInfo& dog = Type("Zoo.Dog");
  std::vector<Value> args{Value("Rex"), Value(5)};
  Value rex = dog.Construct(args);
  ASSERT_EQ(rex.kind(), Value::Kind::Instance);
  EXPECT_EQ(dog.GetProperty(rex, "name").AsString(), "Rex");  // a field of the base class
  EXPECT_EQ(dog.GetProperty(rex, "age").AsInteger(), 5);
  EXPECT_EQ(dog.GetProperty(rex, "id").AsString(), "dog-Rex");

  dog.SetProperty(rex, "weight", Value(-3));  // an integer for a float, through the setter
  EXPECT_EQ(dog.GetProperty(rex, "weight").AsNumber(), 0.0);
  dog.SetProperty(rex, "home", Value(Vector2(1, 2)));  // Vector2 widens to Vector3
  EXPECT_EQ(*dog.GetProperty(rex, "home").GetIf<Vector3>(), Vector3(1, 2, 0));
  // 2.0 is a number, not an integer, but has an exact integer value and so fits a vector of int.
  dog.SetProperty(rex, "tags", Value(Value::ListType{Value(1), Value(2.0)}));
  EXPECT_EQ(FromValue<probe::Dog>(rex).tags, (std::vector<int>{1, 2}));

  // Statics ignore the receiver.
  Value none;
  EXPECT_EQ(dog.GetProperty(none, "population").AsInteger(), 7);
  EXPECT_EQ(dog.InvokeStatic("Census", {})[0].AsInteger(), 7);

  // The base class's methods work on the derived instance.
  EXPECT_EQ(Call(rex, "Legs")[0].AsInteger(), 4);
}

TEST(TypeRegistryTest, ChoosesOverloadsByCountAndType) {
  Value dog = Type("Zoo.Dog").Construct({});
  EXPECT_EQ(Call(dog, "Greet")[0].AsString(), "hi");
  // One argument leaves two candidates, and its type decides between who and times.
  EXPECT_EQ(Call(dog, "Greet", {Value("Ann")})[0].AsString(), "hi Ann");
  EXPECT_EQ(Call(dog, "Greet", {Value(3)})[0].AsString(), "hi x3");
  EXPECT_EQ(Call(dog, "Greet", {Value(3.0)})[0].AsString(), "hi x3");  // an exact number counts as an integer
  // Defaults fill missing trailing arguments, and an explicit nil.
  EXPECT_EQ(Call(dog, "Walk", {Value(2)})[0].AsString(), "2 slow");
  EXPECT_EQ(Call(dog, "Walk", {Value(2), Value(true)})[0].AsString(), "2 fast");
  EXPECT_EQ(Call(dog, "Walk", {Value(2), Value()})[0].AsString(), "2 slow");
}

TEST(TypeRegistryTest, ReturnsOutParametersAfterTheResult) {
  Value dog = Type("Zoo.Dog").Construct({});
  // Only key is passed: out parameters aren't arguments, and their values come back as results 1
  // and 2.
  auto hit = Call(dog, "TryFind", {Value("bone")});
  ASSERT_EQ(hit.size(), 3u);
  EXPECT_TRUE(hit[0].AsBool());
  EXPECT_EQ(hit[1].AsString(), "garden");
  EXPECT_EQ(hit[2].AsInteger(), 2);
  auto miss = Call(dog, "TryFind", {Value("cat")});
  // A miss returns three values as well, so the caller can unpack the result the same way.
  ASSERT_EQ(miss.size(), 3u);
  EXPECT_FALSE(miss[0].AsBool());
  const auto& overload = *Type("Zoo.Dog").FindOverloads("TryFind", false)[0];
  // Of the three parameters two are outs, which leaves one argument; params still lists all three,
  // so where is at index 1.
  EXPECT_EQ(overload.MaxArgs(), 1u);
  EXPECT_TRUE(overload.params[1].out);
}

TEST(TypeRegistryTest, ErrorsNameTheMemberAndTheTypes) {
  const TypeInfo& dog = Type("Zoo.Dog");
  Value rex = dog.Construct({});
  struct Case {
    std::function<void()> fn;
    std::string message;
  };
  // Each call is wrapped in a function, so it throws inside ErrorOf and not while the table is
  // built. A method with one form names the argument at fault; one with overloads lists the types
  // it was given. 1.5 has no exact integer, and 1 << 40 = 1099511627776 is too large for int, so
  // both are refused, not rounded or cut off.
  std::vector<Case> cases = {
      {[&] { Call(rex, "Feed", {Value("lots")}); }, "Dog.Feed: argument 1 (grams): expected integer, got string"},
      {[&] { Call(rex, "Feed", {Value(1.5)}); }, "Dog.Feed: argument 1 (grams): expected integer, got number 1.5"},
      {[&] { Call(rex, "Greet", {Value(true)}); }, "Dog.Greet: no overload takes (boolean)"},
      {[&] { Call(rex, "Walk"); }, "Dog.Walk: missing argument 1 (km)"},
      {[&] { Call(rex, "Feed", {Value(1), Value(2)}); }, "Dog.Feed: takes at most 1 arguments, got 2"},
      {[&] { Call(rex, "Bark"); }, "Zoo.Dog has no method 'Bark'"},
      {[&] { dog.SetProperty(rex, "age", Value("old")); }, "Dog.age: expected integer, got string"},
      {[&] { dog.SetProperty(rex, "age", Value(int64_t{1} << 40)); },
       "Dog.age: expected an integer from -2147483648 to 2147483647, got 1099511627776"},
      {[&] { dog.SetProperty(rex, "id", Value("x")); }, "Dog.id is read-only"},
      {[&] { dog.SetProperty(rex, "mood", Value(Vector3())); }, "Dog.mood: expected Mood, got Vector3"},
      {[&] {
         // The argument is valid here, so the receiver alone is at fault.
         Value notADog(Vector3(1, 2, 3));
         Call(notADog, "Feed", {Value(1)});
       },
       "Dog.Feed: receiver: expected Dog, got Vector3"},
  };
  for (auto& c : cases) EXPECT_EQ(ErrorOf(c.fn), c.message);
}

TEST(TypeRegistryTest, NilReachesTextAndBytesAsEmptyAndOptionalsAsNone) {
  const TypeInfo& kennel = Type("Zoo.Kennel");
  // Passes a single argument and gives back the first result; Value() stands for nil.
  auto call = [&](std::string_view method, Value arg) {
    std::vector<Value> args{std::move(arg)};
    return kennel.InvokeStatic(method, args)[0];
  };
  EXPECT_EQ(call("Echo", Value()).AsString(), "[]");
  EXPECT_EQ(call("Size", Value()).AsInteger(), 0);
  EXPECT_EQ(call("Maybe", Value()).AsString(), "none");
  // An empty string is still a value: only nil reads as "none".
  EXPECT_EQ(call("Maybe", Value("")).AsString(), "");
  EXPECT_EQ(call("Maybe", Value("x")).AsString(), "x");
  EXPECT_EQ(ToValue(std::optional<int>()).kind(), Value::Kind::Nil);
  EXPECT_EQ(ToValue(std::optional<int>(3)).AsInteger(), 3);
  // nil fits an overload that takes it as nothing better than one that takes it as "".
  EXPECT_EQ(call("Pick", Value()).AsString(), "dog");
  EXPECT_EQ(call("Pick", Value("a")).AsString(), "text");
  // A required parameter still refuses nil; other kinds are still checked.
  EXPECT_EQ(ErrorOf([&] { call("Strict", Value()); }), "Kennel.Strict: argument 1 (s): expected string, got nil");
  EXPECT_EQ(ErrorOf([&] { call("Echo", Value(3)); }), "Kennel.Echo: argument 1 (s): expected string, got integer");
}

TEST(TypeRegistryTest, ExtensionMethodsAreMethodsOfTheClassAndItsSubclasses) {
  const TypeInfo& dog = Type("Zoo.Dog");
  std::vector<Value> args{Value("Rex"), Value(5)};
  Value rex = dog.Construct(args);
  // Offered for Animal, reached through Dog's base: rex fills the first parameter and "boy" the
  // suffix.
  EXPECT_EQ(Call(rex, "Nickname", {Value("boy")})[0].AsString(), "Rex-boy");
  ASSERT_EQ(dog.FindExtensionOverloads("Nickname").size(), 1u);
  EXPECT_EQ(dog.FindExtensionOverloads("Nickname")[0]->params.size(), 1u);  // the object is the receiver
  EXPECT_FALSE(dog.FindExtensionOverloads("Nickname")[0]->isStatic);
  // The class's own member hides an extension of the same name.
  EXPECT_EQ(Call(rex, "Legs")[0].AsInteger(), 4);
  // Still a static member of its own class.
  std::vector<Value> staticArgs{rex, Value("x")};
  EXPECT_EQ(Type("Zoo.Kennel").InvokeStatic("Nickname", staticArgs)[0].AsString(), "Rex-x");
  // Errors count the arguments after the object.
  EXPECT_EQ(ErrorOf([&] { Call(rex, "Nickname", {Value(true)}); }),
            "Dog.Nickname: argument 1 (suffix): expected string, got boolean");
  // The text expects Animal, not Dog, because that's the type of the function's first parameter.
  Value notADog(Vector3(1, 2, 3));
  EXPECT_EQ(ErrorOf([&] { Call(notADog, "Nickname", {Value("x")}); }),
            "Dog.Nickname: receiver: expected Animal, got Vector3");
  // A required object must be there.
  EXPECT_EQ(Call(rex, "Age")[0].AsInteger(), 5);
  Value nothing;
  // Without this check Age would read through a null pointer.
  EXPECT_EQ(ErrorOf([&] { Call(nothing, "Age"); }), "Dog.Age: receiver: the object is nil");
  // A description that names no static method (or one without a parameter for the object) is refused.
  const TypeInfo& kennel = Type("Zoo.Kennel");
  EXPECT_EQ(ErrorOf([&] { TypeRegistry::Get().AddExtension(typeid(probe::Dog), kennel, "Bark"); }),
            "Kennel.Bark: no static method of that name to offer as an extension");
  // Lists only what was offered for the class itself: Age for Dog, Nickname and Legs for Animal.
  // Dog having one also shows that the refused Bark left nothing behind, and Legs counts even
  // though the member hides it.
  EXPECT_EQ(TypeRegistry::Get().ExtensionsOf(dog).size(), 1u);
  ASSERT_EQ(TypeRegistry::Get().ExtensionsOf(Type("Zoo.Animal")).size(), 2u);
}

TEST(TypeRegistryTest, EnumsKeepDeclarationOrderAndConvert) {
  const TypeInfo& mood = Type("Zoo.Mood");
  ASSERT_EQ(mood.enumMembers().size(), 3u);
  // By value Sleepy, 2, would come second.
  EXPECT_EQ(mood.enumMembers()[1].name, "Angry");
  EXPECT_EQ(mood.EnumValueOf("Sleepy"), 2);
  Value v = ToValue(probe::Mood::Angry);
  EXPECT_EQ(v.AsEnum().type, &mood);
  EXPECT_EQ(v.AsInteger(), 5);
  EXPECT_EQ(v.ToString(), "Angry");
  EXPECT_EQ(FromValue<probe::Mood>(Value(2)), probe::Mood::Sleepy);
}

TEST(TypeRegistryTest, CallablesCrossBothWaysAndDeadOnesAreNotCalled) {
  const TypeInfo& dog = Type("Zoo.Dog");
  Value rex = dog.Construct({});
  bool alive = true;
  int calls = 0;
  // The second function says whether the first may still be called. Both refer to locals of this
  // test, so neither may be used after it ends.
  Value doubler = Value::FromFunction(
      [&](std::vector<Value>& args) {
        ++calls;
        return Value(args.at(0).AsInteger() * 2);
      },
      [&] { return alive; });
  // The Value is turned into a std::function<int(int)>, so each later call converts its int to a
  // Value and the answer back to int.
  dog.SetProperty(rex, "callback", doubler);
  EXPECT_EQ(Call(rex, "CallBack", {Value(21)})[0].AsInteger(), 42);
  alive = false;  // e.g. its script environment was replaced
  // The member is still set, so CallBack doesn't give its own -1; the wrapper skips the dead
  // function and returns an int of 0.
  EXPECT_EQ(Call(rex, "CallBack", {Value(21)})[0].AsInteger(), 0);
  EXPECT_EQ(calls, 1);

  // A C++ function read back as a Value calls through.
  Value native = ToValue(std::function<int(int)>([](int x) { return x + 1; }));
  std::vector<Value> args{Value(1)};
  EXPECT_EQ(native.AsCallable().fn(args).AsInteger(), 2);
}

class ComponentTypesTest : public ::testing::Test {
 protected:
  World world;
};

TEST_F(ComponentTypesTest, DynamicTypeIsTheNearestRegisteredClass) {
  auto go = GameObject::Create("probe");
  auto& reg = TypeRegistry::Get();
  auto* derived = go->AddComponent<probe::DerivedProbe>();
  auto* hidden = go->AddComponent<probe::Hidden>();
  EXPECT_EQ(reg.TypeOf(derived), reg.Find("Probe"));
  EXPECT_EQ(reg.TypeOf(hidden), reg.Find("engine.Behaviour"));
  EXPECT_EQ(reg.TypeOf(go->transform()), reg.Find("engine.Transform"));
  EXPECT_EQ(reg.TypeOf(go.raw()), reg.Find("engine.GameObject"));
  EXPECT_EQ(Value(derived).TypeName(), "Probe");
}

TEST_F(ComponentTypesTest, AddsAndFindsComponentsByType) {
  auto go = GameObject::Create("host");
  Value self(go);
  const TypeInfo& goType = Type("engine.GameObject");
  // By class value and by type name.
  Value added = goType.InvokeMethod("AddComponent", self, std::vector<Value>{Value::FromType(&Type("Probe"))})[0];
  ASSERT_EQ(added.kind(), Value::Kind::Object);
  // The cast proves that a real Probe was made, not just some component of a base type.
  EXPECT_NE(dynamic_cast<probe::Probe*>(added.AsObject().get()), nullptr);
  EXPECT_EQ(go->GetComponent<probe::Probe>(), added.AsObject().get());
  // Asking for the base class, by its simple name, finds the attached Probe.
  auto found = goType.InvokeMethod("GetComponent", self, std::vector<Value>{Value("Behaviour")});
  EXPECT_EQ(found[0].AsObject().get(), added.AsObject().get());
  auto transform = goType.InvokeMethod("GetComponent", self, std::vector<Value>{Value::FromType(&Type("engine.Transform"))});
  EXPECT_EQ(transform[0].AsObject().get(), go->transform());

  // The object has its transform already, so the type can be found, as above, but not added.
  EXPECT_EQ(ErrorOf([&] { goType.InvokeMethod("AddComponent", self, std::vector<Value>{Value("Transform")}); }),
            "AddComponent: engine.Transform is not a component that can be added");
  EXPECT_EQ(ErrorOf([&] { goType.InvokeMethod("GetComponent", self, std::vector<Value>{Value("Nope")}); }),
            "GameObject.GetComponent: argument 1 (type): unknown type 'Nope'");

  // A destroyed receiver is an error, not a crash.
  Object::DestroyImmediate(go.raw());
  EXPECT_EQ(ErrorOf([&] { goType.InvokeMethod("SetActive", self, std::vector<Value>{Value(true)}); }),
            "GameObject.SetActive: receiver: the object has been destroyed");
}

TEST_F(ComponentTypesTest, EngineDescriptionsDriveTheEngine) {
  auto parent = GameObject::Create("parent");
  auto child = GameObject::Create("child");
  Value t(child->transform());
  const TypeInfo& transform = Type("engine.Transform");
  transform.InvokeMethod("SetParent", t, std::vector<Value>{Value(parent->transform()), Value(false)});
  EXPECT_EQ(child->transform()->parent(), parent->transform());
  transform.SetProperty(t, "localPosition", Value(Vector3(1, 2, 3)));
  EXPECT_EQ(child->transform()->localPosition(), Vector3(1, 2, 3));
  Value p(parent->transform());
  // Finds the child by name only because SetParent above took effect.
  Value found = transform.InvokeMethod("Find", p, std::vector<Value>{Value("child")})[0];
  EXPECT_EQ(found.AsObject().get(), child->transform());

  // Two arguments leave z to be set afterwards; the write below must change v itself and not a
  // copy, or z wouldn't be 5.
  Value v = Type("engine.Vector3").Construct(std::vector<Value>{Value(1), Value(2)});
  Type("engine.Vector3").SetProperty(v, "z", Value(5));
  EXPECT_EQ(*v.GetIf<Vector3>(), Vector3(1, 2, 5));
  // Euler has a form with three numbers and one with a Vector3, and both must give the same
  // rotation.
  Value q = Type("engine.Quaternion").InvokeStatic("Euler", std::vector<Value>{Value(0), Value(90), Value(0)})[0];
  Value q2 = Type("engine.Quaternion").InvokeStatic("Euler", std::vector<Value>{Value(Vector3(0, 90, 0))})[0];
  EXPECT_EQ(*q.GetIf<Quaternion>(), *q2.GetIf<Quaternion>());

  Value none;
  // A static property needs no object, and the write must reach Time itself, as the next line
  // reads it from C++.
  Type("engine.Time").SetProperty(none, "timeScale", Value(0.5));
  EXPECT_FLOAT_EQ(Time::timeScale(), 0.5f);
  EXPECT_EQ(Type("engine.Application").GetProperty(none, "platform").ToString(), "LinuxPlayer");
}

}  // namespace
}  // namespace engine
