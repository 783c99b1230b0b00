// The program classes the scripts expect to reach, checked by their global
// path in a fresh Lua environment. Classes that are not written yet stay in
// the table marked later, so the list is complete and they show as skipped.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/input/InputSystem.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaEnv.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace {

// A row's status decides whether its path is looked up or only reported as skipped, so moving a
// class from Later to Present is what turns its check on.
enum class Status { Present, Later };

struct ExportedClass {
  // Dotted path from the Lua globals, pasted unchanged into a chunk by Reachable, so it has to be
  // a valid Lua expression.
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
    {"MapManager", Status::Present},
    {"MapTileAttr", Status::Present},
    {"MapManager.BLOCK", Status::Present},
    {"GoalCamera", Status::Present},
    {"MonsterCollider", Status::Present},
    {"NPC", Status::Present},
    {"SLOT", Status::Present},
    {"SpineChangeSkin", Status::Present},
    {"States", Status::Present},
    {"LandState", Status::Present},
    {"LadderState", Status::Present},
    {"GameObjectEx", Status::Present},
    {"TransformEx", Status::Present},
    {"RectTransformEx", Status::Present},
    {"ImageEx", Status::Present},
    {"TextEx", Status::Present},
    {"UIButtonEx", Status::Present},
    // Helpers the scripts use beside the listed ones.
    {"Logger", Status::Present},
    {"BuildUtils", Status::Present},
    {"PackTool", Status::Present},
    {"HashUtil", Status::Present},
    {"CoroutineSystem", Status::Present},
};

// A missing step of the path is an error inside pcall, so it reads as "not there".
bool Reachable(LuaEnv& env, const std::string& path) {
  // The path is evaluated as Lua source, one index per dot. For 'LoggerHelper.LOG_TYPE', a nil
  // LoggerHelper makes the index raise, so ok is false; a LoggerHelper without LOG_TYPE raises
  // nothing but leaves v nil. Both cases return false, and only a path whose last step holds a
  // value returns true.
  LuaCallResult r = env.DoString("local ok, v = pcall(function() return " + path + " end)\nreturn ok and v ~= nil",
                                 "reach");
  // The order matters: r.ok is false when the chunk itself fails, for example on a path that
  // doesn't parse, and the kind is tested before AsBool so that only a real boolean is read as
  // one.
  return r.ok && r.first().kind() == engine::Value::Kind::Bool && r.first().AsBool();
}

class ExportedClassTest : public ::testing::TestWithParam<ExportedClass> {};

TEST_P(ExportedClassTest, ReachableFromLuaByItsPath) {
  const ExportedClass& c = GetParam();
  // GTEST_SKIP returns from the test body, so a Later row ends here without building a Lua
  // environment.
  if (c.status == Status::Later) GTEST_SKIP() << c.path << ": later";
  // Each row gets its own environment, so a global set while checking one path can't make another
  // path look reachable.
  LuaEnv env;
  EXPECT_TRUE(Reachable(env, c.path)) << c.path;
}

// Turns every table row into a separate test, so one unreachable class fails under its own name
// and the rest still run.
INSTANTIATE_TEST_SUITE_P(ProgramClasses, ExportedClassTest, ::testing::ValuesIn(kProgramClasses),
                         [](const ::testing::TestParamInfo<ExportedClass>& info) {
                           std::string name = info.param.path;
                           // Googletest doesn't accept dots in a parameter name and needs each
                           // name to be unique. 'SDK.SDKManager' becomes 'SDK_SDKManager'; two
                           // paths that differ only in a dot against an underscore would collide.
                           for (char& ch : name)
                             if (ch == '.') ch = '_';
                           return name;
                         });

TEST(ExportedClassMembers, ScriptsSeeTheDescribedMembers) {
  LuaEnv env;
  // readOnly is true when the assignment to START_UP_URL raises, since pcall then returns false
  // and not inverts it. SERVER_RESOURCE_ADDR is written first and read back in the return, which
  // shows that a script can change it.
  LuaCallResult r = env.DoString(
      "Setting.SERVER_RESOURCE_ADDR = 'http://127.0.0.1/res/'\n"
      "local readOnly = not pcall(function() Setting.START_UP_URL = 'x' end)\n"
      "return Setting.SERVER_RESOURCE_ADDR, readOnly, LoggerHelper.LOG_TYPE.LOG_ERR ~= nil,\n"
      "  GameChannel.ChannelManager.instance ~= nil, BuildUtils.CheckIsNewVersion('1.0.0', '1.0.1')",
      "members");
  ASSERT_TRUE(r.ok) << r.error.Text();
  // An assertion and not an expectation, because the lines below index the values directly.
  ASSERT_EQ(r.values.size(), 5u);
  EXPECT_EQ(r.values[0].ToString(), "http://127.0.0.1/res/");
  // Value 0 is the address text; values 1 to 4 are the yes-or-no results, and the printed index
  // tells which one failed.
  for (size_t i = 1; i < 5; ++i) EXPECT_TRUE(r.values[i].AsBool()) << i;
}

