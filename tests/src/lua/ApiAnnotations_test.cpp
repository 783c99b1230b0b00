#include "src/lua/ApiAnnotations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <lua.hpp>
#include <string>

#include "engine/reflect/ClassBuilder.h"
#include "engine/reflect/TypeRegistry.h"

namespace annot {

enum class Odd { Plain = 3, Keyword = 7 };

class Awkward {
 public:
  int Run(int value) const { return value; }
};

}  // namespace annot

// Names that aren't plain Lua names, in a nested namespace: the text must
// still be valid Lua that builds every table before use.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<annot::Odd>("AnnotProbe.Deep", "Odd")
      .Member("Plain", annot::Odd::Plain)
      .Member("end", annot::Odd::Keyword);
  ClassBuilder<annot::Awkward>("AnnotProbe.Deep", "Awkward").Method("repeat", &annot::Awkward::Run, {"function"});
}

namespace {

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class ApiAnnotationsTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { text_ = new std::string(ApiAnnotations::Generate()); }
  static void TearDownTestSuite() {
    delete text_;
    text_ = nullptr;
  }
  static const std::string& text() { return *text_; }
  static std::string* text_;
};
std::string* ApiAnnotationsTest::text_ = nullptr;

TEST_F(ApiAnnotationsTest, DescribesKnownEngineAndShellClasses) {
  const std::string& t = text();
  for (const char* part : {
           "---@meta\n",
           // engine classes are fields of the engine table, with their base
           "\nengine = {}\n",
           "---@class engine.GameObject : engine.Object\n",
           "\nengine.GameObject = {}\n",
           // a static method takes a dot
           "---@param name string\n---@return engine.GameObject\nfunction "
           "engine.GameObject.Find(name) end\n",
           "---@field position engine.Vector3\n",
           // a namespaced class lives in its namespace table, declared first
           "\nAssetBundles = {}\n",
           "\nAssetBundles.AssetBundleManager = {}\n",
           // enumerations are tables of numbers
           "---@enum engine.InputButton\nengine.InputButton = {\n  Left = 0,\n "
           " Right = 1,\n  Middle = 2,\n}\n",
           // out parameters are not passed and come back after the return value
           "---@param assetPath string\n---@return boolean\n---@return string "
           "assetbundleName out parameter\n"
           "---@return string assetName out parameter\n"
           "function AssetBundles.AssetBundleManager:MapAssetPath(assetPath) "
           "end\n",
           // constructors make the class table callable
           "---@overload fun(r: number, g: number, b: number): engine.Color\n",
           // an extension method is a method of the class it extends, and a static of its own
           "---@param delay number\n---@param action fun()\nfunction engine.GameObject:DelayInvoke(delay, action) end\n",
           "function GameObjectEx.DelayInvoke(gameObject, delay, action) end\n",
       }) {
    EXPECT_TRUE(Contains(t, part)) << "missing:\n" << part;
  }
  // The namespace table precedes its first class.
  EXPECT_LT(t.find("\nAssetBundles = {}\n"), t.find("AssetBundles.AssetBundleManager = {}"));
  EXPECT_LT(t.find("\nengine = {}\n"), t.find("engine.GameObject = {}"));
}

TEST_F(ApiAnnotationsTest, IsDeterministicAndSortedByFullName) {
  EXPECT_EQ(text(), ApiAnnotations::Generate());

  std::vector<const engine::TypeInfo*> types = engine::TypeRegistry::Get().All();
  std::reverse(types.begin(), types.end());
  EXPECT_EQ(text(), ApiAnnotations::Generate(types));

  auto& reg = engine::TypeRegistry::Get();
  std::string some =
      ApiAnnotations::Generate({reg.Find("engine.Transform"), reg.Find("AssetBundles.AssetBundleManager")});
  size_t manager = some.find("---@class AssetBundles.AssetBundleManager");
  size_t transform = some.find("---@class engine.Transform");
  ASSERT_NE(manager, std::string::npos);
  ASSERT_NE(transform, std::string::npos);
  EXPECT_LT(manager, transform);
  EXPECT_FALSE(Contains(some, "engine.GameObject = {}"));
}

TEST_F(ApiAnnotationsTest, KeywordNamesAreQuotedAndNestedNamespacesDeclared) {
  const std::string& t = text();
  EXPECT_TRUE(Contains(t, "\nAnnotProbe = {}\n"));
  EXPECT_TRUE(Contains(t, "\nAnnotProbe.Deep = {}\n"));
  EXPECT_TRUE(Contains(t, "  [\"end\"] = 7,\n"));
  EXPECT_TRUE(Contains(t,
                       "---@param function_ integer\n---@return integer\n"
                       "AnnotProbe.Deep.Awkward[\"repeat\"] = function(self, function_) end\n"));
}

TEST_F(ApiAnnotationsTest, TheWholeTextIsLuaThatRuns) {
  // Running it proves every table exists before a member is put in it.
  lua_State* L = luaL_newstate();
  ASSERT_NE(L, nullptr);
  int status = luaL_loadbuffer(L, text().data(), text().size(), "=api");
  if (status == LUA_OK) status = lua_pcall(L, 0, 0, 0);
  std::string error = status == LUA_OK ? "" : lua_tostring(L, -1);
  EXPECT_EQ(status, LUA_OK) << error;
  if (status == LUA_OK) {
    lua_getglobal(L, "engine");
    lua_getfield(L, -1, "InputButton");
    lua_getfield(L, -1, "Middle");
    EXPECT_EQ(lua_tointeger(L, -1), 2);
  }
  lua_close(L);
}

}  // namespace
