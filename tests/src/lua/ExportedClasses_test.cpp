// The program classes the scripts expect to reach, checked by their global
// path in a fresh Lua environment. Classes that are not written yet stay in
// the table marked later, so the list is complete and they show as skipped.
#include <gtest/gtest.h>

#include <string>

#include "src/lua/binding/LuaEnv.h"

namespace {

enum class Status { Present, Later };

struct ExportedClass {
  const char* path;
  Status status;
};

const ExportedClass kProgramClasses[] = {
    {"AssetBundles.AssetBundleManager", Status::Present},
    {"AssetBundleAsyncLoader", Status::Present},
    {"AssetAsyncLoader", Status::Present},
    {"AssetBundleUtility", Status::Present},
    {"AssetsPathMapping", Status::Present},
    {"DownloadItem", Status::Present},
    {"Manifest", Status::Present},
    {"AssetbundleUpdater", Status::Present},
    {"AssetbundleBackgroundUpdater", Status::Present},
    {"UINoticeTip", Status::Present},
    {"LuaScript", Status::Present},
    {"LuaScriptParms", Status::Present},
    {"LuaHelper", Status::Present},
    {"GameLaunch", Status::Present},
    {"LoggerHelper", Status::Present},
    {"LoggerHelper.LOG_TYPE", Status::Present},
    {"Setting", Status::Present},
    {"GameChannel.ChannelManager", Status::Present},
    {"SDK.SDKManager", Status::Present},
    {"GameUtility", Status::Present},
    {"Networks.QxTcpNetwork", Status::Present},
    {"CustomDataStruct.StreamBuffer", Status::Present},
    {"CustomDataStruct.StreamBufferPool", Status::Present},
    {"MapManager", Status::Later},
    {"MapTileAttr", Status::Later},
    {"GoalCamera", Status::Later},
    {"MonsterCollider", Status::Later},
    {"NPC", Status::Later},
    {"SLOT", Status::Later},
    {"SpineChangeSkin", Status::Later},
    {"States", Status::Later},
    {"LandState", Status::Later},
    {"LadderState", Status::Later},
    {"GameObjectEx", Status::Present},
    {"TransformEx", Status::Later},
    {"RectTransformEx", Status::Later},
    {"ImageEx", Status::Later},
    {"TextEx", Status::Later},
    {"UIButtonEx", Status::Later},
    // Helpers the scripts use beside the listed ones.
    {"Logger", Status::Present},
    {"BuildUtils", Status::Present},
    {"PackTool", Status::Present},
    {"HashUtil", Status::Present},
    {"CoroutineSystem", Status::Present},
};

// A missing step of the path is an error inside pcall, so it reads as "not there".
bool Reachable(LuaEnv& env, const std::string& path) {
  LuaCallResult r = env.DoString("local ok, v = pcall(function() return " + path + " end)\nreturn ok and v ~= nil",
                                 "reach");
  return r.ok && r.first().kind() == engine::Value::Kind::Bool && r.first().AsBool();
}

class ExportedClassTest : public ::testing::TestWithParam<ExportedClass> {};

TEST_P(ExportedClassTest, ReachableFromLuaByItsPath) {
  const ExportedClass& c = GetParam();
  if (c.status == Status::Later) GTEST_SKIP() << c.path << ": later";
  LuaEnv env;
  EXPECT_TRUE(Reachable(env, c.path)) << c.path;
}

INSTANTIATE_TEST_SUITE_P(ProgramClasses, ExportedClassTest, ::testing::ValuesIn(kProgramClasses),
                         [](const ::testing::TestParamInfo<ExportedClass>& info) {
                           std::string name = info.param.path;
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

TEST(ExportedClassMembers, ScriptsSeeTheDescribedMembers) {
  LuaEnv env;
  LuaCallResult r = env.DoString(
      "Setting.SERVER_RESOURCE_ADDR = 'http://127.0.0.1/res/'\n"
      "local readOnly = not pcall(function() Setting.START_UP_URL = 'x' end)\n"
      "return Setting.SERVER_RESOURCE_ADDR, readOnly, LoggerHelper.LOG_TYPE.LOG_ERR ~= nil,\n"
      "  GameChannel.ChannelManager.instance ~= nil, BuildUtils.CheckIsNewVersion('1.0.0', '1.0.1')",
      "members");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_EQ(r.values.size(), 5u);
  EXPECT_EQ(r.values[0].ToString(), "http://127.0.0.1/res/");
  for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(r.values[i].AsBool()) << i;
}

}  // namespace