TEST(ExportedClassMembers, ScriptsReadTheKeyStateThroughInput) {
  // The script is never handed this world: engine.Input has to find its input state by itself.
  // Declared before the environment, the world also outlives it.
  engine::World world;
  LuaEnv env;
  // Zeroed first, so the fields not set below, such as the repeat count, are 0. The same event is
  // fed twice with only the key symbol changed, so both are key presses and the left arrow is
  // never released.
  SDL_Event e{};
  e.type = SDL_KEYDOWN;
  e.key.keysym.sym = SDLK_LEFT;
  world.input().Feed(e);
  e.key.keysym.sym = SDLK_SPACE;
  world.input().Feed(e);
  // Both presses are fed before this single step, and the script reads after it, when GetKeyDown
  // and GetButtonDown must still report them as new.
  world.Step();
  LuaCallResult r = env.DoString(
      "local I, K = engine.Input, engine.KeyCode\n"
      "return I.GetKey(K.Space), I.GetKeyDown(K.LeftArrow), I.GetKey(K.A), I.GetButtonDown('Jump'),\n"
      "  I.GetAxisRaw('Horizontal'), I.mousePosition.x, K.Mouse0",
      "input");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_EQ(r.values.size(), 7u);
  EXPECT_TRUE(r.values[0].AsBool());
  EXPECT_TRUE(r.values[1].AsBool());
  EXPECT_FALSE(r.values[2].AsBool());
  EXPECT_TRUE(r.values[3].AsBool());
  // Left arrow alone pulls the horizontal axis to -1. The numbers are compared as text, so the
  // formatting counts too: '-1.0' would fail.
  EXPECT_EQ(r.values[4].ToString(), "-1");
  EXPECT_EQ(r.values[5].ToString(), "0");
  EXPECT_EQ(r.values[6].ToString(), "323");
}

// nil reaches every reference parameter (as null, or as the empty text or
// bytes), and each member's own rule decides: an empty result, doing
// nothing, or an error where the member calls a missing argument the
// caller's error. Each row is a Lua expression that is true when the rule
// holds; `raises` rows must fail with a message naming the member and nil.
struct NilRule {
  // Used unchanged as the test's name suffix, so it must be unique and hold only letters, digits
  // and underscores.
  const char* name;
  // Without raises, this is placed after 'return' and must be a single expression giving a
  // boolean; a rule that needs statements is wrapped in a function called on the spot. A call that
  // returns nothing counts as nil in a comparison, so '== nil' and '~= false' both accept it.
  const char* check;
  bool raises = false;
};

const NilRule kNilRules[] = {
    // The script helper API.
    {"UnZipToTextGivesEmpty", "LuaHelper.UnZipToText(nil) == ''"},
    {"UnZipToBytesGivesNil", "LuaHelper.UnZipToBytes(nil) == nil"},
    {"MakeGenericActionTypeIsParameterless",
     "tostring(LuaHelper.MakeGenericActionType(nil)) == tostring(LuaHelper.MakeGenericActionType({}))"},
    {"ZipBytesRaises", "LuaHelper.ZipBytes(nil)", true},
    {"GetStringLengthRaises", "LuaHelper.GetStringLength(nil)", true},
    {"SubStringRaises", "LuaHelper.SubString(nil, 0, 1)", true},
    {"MD5Raises", "LuaHelper.MD5(nil)", true},
    {"ReplaceStringRaises", "LuaHelper.ReplaceString('abc', nil, 'x')", true},
    {"SetUIPositionByTargetGivesOne", "LuaHelper.SetUIPositionByTarget(nil, nil, nil, 0, 0, 0, 0) == 1"},
    {"GetGameObjectXorYOnScreenGivesZero", "LuaHelper.GetGameObjectXorYOnScreen(nil, nil, true) == 0"},
    {"DelayInvokeWithoutActionWaitsQuietly", "engine.GameObject('delayed'):DelayInvoke(0, nil) == nil"},
    // File helpers: null or empty paths.
    {"GetSpecifyFilesInFolderGivesNil", "GameUtility.GetSpecifyFilesInFolder(nil) == nil"},
    {"GetSpecifyFilesInFolderPatternGivesNil", "GameUtility.GetSpecifyFilesInFolder(nil, '*.txt') == nil"},
    {"GetAllFilesInFolderGivesNil", "GameUtility.GetAllFilesInFolder(nil) == nil"},
    {"CheckDirAndCreateWhenNeededDoesNothing", "GameUtility.CheckDirAndCreateWhenNeeded(nil) ~= false"},
    {"SafeWriteAllTextFails", "GameUtility.SafeWriteAllText(nil, 'text') == false"},
    {"SafeReadAllBytesGivesNil", "GameUtility.SafeReadAllBytes(nil) == nil"},
    {"SafeReadAllTextGivesNil", "GameUtility.SafeReadAllText(nil) == nil"},
    {"SafeClearDirSucceeds", "GameUtility.SafeClearDir(nil) == true"},
    {"SafeDeleteDirSucceeds", "GameUtility.SafeDeleteDir(nil) == true"},
    {"SafeDeleteFileSucceeds", "GameUtility.SafeDeleteFile(nil) == true"},
    {"SafeRenameFileFails", "GameUtility.SafeRenameFile(nil, 'elsewhere') == false"},
    {"SafeCopyFileFails", "GameUtility.SafeCopyFile(nil, 'elsewhere') == false"},
    {"SimpleEncryptRaises", "PackTool.SimpleEncrypt(nil)", true},
    // Bundle paths and maps.
    {"GetStreamingAssetsFilePathIsTheFolder",
     "AssetBundleUtility.GetStreamingAssetsFilePath(nil) == AssetBundleUtility.GetStreamingAssetsFilePath('')"},
    {"AssetBundlePathToAssetBundleNameGivesNil", "AssetBundleUtility.AssetBundlePathToAssetBundleName(nil) == nil"},
    {"PathMapInitializeDoesNothing",
     "(function() local m = AssetsPathMapping(); m:Initialize(nil); return #m:GetAllAssetNames('a') == 0 end)()"},
    // Versions, logging, the buffer pool.
    {"CheckIsNewVersionIsFalse", "BuildUtils.CheckIsNewVersion(nil, '1.0.1') == false"},
    {"LogTakesNil", "Logger.Log(nil) == nil"},
    {"DeepCopyGivesNil", "CustomDataStruct.StreamBufferPool.DeepCopy(nil) == nil"},
    {"DeepCopyOfEmptyIsEmpty", "CustomDataStruct.StreamBufferPool.DeepCopy('') == ''"},
};

