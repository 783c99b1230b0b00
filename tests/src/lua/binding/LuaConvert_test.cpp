/*
 * Checks how values change form between Lua and C++: byte arrays and strings, lists, maps, and
 * nested or mixed tables. The static functions of Packets each take or return one kind of
 * container, so a script call sends a value through the conversion and its result shows what
 * arrived. SetGlobal and GetGlobal test the same conversions without a bound call. The last test
 * covers values that have no C++ form.
 */
#include "src/lua/binding/LuaConvert.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/reflect/ClassBuilder.h"
#include "tests/src/lua/binding/LuaBindingFixture.h"

namespace probe {

struct Packets {
  std::vector<uint8_t> data;

  static std::vector<uint8_t> Echo(const std::vector<uint8_t>& bytes) { return bytes; }
  static std::string Join(const std::vector<std::string>& parts) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : ",") + p;
    return out;
  }
  static std::vector<std::string> Split(const std::string& text) {
    // Starts with one empty part for the characters to go into; each comma opens another, so "x,y"
    // gives two.
    std::vector<std::string> out(1);
    for (char c : text) {
      if (c == ',')
        out.emplace_back();
      else
        out.back() += c;
    }
    return out;
  }
  static std::string Keys(const std::map<std::string, int>& map) {
    std::string out;
    // std::map iterates in key order, so the text is the same whatever order Lua walks its table
    // in.
    for (const auto& [k, v] : map) out += k + "=" + std::to_string(v) + ";";
    return out;
  }
  static std::map<std::string, std::vector<int>> Table() { return {{"odd", {1, 3}}, {"even", {2}}}; }
  static float SumX(const std::vector<engine::Vector3>& points) {
    float x = 0;
    for (const auto& p : points) x += p.x;
    return x;
  }
};

}  // namespace probe

TOLVA_REFLECT {
  using namespace engine;
  using probe::Packets;
  ClassBuilder<Packets>("Probes", "Packets")
      .Constructor<>()
      .Field("data", &Packets::data)
      .Method("Echo", &Packets::Echo, {"bytes"})
      .Method("Join", &Packets::Join, {"parts"})
      .Method("Split", &Packets::Split, {"text"})
      .Method("Keys", &Packets::Keys, {"map"})
      .Method("Table", &Packets::Table)
      .Method("SumX", &Packets::SumX, {"points"});
}

namespace tolva::test {
namespace {

using engine::Value;

class LuaConvertTest : public LuaBindingTest {};

TEST_F(LuaConvertTest, ByteArraysCrossAsStringsWithEmbeddedZerosBothWays) {
  // The five bytes are a, 0, b, 255 and 0. A conversion that stopped at the first zero would
  // return a length of 1.
  LuaCallResult r = Run(R"(
    local s = Probes.Packets.Echo("a\0b\255\0")
    return #s, s == "a\0b\255\0"
  )");
  ASSERT_EQ(r.values.size(), 2u);
  EXPECT_EQ(r.values[0].AsInteger(), 5);
  EXPECT_TRUE(r.values[1].AsBool());

  // The doubled backslashes leave the escapes for Lua to read, as the bytes 0, 1 and 0.
  Run("p = Probes.Packets(); p.data = '\\0\\1\\0'");
  EXPECT_EQ(Eval("#p.data").AsInteger(), 3);
  Value bytes = env.GetGlobal("p");
  ASSERT_EQ(bytes.kind(), Value::Kind::Instance);
  // The cast isn't checked at run time; it holds because the script above made `p` from
  // Probes.Packets.
  const auto* packets = static_cast<const probe::Packets*>(bytes.AsInstance().ptr.get());
  EXPECT_EQ(packets->data, (std::vector<uint8_t>{0, 1, 0}));

  // C++ strings with zeros reach Lua whole, and come back whole.
  ASSERT_TRUE(env.SetGlobal("raw", Value(std::string("x\0y", 3))));
  EXPECT_EQ(Eval("#raw").AsInteger(), 3);
  EXPECT_EQ(env.GetGlobal("raw").AsString(), std::string("x\0y", 3));
}

TEST_F(LuaConvertTest, ListsAreOneBasedTablesAndMapsTablesWithStringKeys) {
  EXPECT_EQ(Eval("Probes.Packets.Join({'a', 'b', 'c'})").AsString(), "a,b,c");
  EXPECT_EQ(Eval("Probes.Packets.Join({})").AsString(), "");
  LuaCallResult r = Run("local t = Probes.Packets.Split('x,y'); return #t, t[1], t[2]");
  ASSERT_EQ(r.values.size(), 3u);
  EXPECT_EQ(r.values[0].AsInteger(), 2);
  EXPECT_EQ(r.values[1].AsString(), "x");
  EXPECT_EQ(r.values[2].AsString(), "y");

  EXPECT_EQ(Eval("Probes.Packets.Keys({b = 2, a = 1})").AsString(), "a=1;b=2;");
  // An empty table serves as an empty map too.
  EXPECT_EQ(Eval("Probes.Packets.Keys({})").AsString(), "");
  EXPECT_EQ(Eval("Probes.Packets.Table().odd[2]").AsInteger(), 3);
  EXPECT_NEAR(Eval("Probes.Packets.SumX({engine.Vector3(1, 0, 0), engine.Vector3(2, 5, 0)})").AsNumber(), 3.0, 1e-6);

  // Values that C++ hands over keep their shape.
  ASSERT_TRUE(env.SetGlobal("given", Value(Value::MapType{{"list", Value(Value::ListType{1, "two", true})}})));
  // Lua counts from 1 and C++ from 0: "two" is `list[2]` here, while `at(2)` below is the third
  // element, true.
  EXPECT_EQ(Eval("given.list[2]").AsString(), "two");
  Value back = env.GetGlobal("given");
  EXPECT_EQ(back.AsMap().at("list").AsList().at(2).AsBool(), true);
  // A table with both list items and named keys becomes a map, and its number keys turn into text:
  // 1 is found under "1".
  Value mixed = Eval("{1, 2, x = 3}");
  EXPECT_EQ(mixed.AsMap().at("1").AsInteger(), 1);
  EXPECT_EQ(mixed.AsMap().at("x").AsInteger(), 3);
}

TEST_F(LuaConvertTest, ValuesThatCantCrossAreClearErrors) {
  // In the first case the table contains itself, so the conversion has to stop at a depth limit
  // instead of recursing without end.
  struct Case {
    const char* code;
    const char* message;
  } cases[] = {
      {"local t = {}; t[1] = t; Probes.Packets.Join(t)", "nested too deeply"},
      {"Probes.Packets.Keys({[{}] = 1})", "a table with a table key can't be passed"},
      {"Probes.Packets.Join(coroutine.create(print))", "a thread can't be passed to the engine"},
      {"Probes.Packets.Join(io.stdout)", "a userdata that isn't an engine value"},
      {"Probes.Packets.Join({1, 2})", "Packets.Join: argument 1 (parts): element 1: expected string, got integer"},
  };
  for (const Case& c : cases) {
    std::string error = ErrorOf(c.code);
    EXPECT_NE(error.find(c.message), std::string::npos) << c.code << " -> " << error;
  }
  EXPECT_EQ(Eval("1 + 1").AsInteger(), 2);
}

}  // namespace
}  // namespace tolva::test
