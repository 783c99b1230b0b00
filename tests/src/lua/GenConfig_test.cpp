// The recorded export lists: their sizes as the game's scripts were written
// against them, every listed engine type that the engine describes is
// reachable from Lua by the listed path, and black-listed members are not.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/TypeRegistry.h"
#include "src/lua/ApiAnnotations.h"
#include "src/lua/ExampleGenConfig.h"
#include "src/lua/LuaCustomExport.h"
#include "src/lua/UiKitGenConfig.h"
#include "src/lua/binding/LuaEnv.h"

// Classes described under names the black list holds (platform members the
// device doesn't have, which the engine never describes).
namespace blocked {

// Parameter type of the second GetAccessControl overload, which sets that overload's signature
// apart; the Lua chunk passes All to ask for exactly that one.
enum class AccessControlSections { None = 0, All = 15 };

struct MovieTexture {
  static int Play() { return 1; }
};
struct Security {
  static int GetChainOfTrustValue(const std::string&) { return 1; }
  static bool PrefetchSocketPolicy(const std::string&) { return true; }
};
// Adds nothing of its own, so whatever Lua finds on SecureChannel has come through Security. That
// lets the test tell a hidden member from an unlisted one on a derived class too.
struct SecureChannel : Security {};
struct File {
  // The overloads return different text, so a result of "one" proves which of the two was called.
  static std::string GetAccessControl(const std::string&) { return "one"; }
  static std::string GetAccessControl(const std::string&, AccessControlSections) { return "two"; }
};

}  // namespace blocked

// Describes the blocked types under the names that the black list and the Lua chunk below use.
// Overload<...> picks one function out of the pair, since the bare address of GetAccessControl
// would be ambiguous. The parameter names given here, such as "ip" and "includeSections", are the
// ones the annotation checks search for, so renaming one means changing those checks.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<blocked::AccessControlSections>("io", "AccessControlSections")
      .Member("None", blocked::AccessControlSections::None)
      .Member("All", blocked::AccessControlSections::All);
  ClassBuilder<blocked::MovieTexture>("engine", "MovieTexture").Static().StaticMethod("Play", &blocked::MovieTexture::Play);
  ClassBuilder<blocked::Security>("engine", "Security")
      .Static()
      .StaticMethod("GetChainOfTrustValue", &blocked::Security::GetChainOfTrustValue, {"name"})
      .StaticMethod("PrefetchSocketPolicy", &blocked::Security::PrefetchSocketPolicy, {"ip"});
  ClassBuilder<blocked::SecureChannel>("Probes", "SecureChannel").Base<blocked::Security>().Static();
  ClassBuilder<blocked::File>("io", "File")
      .Static()
      .StaticMethod("GetAccessControl", Overload<const std::string&>(&blocked::File::GetAccessControl), {"path"})
      .StaticMethod("GetAccessControl",
                    Overload<const std::string&, blocked::AccessControlSections>(&blocked::File::GetAccessControl),
                    {"path", "includeSections"});
}

namespace {

// The sizes are exact, so adding or removing a list entry has to be matched by a new number here.
TEST(GenConfig, ListsHoldTheRecordedEntries) {
  EXPECT_EQ(ExampleGenConfig::LuaCallHost().size(), 39u);
  EXPECT_EQ(ExampleGenConfig::HostCallLua().size(), 7u);
  EXPECT_EQ(ExampleGenConfig::BlackList().size(), 31u);
  // An entry needs a class and at least one more string, a member or '*'; an entry with the class
  // alone would say nothing about what to hide.
  for (const auto& entry : ExampleGenConfig::BlackList()) EXPECT_GE(entry.size(), 2u) << entry[0];
  EXPECT_EQ(UiKitGenConfig::LuaCallHost().size(), 43u);
  EXPECT_EQ(LuaCustomExport::tween_lua_call_cs_list().size(), 24u);
}

TEST(GenConfig, DescribedEngineTypesAreReachableByTheirListedPath) {
  std::vector<std::string> paths = ExampleGenConfig::LuaCallHost();
  for (const std::string& p : UiKitGenConfig::LuaCallHost()) paths.push_back(p);
  LuaEnv env;
  int described = 0;
  for (const std::string& path : paths) {
    // rfind with position 0 can match only at the start, so this is a prefix test: other
    // namespaces are passed over.
    if (path.rfind("engine.", 0) != 0) continue;
    // A listed type that the registry doesn't describe is skipped, not counted as a failure.
    if (!engine::TypeRegistry::Get().Find(path)) continue;
    ++described;
    // A missing table in the middle of a path raises a Lua error, which the ASSERT reports; a
    // missing last name gives false, which the EXPECT reports.
    LuaCallResult r = env.DoString("return " + path + " ~= nil", "reach");
    ASSERT_TRUE(r.ok) << path << ": " << r.error.Text();
    EXPECT_TRUE(r.first().AsBool()) << path;
  }
  // Keeps the test from passing with nothing checked, should the registry be empty or the path
  // format change.
  EXPECT_GT(described, 10);
}

TEST(GenConfig, BlackListedMembersAreNotReachableFromLuaNorAnnotated) {
  LuaEnv env;
  // One chunk returns seven values, checked below by position. The last call is expected to raise
  // an error, so pcall catches it and "not" turns the failure into true; without pcall the whole
  // chunk would fail and the other six results would be lost.
  LuaCallResult r = env.DoString(
      "return engine.MovieTexture == nil, engine.Security.GetChainOfTrustValue == nil,\n"
      "  engine.Security.PrefetchSocketPolicy('127.0.0.1'),\n"
      "  Probes.SecureChannel.GetChainOfTrustValue == nil, Probes.SecureChannel.PrefetchSocketPolicy('127.0.0.1'),\n"
      "  io.File.GetAccessControl('a'), not pcall(io.File.GetAccessControl, 'a', io.AccessControlSections.All)",
      "blacklist.lua");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_EQ(r.values.size(), 7u);
  EXPECT_TRUE(r.values[0].AsBool()) << "a class listed with '*' has no table";
  EXPECT_TRUE(r.values[1].AsBool()) << "a listed member";
  EXPECT_TRUE(r.values[2].AsBool()) << "an unlisted member of the same class";
  EXPECT_TRUE(r.values[3].AsBool()) << "a listed member through a derived class";
  EXPECT_TRUE(r.values[4].AsBool());
  EXPECT_EQ(r.values[5].AsString(), "one") << "an unlisted overload";
  EXPECT_TRUE(r.values[6].AsBool()) << "the listed overload";

  // The annotations are text produced apart from any environment, so the black list has to hold
  // here as well as in the Lua tables.
  std::string annotations = ApiAnnotations::Generate();
  EXPECT_EQ(annotations.find("engine.MovieTexture"), std::string::npos);
  // The search uses the bare member name, so it covers Security and SecureChannel together.
  EXPECT_EQ(annotations.find("GetChainOfTrustValue"), std::string::npos);
  // Only the two-argument overload has a parameter of this name, so its absence shows that
  // overload was left out, while the last check finds the one-argument form still present.
  EXPECT_EQ(annotations.find("includeSections"), std::string::npos);
  EXPECT_NE(annotations.find("function engine.Security.PrefetchSocketPolicy(ip) end"), std::string::npos);
  EXPECT_NE(annotations.find("function io.File.GetAccessControl(path) end"), std::string::npos);
}

}  // namespace