class NilArgumentTest : public ::testing::TestWithParam<NilRule> {
 protected:
  // Members are destroyed in reverse order, so the Lua environment goes first, while the world and
  // the log capture still exist. Googletest builds a new fixture for each row, so no state carries
  // over.
  engine::World world;
  tolva::test::LogCapture log;
  LuaEnv env;
};

TEST_P(NilArgumentTest, TheMembersOwnRuleDecides) {
  const NilRule& rule = GetParam();
  if (rule.raises) {
    // Run without 'return', so a raises row must be a bare call, which Lua accepts as a statement.
    LuaCallResult r = env.DoString(std::string(rule.check), "nil.lua");
    ASSERT_FALSE(r.ok) << rule.check;
    // A failed run is not enough, as a typo in the row would fail too; the text 'got nil' ties the
    // failure to the nil argument.
    EXPECT_NE(r.error.message.find("got nil"), std::string::npos) << r.error.message;
    return;
  }
  LuaCallResult r = env.DoString("return " + std::string(rule.check), "nil.lua");
  ASSERT_TRUE(r.ok) << rule.check << ": " << r.error.Text();
  // Demands a real boolean, so a row that yields some other truthy value, such as a string, fails
  // instead of passing.
  ASSERT_EQ(r.first().kind(), engine::Value::Kind::Bool) << rule.check;
  EXPECT_TRUE(r.first().AsBool()) << rule.check;
}

INSTANTIATE_TEST_SUITE_P(MembersWithANilRule, NilArgumentTest, ::testing::ValuesIn(kNilRules),
                         [](const ::testing::TestParamInfo<NilRule>& info) { return std::string(info.param.name); });

TEST(NilArguments, NilBytesNeverEmptyAFileAndNilPrefersTheOverloadThatTakesNothing) {
  tolva::test::TempDir dir;
  tolva::test::LogCapture log;
  // The file needs content beforehand: if nil arrived as empty bytes, the write could succeed and
  // leave 'content' replaced by nothing.
  std::string file = dir.Write("keep.bin", "content");
  LuaEnv env;
  // Paths go in as globals and not as text inside the chunk, so backslashes or quotes in them need
  // no escaping.
  ASSERT_TRUE(env.SetGlobal("file", engine::Value(file)));
  ASSERT_TRUE(env.SetGlobal("folder", engine::Value(dir.path())));
  // The write is tried before the folder is listed. The count must then be 1, for keep.bin alone,
  // so a stray extra file left by the refused write would show as well.
  LuaCallResult r = env.DoString(
      "local written = GameUtility.SafeWriteAllBytes(file, nil)\n"
      "return written, #GameUtility.GetSpecifyFilesInFolder(folder, nil)",
      "nil.lua");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_EQ(r.values.size(), 2u);
  // The refusal is checked three ways: the false result, the untouched content on disk, and a log
  // line carrying the exact path.
  EXPECT_FALSE(r.values[0].AsBool());
  EXPECT_EQ(dir.Read("keep.bin"), "content");
  EXPECT_TRUE(log.Contains("SafeWriteAllBytes failed! path = " + file));
  // nil is no extension filter (every file), not an empty name pattern.
  EXPECT_EQ(r.values[1].AsInteger(), 1);
}

}  // namespace
