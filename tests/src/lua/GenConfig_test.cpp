// The recorded export lists: their sizes as the game's scripts were written
// against them, and every listed engine type that the engine describes is
// reachable from Lua by the listed path.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/reflect/TypeRegistry.h"
#include "src/lua/ExampleGenConfig.h"
#include "src/lua/LuaCustomExport.h"
#include "src/lua/UiKitGenConfig.h"
#include "src/lua/binding/LuaEnv.h"

namespace {

TEST(GenConfig, ListsHoldTheRecordedEntries) {
  EXPECT_EQ(ExampleGenConfig::LuaCallHost().size(), 39u);
  EXPECT_EQ(ExampleGenConfig::HostCallLua().size(), 7u);
  EXPECT_EQ(ExampleGenConfig::BlackList().size(), 31u);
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
    if (path.rfind("engine.", 0) != 0) continue;
    if (!engine::TypeRegistry::Get().Find(path)) continue;
    ++described;
    LuaCallResult r = env.DoString("return " + path + " ~= nil", "reach");
    ASSERT_TRUE(r.ok) << path << ": " << r.error.Text();
    EXPECT_TRUE(r.first().AsBool()) << path;
  }
  EXPECT_GT(described, 10);
}

}  // namespace
