// tolva-test: threads
#include "src/launch/LuaHelper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "engine/app/Application.h"
#include "engine/assets/Texture2D.h"
#include "engine/physics3d/BoxCollider.h"
#include "engine/prefs/PlayerPrefs.h"
#include "engine/reflect/ReflectError.h"
#include "engine/render/Camera.h"
#include "engine/resources/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/SceneManager.h"
#include "engine/toolkit/GObject.h"
#include "engine/toolkit/GRoot.h"
#include "engine/toolkit/UIPackage.h"
#include "engine/ui/Button.h"
#include "engine/ui/EventSystem.h"
#include "engine/world/World.h"
#include "src/assets/AssetBundleManager.h"
#include "src/core/CoroutineSystem.h"
#include "src/core/Setting.h"
#include "src/lua/LuaManager.h"
#include "src/lua/UIEventListener.h"
#include "src/lua/binding/LuaEnv.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/LauncherScript.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/VectorAssert.h"

namespace {

using AssetBundles::AssetBundleManager;
using engine::Button;
using engine::Camera;
using engine::Color;
using engine::EventSystem;
using engine::GameObject;
using engine::GObject;
using engine::GRoot;
using engine::MakeRef;
using engine::Object;
using engine::PlayerPrefs;
using engine::Ref;
using engine::Texture2D;
using engine::Value;
using engine::Vector3;
using engine::World;
using tolva::test::BundleFixture;
using tolva::test::ExpectNear;
using tolva::test::LogCapture;
using tolva::test::StepUntilReal;
using tolva::test::TempDir;

// Lengths and positions count UTF-16 units, as scripts expect, though the text is held as UTF-8.
// The emoji is 4 bytes but a surrogate pair, so 2 units; the Chinese character is 3 bytes and 1
// unit.
TEST(LuaHelperStrings, CountAndCutInUtf16Units) {
  EXPECT_EQ(LuaHelper::GetStringLength("abc"), 3);
  EXPECT_EQ(LuaHelper::GetStringLength("\xF0\x9F\x98\x80"), 2);  // one emoji outside the BMP
  EXPECT_EQ(LuaHelper::GetStringLength("\xE4\xB8\xAD"), 1);
  struct Case {
    const char* text;
    int start, count;
    const char* expected;
  };
  // A count past the end is cut to what is there, so start 1 and count 10 on "abc" give "bc". A
  // start at or past the end, a negative start and a negative count give an empty string instead
  // of an error.
  const Case cases[] = {
      {"abc", 1, 10, "bc"},
      {"abc", 0, 2, "ab"},
      {"abc", 3, 1, ""},
      {"abc", 5, 1, ""},
      {"abc", -1, 2, ""},
      {"abc", 1, -1, ""},
      {"\xE4\xB8\xAD\xE6\x96\x87", 1, 1, "\xE6\x96\x87"},
      {"a\xF0\x9F\x98\x80", 0, 2, "a"},  // half a surrogate pair is dropped
  };
  for (const Case& c : cases)
    EXPECT_EQ(LuaHelper::SubString(c.text, c.start, c.count), c.expected) << c.text << " " << c.start << " " << c.count;
}

TEST(LuaHelperStrings, Md5IsLowerCaseHex) {
  EXPECT_EQ(LuaHelper::MD5(""), "d41d8cd98f00b204e9800998ecf8427e");
  EXPECT_EQ(LuaHelper::MD5("abc"), "900150983cd24fb0d6963f7d28e17f72");
}

// The text holds multi-byte characters, and the byte array starts with 0 and has another 0 inside,
// so handling it as a terminated string would lose data.
TEST(LuaHelperZip, RoundTripsAndRejectsInvalidInput) {
  const std::string text = "h\xC3\xA9llo h\xC3\xA9llo h\xC3\xA9llo";
  EXPECT_EQ(LuaHelper::UnZipToText(LuaHelper::ZipText(text)), text);
  const std::vector<uint8_t> bytes{0, 1, 2, 255, 0, 7};
  EXPECT_EQ(LuaHelper::UnZipToBytes(LuaHelper::ZipBytes(bytes)), bytes);
  // The three inputs fail at different stages: nothing to decode, not Base64, and valid Base64
  // whose content isn't compressed. The text form answers an empty string, which looks the same as
  // an empty text; the byte form answers no value and so can be told apart.
  for (const char* bad : {"", "not base64 !!", "aGVsbG8="}) {  // the last is Base64 of plain "hello"
    EXPECT_EQ(LuaHelper::UnZipToText(bad), "") << bad;
    EXPECT_FALSE(LuaHelper::UnZipToBytes(bad).has_value()) << bad;
  }
}

TEST(LuaHelperPlatform, ReportsThePhoneBuildAndSetsTheResourceAddress) {
  EXPECT_TRUE(LuaHelper::IsOnMobile());
  EXPECT_EQ(LuaHelper::getPlatform(), "android");
  // The platform folder is appended to the given address, so the caller passes a base that ends in
  // a slash.
  LuaHelper::setResUrl("http://127.0.0.1/res/");
  EXPECT_EQ(Setting::SERVER_RESOURCE_ADDR(), "http://127.0.0.1/res/Android/");
}

// ---- scene objects and screen --------------------------------------------------

class LuaHelperSceneTest : public ::testing::Test {
 protected:
  // Runs a script; fails the test on a script error.
  void Run(const std::string& script) {
    // A failed assertion leaves Run() but not the calling test, whose later checks still execute.
    LuaCallResult r = env.DoString(script, "test");
    ASSERT_TRUE(r.ok) << r.error.Text();
  }
  // On success the text returned matches none of the expected messages. One test compares with it
  // directly, to require just that some error was raised.
  std::string ErrorOf(const std::string& script) {
    LuaCallResult r = env.DoString(script, "test");
    return r.ok ? std::string("<no error>") : r.error.Text();
  }
  Camera* MakeCamera(const char* name, Vector3 position) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position(position);
    return go->AddComponent<Camera>();
  }

  // The world is declared first and so outlives the environment, whose globals can refer to scene
  // objects.
  World world;
  LuaEnv env;
};

TEST_F(LuaHelperSceneTest, MovesRotatesAndScalesLiveObjectsOnly) {
  Ref<GameObject> parent = GameObject::Create("Parent");
  // The parent is shifted by 10 along x so that local and world positions differ and the flag's
  // effect shows.
  parent->transform()->set_position({10, 0, 0});
  Ref<GameObject> go = GameObject::Create("Go");
  go->transform()->SetParent(parent->transform(), false);
  Ref<GameObject> target = GameObject::Create("Target");
  target->transform()->set_position({1, 2, 3});
  target->transform()->set_eulerAngles({0, 30, 40});

  // With true the values are local, so the world x is 10 + 1 = 11. With false they are world
  // values, and the local x becomes 1 - 10 = -9.
  LuaHelper::SetGameObjectPosition(go.get(), 1, 2, 3, true);
  ExpectNear(go->transform()->position(), {11, 2, 3}, 1e-4f);
  LuaHelper::SetGameObjectPosition(go.get(), 1, 2, 3, false);
  ExpectNear(go->transform()->localPosition(), {-9, 2, 3}, 1e-4f);
  // The numbers are added to the target's position: (1, 2, 3) plus 1 on each axis gives (2, 3, 4).
  LuaHelper::SetGameObjectPositionByTarget(go.get(), target.get(), 1, 1, 1, false);
  ExpectNear(go->transform()->position(), {2, 3, 4}, 1e-4f);
  LuaHelper::SetGameObjectScale(go.get(), 2, 3, 4);
  ExpectNear(go->transform()->localScale(), {2, 3, 4}, 1e-6f);

  LuaHelper::SetGameObjectRotation(go.get(), 0, 0, 10, false);
  // The angles come from the target plus the offset, (0, 30, 40) + (0, 5, 0), so the 10 set just
  // before is overwritten.
  LuaHelper::SetGameObjectRotationByTarget(go.get(), target.get(), 0, 5, 0, false, false);
  ExpectNear(go->transform()->eulerAngles(), {0, 35, 40}, 1e-3f);
  // withoutZ keeps go's own third angle (40 now) and adds z to it.
  LuaHelper::SetGameObjectRotationByTarget(go.get(), target.get(), 0, 0, 5, false, true);
  ExpectNear(go->transform()->eulerAngles(), {0, 30, 45}, 1e-3f);

  // A destroyed or missing object is left alone, and so is the other one.
  Object::DestroyImmediate(target.raw());
  LuaHelper::SetGameObjectPositionByTarget(go.get(), target.get(), 0, 0, 0, false);
  LuaHelper::SetGameObjectRotationByTarget(go.get(), nullptr, 0, 0, 0, false, false);
  LuaHelper::SetGameObjectPosition(nullptr, 0, 0, 0, false);
  ExpectNear(go->transform()->position(), {2, 3, 4}, 1e-4f);
  ExpectNear(go->transform()->eulerAngles(), {0, 30, 45}, 1e-3f);
}

// Unlike SetGameObjectPosition(), which ignores a missing object, these two raise an error that
// the script sees.
TEST_F(LuaHelperSceneTest, SetLocalPositionAndAddMissingComponentRaiseScriptErrorsForMissingArguments) {
  Ref<GameObject> go = GameObject::Create("Go");
  ASSERT_TRUE(env.SetGlobal("go", Value(Ref<Object>(go.get()))));
  // The second call has to return the component the first one added; the count of one BoxCollider
  // confirms that none was added twice.
  Run("LuaHelper.SetLocalPosition(go, 1, 2, 3)\n"
      "a = LuaHelper.AddMissingComponent(go, engine.BoxCollider)\n"
      "b = LuaHelper.AddMissingComponent(go, engine.BoxCollider)\n"
      "same = a == b");
  ExpectNear(go->transform()->localPosition(), {1, 2, 3}, 1e-6f);
  EXPECT_TRUE(env.GetGlobal("same").AsBool());
  EXPECT_EQ(go->GetComponents<engine::BoxCollider>().size(), 1u);
  EXPECT_NE(ErrorOf("LuaHelper.SetLocalPosition(nil, 1, 2, 3)").find("SetLocalPosition: the object is missing"),
            std::string::npos);
  // GameObject is a known class but not a component, so the type is refused rather than the name.
  EXPECT_NE(ErrorOf("LuaHelper.AddMissingComponent(go, engine.GameObject)").find("is not a component class"),
            std::string::npos);
}

TEST_F(LuaHelperSceneTest, PlacesToolkitObjectsOverWorldObjects) {
  Ref<GObject> ui = MakeRef<GObject>();
  GRoot::inst()->AddChild(ui.get());
  ui->SetXY(5, 6);
  Ref<GameObject> target = GameObject::Create("Target");
  // The target is 8 units straight ahead of a camera at the origin, so it projects to the centre
  // of the screen whatever its depth.
  target->transform()->set_position({0, 0, 8});
  Camera* cam = MakeCamera("Cam", {0, 0, 0});

  // Any missing argument: 1, and nothing moves.
  EXPECT_EQ(LuaHelper::SetUIPositionByTarget(nullptr, ui.get(), target.get(), 0, 0, 0, 2), 1);
  EXPECT_EQ(LuaHelper::SetUIPositionByTarget(cam, nullptr, target.get(), 0, 0, 0, 2), 1);
  EXPECT_EQ(LuaHelper::SetUIPositionByTarget(cam, ui.get(), nullptr, 0, 0, 0, 2), 1);
  EXPECT_EQ(ui->x(), 5);
  EXPECT_EQ(ui->y(), 6);

  // Straight ahead lies at the screen's centre; 2 further away halves a scale of 5 twice over.
  float depth = LuaHelper::SetUIPositionByTarget(cam, ui.get(), target.get(), 0, 0, 2, 5);
  EXPECT_NEAR(depth, 10, 1e-4f);
  EXPECT_NEAR(ui->x(), 640, 1e-2f);
  EXPECT_NEAR(ui->y(), 360, 1e-2f);
  EXPECT_NEAR(ui->scaleX(), 0.5f, 1e-5f);
  EXPECT_NEAR(ui->scaleY(), 0.5f, 1e-5f);
  // Above the view's centre is nearer the toolkit's top (y counts downwards).
  LuaHelper::SetUIPositionByTarget(cam, ui.get(), target.get(), 0, 1, 2, 0);
  EXPECT_LT(ui->y(), 360);
  EXPECT_NEAR(ui->scaleX(), 0.5f, 1e-5f);  // no scale asked: kept

  // The flag chooses the axis: false gives x, true gives y. A missing camera gives 0, which a
  // caller can't tell from a real coordinate of 0.
  EXPECT_NEAR(LuaHelper::GetGameObjectXorYOnScreen(cam, target.get(), false), 640, 1e-2f);
  EXPECT_NEAR(LuaHelper::GetGameObjectXorYOnScreen(cam, target.get(), true), 360, 1e-2f);
  EXPECT_EQ(LuaHelper::GetGameObjectXorYOnScreen(nullptr, target.get(), true), 0);
}

// GetPos() sends a ray from the camera named "UICamera" through a screen point and returns where
// it meets the plane of the object. Missing arguments or a missing camera throw, while a ray that
// meets nothing returns the zero vector.
TEST_F(LuaHelperSceneTest, GetPosMeetsTheObjectsPlaneThroughTheUiCamera) {
  Ref<GameObject> panel = GameObject::Create("Panel");
  EXPECT_THROW(LuaHelper::GetPos(panel.get(), {640, 360}), engine::ReflectError);  // no "UICamera" yet
  Camera* cam = MakeCamera("UICamera", {0, 0, -10});
  cam->set_orthographic(true);
  // An orthographic size of 3.6 is half the view's height, so 7.2 units cover 720 pixels.
  cam->set_orthographicSize(3.6f);  // 100 pixels per unit on a 720 pixel screen
  panel->transform()->set_position({0, 0, 5});
  ExpectNear(LuaHelper::GetPos(panel.get(), {640, 360}), {0, 0, 5}, 1e-3f);
  // 100 pixels right and 50 up from the centre (640, 360) are 1 and 0.5 units, on the plane at z
  // 5.
  ExpectNear(LuaHelper::GetPos(panel.get(), {740, 410}), {1, 0.5f, 5}, 1e-3f);
  // A plane the view runs along, and one behind the camera, are never met.
  panel->transform()->set_eulerAngles({0, 90, 0});
  ExpectNear(LuaHelper::GetPos(panel.get(), {700, 360}), {0, 0, 0}, 1e-6f);
  panel->transform()->set_eulerAngles({0, 0, 0});
  // The camera stands at z -10 and looks along +z, so a plane at z -20 would be met just by going
  // backwards.
  panel->transform()->set_position({0, 0, -20});
  ExpectNear(LuaHelper::GetPos(panel.get(), {640, 360}), {0, 0, 0}, 1e-6f);
  EXPECT_THROW(LuaHelper::GetPos(nullptr, {0, 0}), engine::ReflectError);
}

TEST_F(LuaHelperSceneTest, RotatesVectorsAndCastsRaysAgainstOneLayer) {
  // A quarter turn about y takes the forward axis to the right axis.
  ExpectNear(LuaHelper::ChangeRotation(0, 90, 0, {0, 0, 1}), {1, 0, 0}, 1e-5f);
  Ref<GameObject> wall = GameObject::Create("Wall");
  wall->transform()->set_position({0, 0, 5});
  // The box is one unit deep by default, so its front face is half a unit before the centre: 5 -
  // 0.5 = 4.5, the distance expected below.
  wall->AddComponent<engine::BoxCollider>();
  wall->set_layer(5);
  engine::Ray ray({0, 0, 0}, {0, 0, 1});
  engine::RaycastHit hit;
  EXPECT_TRUE(LuaHelper::RayFunction(ray, hit, 100, 5));
  EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
  EXPECT_EQ(hit.transform(), wall->transform());
  // The last argument is a layer number and not a mask: 5 finds the wall, 4 doesn't.
  EXPECT_FALSE(LuaHelper::RayFunction(ray, hit, 100, 4));
  EXPECT_FALSE(LuaHelper::RayFunction(ray, hit, 3, 5));  // too short
  // Layers run from 0 to 31. If 37 were shifted into a 32-bit mask with the count taken modulo 32,
  // it would become layer 5 and hit the wall, so such numbers must be refused beforehand.
  for (int layer : {-1, 32, 37}) EXPECT_FALSE(LuaHelper::RayFunction(ray, hit, 100, layer)) << layer;

  // Scripts get the hit as a second result.
  Run("local ok, hit = LuaHelper.RayFunction(engine.Ray(engine.Vector3(0, 0, 0), engine.Vector3(0, 0, 1)), 100, 5)\n"
      "hitName = ok and hit.transform.gameObject.name\n"
      "local ok2, hit2 = LuaHelper.RayFunction(engine.Ray(engine.Vector3(0, 0, 0), engine.Vector3(0, 0, 1)),\n"
      "                                        engine.RaycastHit(), 100, 5)\n"
      "hitDistance = ok2 and hit2.distance");
  EXPECT_EQ(env.GetGlobal("hitName").ToString(), "Wall");
  EXPECT_NEAR(env.GetGlobal("hitDistance").AsNumber(), 4.5, 1e-4);
}

TEST_F(LuaHelperSceneTest, IsTouchOnPhonesOnly) {
  // IsTouch() follows the platform set at run time, while IsOnMobile() is true whichever platform
  // is set here.
  EXPECT_FALSE(LuaHelper::IsTouch());
  for (auto p : {engine::RuntimePlatform::Android, engine::RuntimePlatform::IPhonePlayer}) {
    engine::Application::SetPlatform(p);
    EXPECT_TRUE(LuaHelper::IsTouch());
  }
  EXPECT_TRUE(LuaHelper::IsOnMobile());
}

// ---- strings, textures, files ------------------------------------------------------

TEST(LuaHelperStrings, ReplacesEveryOccurrenceAndNeverLoopsOnAnEmptyFind) {
  struct Case {
    const char* src;
    const char* find;
    const char* repl;
    const char* expected;
  };
  // The search goes from left to right without overlaps, so "aaa" with "aa" gives "xa". Replaced
  // text isn't searched again, or turning "b" into "bb" would never end. An empty search text
  // returns the source as it is.
  const Case cases[] = {
      {"a-b-c", "-", "+", "a+b+c"}, {"aaa", "aa", "x", "xa"}, {"abc", "", "x", "abc"},
      {"abc", "abc", "", ""},       {"", "a", "b", ""},       {"\xE4\xB8\xAD-\xE4\xB8\xAD", "\xE4\xB8\xAD", "z", "z-z"},
      {"ab", "b", "bb", "abb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LuaHelper::ReplaceString(c.src, c.find, c.repl), c.expected) << c.src << " " << c.find;
  LuaHelper::setResUrl("http://127.0.0.1/res/");
  EXPECT_EQ(LuaHelper::getResUrl(), "http://127.0.0.1/res/Android/");
}

TEST(LuaHelperTexture, ScalesByBilinearSamplesAndRefusesBadSizes) {
  World world;
  // Four different corner colours make swapped axes or a flipped result visible.
  Ref<Texture2D> source = MakeRef<Texture2D>(2, 2);
  source->SetPixel(0, 0, Color(1, 0, 0, 1));
  source->SetPixel(1, 0, Color(0, 1, 0, 1));
  source->SetPixel(0, 1, Color(0, 0, 1, 1));
  source->SetPixel(1, 1, Color(1, 1, 1, 1));
  Ref<Texture2D> scaled = LuaHelper::ScaleTexture(source.get(), 4, 3);
  ASSERT_TRUE(scaled);
  EXPECT_EQ(scaled->width(), 4);
  EXPECT_EQ(scaled->height(), 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      // The sample position is the pixel index divided by the new size, without a half-pixel
      // shift: pixel (2, 1) of the 4 x 3 result samples the source at (0.5, 0.333).
      Color want = source->GetPixelBilinear(x / 4.0f, y / 3.0f);
      Color got = scaled->GetPixel(x, y);
      // The result stores 8 bits per channel, so it may differ from the computed colour by one
      // step of 1/255.
      EXPECT_NEAR(got.r, want.r, 1 / 255.0f + 1e-6f) << x << "," << y;
      EXPECT_NEAR(got.g, want.g, 1 / 255.0f + 1e-6f) << x << "," << y;
      EXPECT_NEAR(got.b, want.b, 1 / 255.0f + 1e-6f) << x << "," << y;
    }
  // Zero, negative and one past the largest side are refused by an exception, as is a missing
  // source.
  for (auto [w, h] : std::vector<std::pair<int, int>>{{0, 4}, {4, -1}, {Texture2D::kMaxSide + 1, 1}})
    EXPECT_THROW(LuaHelper::ScaleTexture(source.get(), w, h), engine::ReflectError) << w << "x" << h;
  EXPECT_THROW(LuaHelper::ScaleTexture(nullptr, 4, 4), engine::ReflectError);

  // The result keeps the source's pixel format.
  Ref<Texture2D> coarse = MakeRef<Texture2D>(1, 1, engine::TextureFormat::RGBA4444);
  // The 4-bit format differs from the source format used above, so a result in a fixed format
  // would be noticed.
  coarse->SetPixel(0, 0, Color(0.5f, 0.5f, 0.5f, 1));
  Ref<Texture2D> coarseScaled = LuaHelper::ScaleTexture(coarse.get(), 3, 3);
  EXPECT_EQ(coarseScaled->format(), engine::TextureFormat::RGBA4444);
  EXPECT_EQ(LuaHelper::ScaleTexture(source.get(), 1, 1)->format(), source->format());
}

// Paths are taken relative to AssetsPackage under the data folder. A missing file and a refused
// path both return false and log one error, but with different texts.
TEST(LuaHelperFiles, DelByPathDeletesInsideTheResourceFolderOnly) {
  World world;
  TempDir dir;
  engine::Application::SetDataPath(dir.path() + "/data");
  const std::string inside = dir.Write("data/AssetsPackage/Lua/old.lua", "x");
  const std::string outside = dir.Write("data/secret.txt", "keep");
  LogCapture log;
  EXPECT_TRUE(LuaHelper::DelByPath("Lua/old.lua"));
  EXPECT_FALSE(std::filesystem::exists(inside));
  // The same path again: the file is gone now, so the call reports it as missing.
  EXPECT_FALSE(LuaHelper::DelByPath("Lua/old.lua"));
  EXPECT_EQ(log.Errors(),
            std::vector<std::string>{"本地路径文件不存在 ：" + dir.path() + "/data/AssetsPackage/Lua/old.lua"});
  // One path climbs out directly, one goes down first and then climbs out, one is absolute and one
  // is empty. The second shows that the path has to be resolved before it is compared with the
  // folder.
  for (const std::string& bad : std::vector<std::string>{"../secret.txt", "Lua/../../secret.txt", outside, ""}) {
    // Cleared for each path, so that the count of one error belongs to the current call.
    log.Clear();
    EXPECT_FALSE(LuaHelper::DelByPath(bad)) << bad;
    ASSERT_EQ(log.Errors().size(), 1u) << bad;
    EXPECT_NE(log.Errors()[0].find("refused"), std::string::npos) << bad;
  }
  EXPECT_TRUE(std::filesystem::exists(outside));
}

// ---- resources ---------------------------------------------------------------------

TEST_F(LuaHelperSceneTest, LoadResourceAsyncCallsBackAFrameLaterWithTheObjectOrNil) {
  TempDir dir;
  dir.Write("Resources/Config/notes.txt", "hello");
  // The root is a static setting and is reset at the end of the test, as the temporary folder
  // vanishes with it.
  engine::Resources::SetRoot(dir.path() + "/Resources");
  // The path leaves out the extension: 'Config/notes' finds notes.txt. Taking `count` inside the
  // same script shows that no callback ran during the calls themselves.
  Run("calls = {}\n"
      "LuaHelper.LoadResourceAsync('Config/notes', engine.TextAsset, function(a) calls[#calls + 1] = a and a.text or "
      "'nil' end)\n"
      "LuaHelper.LoadResourceAsync('Config/missing', nil, function(a) calls[#calls + 1] = a and a.text or 'nil' end)\n"
      "count = #calls");
  EXPECT_EQ(env.GetGlobal("count").AsInteger(), 0);
  world.StepFrames(3);
  // The answers come in the order of the requests, and a missing resource calls back with nil
  // instead of staying silent.
  LuaCallResult r = env.DoString("return table.concat(calls, ',')", "test");
  ASSERT_TRUE(r.ok) << r.error.Text();
  EXPECT_EQ(r.first().ToString(), "hello,nil");
  engine::Resources::SetRoot("");
}

TEST_F(LuaHelperSceneTest, IELoadResourceAsyncIsARoutineScriptsCanWaitFor) {
  TempDir dir;
  dir.Write("Resources/Config/notes.txt", "hello");
  engine::Resources::SetRoot(dir.path() + "/Resources");
  // The script's coroutine waits on the returned routine. Had it resumed before the callback ran,
  // `got` would still be nil and `done` with it.
  Run("done = nil\n"
      "CoroutineSystem.Instance:CreatCoroutine(function()\n"
      "  local got\n"
      "  coroutine.yield(LuaHelper.IELoadResourceAsync('Config/notes', nil, function(a) got = a.text end))\n"
      "  done = got\n"
      "end)");
  world.StepFrames(4);
  EXPECT_EQ(env.GetGlobal("done").ToString(), "hello");
  engine::Resources::SetRoot("");
}

// ---- UI events ---------------------------------------------------------------------

class LuaHelperUiTest : public LuaHelperSceneTest {
 protected:
  void SetUp() override {
    // EventSystem::current(), which the tests send their clicks and drags through, needs this
    // component in the world.
    GameObject::Create("EventSystem")->AddComponent<EventSystem>();
    ASSERT_TRUE(env.SetGlobal("btn", Value(Ref<Object>(btn.get()))));
    ASSERT_TRUE(env.SetGlobal("slot", Value(Ref<Object>(slot.get()))));
    // The hooks record what they receive through note(), in order of arrival.
    Run("calls = {}\nfunction note(s) calls[#calls + 1] = s end");
  }
  // Joins the record and empties it in the same script, so a check sees just the events since the
  // previous one.
  std::string Calls() {
    LuaCallResult r = env.DoString("local s = table.concat(calls, ' ') calls = {} return s", "test");
    return r.ok ? r.first().ToString() : r.error.Text();
  }
  // Initialised before SetUp() runs but after the base class's members, so the world these objects
  // are created in already exists.
  Ref<GameObject> btn = GameObject::Create("Btn");
  Ref<GameObject> slot = GameObject::Create("Slot");
};

TEST_F(LuaHelperUiTest, ButtonHooksReplaceTheClickListeners) {
  // Adding a hook creates the Button if the object has none and replaces the earlier listener, so
  // one click gives one call, from the second function.
  Run("LuaHelper.AddButtonOnClick(btn, function(g) note('first:' .. g.name) end)\n"
      "LuaHelper.AddButtonOnClick(btn, function(g) note('second:' .. g.name) end)");
  ASSERT_NE(btn->GetComponent<Button>(), nullptr);
  EXPECT_EQ(btn->GetComponent<Button>()->onClick().listenerCount(), 1);
  EventSystem::current()->Click(btn.get(), {10, 10});
  world.Step();
  EXPECT_EQ(Calls(), "second:Btn");
  // Removing is harmless on an object without a Button: `slot` gets no error and no component.
  Run("LuaHelper.RemoveButtonOnClick(btn)\nLuaHelper.RemoveButtonOnClick(slot)");
  EventSystem::current()->Click(btn.get(), {10, 10});
  world.Step();
  EXPECT_EQ(Calls(), "");
  EXPECT_EQ(slot->GetComponent<Button>(), nullptr);  // removing adds nothing
  EXPECT_NE(ErrorOf("LuaHelper.AddButtonOnClick(nil, note)").find("AddButtonOnClick: the object is missing"),
            std::string::npos);
}

TEST_F(LuaHelperUiTest, PointerAndDragHooksReachTheScript) {
  // Hooks of the same kind replace one another, and the different kinds share a single
  // UIEventListener on the object.
  Run("LuaHelper.OnPointerDown(btn, function(name) note('down:' .. name) end)\n"
      "LuaHelper.OnPointerDown(btn, function(name) note('down2:' .. name) end)\n"  // replaces
      "LuaHelper.OnPointerUp(btn, function(name) note('up:' .. name) end)\n"
      "LuaHelper.BeginDrag(btn, function(g, e) note('begin:' .. g.name) end)\n"
      "LuaHelper.DragUI(btn, function(g, e) note('drag:' .. g.name .. ':' .. math.floor(e.position.x)) end)\n"
      "LuaHelper.EndDrag(btn, function(g, e) note('end:' .. g.name) end)\n"
      "LuaHelper.DropUI(slot, function(g, e) note('drop:' .. g.name) end)");
  EXPECT_EQ(btn->GetComponents<UIEventListener>().size(), 1u);
  EventSystem* events = EventSystem::current();
  // Press on the button, move by 50 and release over the slot. The move starts the drag and also
  // counts as its first step; the release tells the pressed button first, then the slot under the
  // pointer, and ends the drag last.
  events->PointerDown(btn.get(), {0, 0});
  events->PointerMove(btn.get(), {50, 0});
  events->PointerUp(slot.get(), {60, 0});
  world.Step();
  EXPECT_EQ(Calls(), "down2:Btn begin:Btn drag:Btn:50 up:Btn drop:Slot end:Btn");
}

// ---- typed containers and delegates ------------------------------------------------

TEST_F(LuaHelperSceneTest, ScriptsMakeTypedArraysListsAndDictionaries) {
  Ref<GameObject> go = GameObject::Create("Go");
  ASSERT_TRUE(env.SetGlobal("go", Value(Ref<Object>(go.get()))));
  // Unset items of an int array are 0, a list accepts nil for an object type and counts it, and
  // Set() on a present key overwrites, so the dictionary's count stays 1. A failed TryGetValue()
  // gives false rather than an error.
  Run("local a = LuaHelper.CreateArrayInstance('int', 3)\n"
      "a:Set(1, 7)\n"
      "a:Set(2, 4.0)\n"  // a whole number is an int
      "arr = a.Length .. ':' .. a:Get(0) .. ',' .. a:Get(1) .. ',' .. a:Get(2)\n"
      "local l = LuaHelper.CreateListInstance(engine.GameObject)\n"
      "l:Add(go)\n"
      "l:Add(nil)\n"
      "list = l.Count .. ':' .. l:Get(0).name .. ':' .. tostring(l:Contains(go)) .. ':' .. l.Type.Name\n"
      "local d = LuaHelper.CreateDictionaryInstance('string', engine.Vector3)\n"
      "d:Add('up', engine.Vector3(0, 1, 0))\n"
      "d:Set('up', engine.Vector3(0, 2, 0))\n"
      "local found, v = d:TryGetValue('up')\n"
      "local missing = d:TryGetValue('down')\n"
      "dict = d.Count .. ':' .. tostring(found) .. ':' .. v.y .. ':' .. tostring(missing) .. ':' .. d.Type.Name\n"
      "local nested = LuaHelper.CreateListInstance(LuaHelper.MakeGenericListType('int'))\n"
      "nested:Add(LuaHelper.CreateListInstance('int'))\n"
      "nestedCount = nested.Count");
  EXPECT_EQ(env.GetGlobal("arr").ToString(), "3:0,7,4");
  EXPECT_EQ(env.GetGlobal("list").ToString(), "2:Go:true:List<GameObject>");
  EXPECT_EQ(env.GetGlobal("dict").ToString(), "1:true:2.0:false:Dictionary<string, Vector3>");
  EXPECT_EQ(env.GetGlobal("nestedCount").AsInteger(), 1);
}

TEST_F(LuaHelperSceneTest, ScriptsIndexArraysAndListsFromZero) {
  // Brackets take the same zero-based index as Get() and Set(), unlike Lua's own tables, and #
  // gives the full length. The sum 1 + 2.5 is written back as 3.5, and an unknown member reads as
  // nil.
  Run("local a = LuaHelper.CreateArrayInstance('string', 2)\n"
      "a[0] = 'x'\n"
      "a[1] = 'y'\n"
      "local l = LuaHelper.CreateListInstance('float')\n"
      "l:Add(1)\n"
      "l:Add(2.5)\n"
      "l[0] = l[0] + l[1]\n"
      "got = a[0] .. a[1] .. ':' .. #a .. ':' .. l[0] .. ':' .. #l .. ':' .. l.Count .. ':' .. "
      "tostring(l.NoSuchMember)");
  EXPECT_EQ(env.GetGlobal("got").ToString(), "xy:2:3.5:2:2:nil");
  // An index at the length, a value of the wrong type, a read from an empty list and an assignment
  // to Count: each has to raise an error instead of being ignored.
  for (const char* bad : {"local a = LuaHelper.CreateArrayInstance('int', 2) a[2] = 1",
                          "local a = LuaHelper.CreateArrayInstance('int', 2) a[0] = 'x'",
                          "local l = LuaHelper.CreateListInstance('int') return l[0]",
                          "local l = LuaHelper.CreateListInstance('int') l.Count = 3"})
    EXPECT_NE(ErrorOf(bad), "<no error>") << bad;
}

TEST_F(LuaHelperSceneTest, TypedContainersRefuseWrongItemsWithClearErrorsAndKeepTheirItems) {
  // Globals, because the scripts below run one by one and have to reach the same containers.
  Run("arr = LuaHelper.CreateArrayInstance('int', 2)\n"
      "list = LuaHelper.CreateListInstance(engine.Transform)\n"
      "dict = LuaHelper.CreateDictionaryInstance('int', 'string')\n"
      "dict:Add(1, 'one')\n"
      "nested = LuaHelper.CreateListInstance(LuaHelper.MakeGenericListType('int'))");
  struct Case {
    const char* script;
    const char* error;
  };
  // Values are not converted: the string '1' is no int key and 1.5 is no int. An empty list
  // reports its range as 0..-1, since the upper bound is the count minus 1.
  const Case cases[] = {
      {"arr:Set(0, 'x')", "int[]: item 0: expected int, got string"},
      {"arr:Set(0, 1.5)", "expected int, got number"},
      {"arr:Set(2, 1)", "int[]: index 2 is outside 0..1"},
      {"arr:Get(-1)", "int[]: index -1 is outside 0..1"},
      {"list:Add(engine.GameObject('Other'))", "List<Transform>: expected Transform, got GameObject"},
      {"list:Get(0)", "List<Transform>: index 0 is outside 0..-1"},
      {"dict:Add(1, 'uno')", "the key 1 is already present"},
      {"dict:Add('1', 'uno')", "Dictionary<int, string>: key: expected int, got string"},
      {"dict:Set(2, 5)", "Dictionary<int, string>: value: expected string, got integer"},
      {"dict:Get(3)", "Dictionary<int, string>: no key 3"},
      {"nested:Add(LuaHelper.CreateListInstance('float'))", "expected List<int>, got TypedList"},
      {"LuaHelper.CreateArrayInstance('int', -1)", "an array length must be 0 to"},
      {"LuaHelper.CreateArrayInstance('int', 1e9)", "an array length must be 0 to"},
      {"LuaHelper.CreateListInstance('nosuchtype')", "unknown item type 'nosuchtype'"},
      {"LuaHelper.CreateListInstance(nil)", "the item type is nil"},
      {"LuaHelper.CreateDictionaryInstance(engine.Vector3, 'int')", "Vector3 can't be a dictionary key type"},
  };
  for (const Case& c : cases)
    EXPECT_NE(ErrorOf(c.script).find(c.error), std::string::npos) << c.script << "\n" << ErrorOf(c.script);
  // After all the refused calls the containers still hold what they held before: the array's zero,
  // an empty list and the one dictionary entry.
  LuaCallResult r = env.DoString("return arr:Get(0), list.Count, dict.Count, dict:Get(1)", "test");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_EQ(r.values.size(), 4u);
  EXPECT_EQ(r.values[0].AsInteger(), 0);
  EXPECT_EQ(r.values[1].AsInteger(), 0);
  EXPECT_EQ(r.values[2].AsInteger(), 1);
  EXPECT_EQ(r.values[3].ToString(), "one");
}

TEST_F(LuaHelperSceneTest, ActionTypesTakeUpToThreeParameterTypes) {
  // An empty table, nil and no argument at all mean the same thing, an Action without parameters.
  // The types may be given by name or as a class, also mixed.
  Run("none = LuaHelper.MakeGenericActionType({}).Name\n"
      "nilTypes = LuaHelper.MakeGenericActionType(nil).Name\n"
      "noArg = LuaHelper.MakeGenericActionType().Name\n"
      "three = LuaHelper.MakeGenericActionType({'int', 'string', engine.GameObject}).Name\n"
      "listType = LuaHelper.MakeGenericListType('float').Name\n"
      "dictType = LuaHelper.MakeGenericDictionaryType('string', 'any').Name");
  EXPECT_EQ(env.GetGlobal("none").ToString(), "Action");
  EXPECT_EQ(env.GetGlobal("nilTypes").ToString(), "Action");
  EXPECT_EQ(env.GetGlobal("noArg").ToString(), "Action");
  EXPECT_EQ(env.GetGlobal("three").ToString(), "Action<int, string, GameObject>");
  EXPECT_EQ(env.GetGlobal("listType").ToString(), "List<float>");
  EXPECT_EQ(env.GetGlobal("dictType").ToString(), "Dictionary<string, any>");
  EXPECT_NE(ErrorOf("LuaHelper.MakeGenericActionType({'int', 'int', 'int', 'int'})").find("at most 3 parameter types"),
            std::string::npos);
}

// A delegate is made from a class for a static method or from an object for an instance method,
// and the parameter types choose the overload. It can then be called like a function or assigned
// to an event callback.
TEST_F(LuaHelperSceneTest, DelegatesCallStaticAndInstanceMethodsAndServeAsShellCallbacks) {
  Ref<GameObject> parent = GameObject::Create("Parent");
  Ref<GameObject> child = GameObject::Create("Child");
  child->transform()->SetParent(parent->transform());
  ASSERT_TRUE(env.SetGlobal("parent", Value(Ref<Object>(parent.get()))));
  Run("local setUrl = LuaHelper.CreateActionDelegate(LuaHelper, 'setResUrl', {'string'})\n"
      "setUrl('http://127.0.0.1/d/')\n"
      "local detach = LuaHelper.CreateActionDelegate(parent.transform, 'DetachChildren')\n"
      "UIEventListener.Get(parent).onClick = detach");
  EXPECT_EQ(LuaHelper::getResUrl(), "http://127.0.0.1/d/Android/");
  engine::PointerEventData data;
  // Sends the click straight to the object's handler, so no EventSystem object is needed. The
  // visible effect is that the child loses its parent.
  EventSystem::Execute<engine::IPointerClickHandler>(parent.get(), data, &engine::IPointerClickHandler::OnPointerClick);
  EXPECT_EQ(child->transform()->parent(), nullptr);

  struct Case {
    const char* script;
    const char* error;
  };
  // Most of these fail when the delegate is made: no matching overload, types left out although
  // they are needed, or a class given where an object is required. The two that end in a call show
  // that number and types of arguments are checked when it is called.
  const Case cases[] = {
      {"LuaHelper.CreateActionDelegate(LuaHelper, 'setResUrl', {'int'})", "LuaHelper.setResUrl has no overload (int)"},
      {"LuaHelper.CreateActionDelegate(LuaHelper, 'setResUrl')", "takes arguments; a parameterless delegate"},
      {"LuaHelper.CreateActionDelegate(LuaHelper, 'noSuchMethod')", "LuaHelper has no method 'noSuchMethod'"},
      {"LuaHelper.CreateActionDelegate(parent.transform, 'SetParent')", "overloads; name the parameter types"},
      {"LuaHelper.CreateActionDelegate(engine.Transform, 'DetachChildren')", "is an instance method"},
      {"LuaHelper.CreateActionDelegate(LuaHelper, 'setResUrl', {'string'})(5)",
       "argument 1: expected string, got integer"},
      {"LuaHelper.CreateActionDelegate(LuaHelper, 'setResUrl', {'string'})()", "expects 1 arguments, got 0"},
      {"LuaHelper.CreateActionDelegate(42, 'x')", "expected a class, an object or an instance, got integer"},
  };
  for (const Case& c : cases)
    EXPECT_NE(ErrorOf(c.script).find(c.error), std::string::npos) << c.script << "\n" << ErrorOf(c.script);

  // A delegate bound to a destroyed object does nothing.
  Run("local setActive = LuaHelper.CreateActionDelegate(parent, 'SetActive', {'bool'})\n"
      "parentSetActive = setActive");
  Object::DestroyImmediate(parent.raw());
  Run("parentSetActive(false)");
}

// ---- clearing downloaded resources ---------------------------------------------------

TEST(LuaHelperClear, ClearAssetBundlesRestartsFromThePackagedFilesAndKeepsThePreferences) {
  World world;
  BundleFixture app{"Test"};
  app.AddBundle("lua.assetbundle", {{"Lua/Main.lua.bytes", "-- main"}});
  app.AddBundle("ui.assetbundle", {{"UI/Title.txt", "title"}});
  app.Install();
  app.WriteAll();
  PlayerPrefs::Open(app.PersistentDataPath());
  // The scene's object has the name but no GameLaunch component. Its appearance marks the end of
  // the restart without a whole launch running in this test.
  engine::SceneManager::SetSceneList({{"Launch", "", R"({"objects": [{"name": "GameLaunch"}]})"}});
  AssetBundleManager* bundles = AssetBundleManager::Instance();
  bundles->StartCoroutine(bundles->Initialize());
  // The resource map is filled by the coroutine over several frames; its size is noted afterwards
  // as the state that clearing must bring back.
  ASSERT_TRUE(StepUntilReal(world, [&] { return !bundles->local_res_map.empty(); }));
  const size_t packaged = bundles->local_res_map.size();
  LuaEnv* firstEnv = LuaManager::Instance()->GetLuaEnv();

  // Imitates a finished download: a bundle and a resource map in the persistent folder, and
  // preferences that describe them.
  BundleFixture::WriteFile(app.PersistentBundlePath("ui.assetbundle"), "downloaded");
  BundleFixture::WriteFile(app.PersistentBundlePath("res_map.txt"), "ui.assetbundle,x,10,0\n");
  PlayerPrefs::SetString("localversion_map", "ui.assetbundle,x");
  PlayerPrefs::SetInt("backgroundDownloaded", 1);
  PlayerPrefs::Save();
  // A toolkit child and a UI package are added so that the checks for an empty root and no
  // packages have something to clear.
  GRoot::inst()->AddChild(MakeRef<GObject>().get());
  engine::UIPackage::AddPackage("UI/Login");

  // Handed to the coroutine system, since the routine runs across frames and makes a new Lua
  // environment on the way.
  CoroutineSystem::Instance()->CreatCoroutine(LuaHelper::clearAssetBundles());
  ASSERT_TRUE(StepUntilReal(world, [] { return GameObject::Find("GameLaunch") != nullptr; }));
  // The whole downloaded folder goes, and the map is then rebuilt from the packaged files, so its
  // size equals the one noted at the start.
  EXPECT_FALSE(std::filesystem::exists(app.PersistentBundlePath()));
  EXPECT_EQ(bundles->local_res_map.size(), packaged);
  EXPECT_NE(LuaManager::Instance()->GetLuaEnv(), firstEnv);
  EXPECT_EQ(GRoot::inst()->numChildren(), 0);
  EXPECT_TRUE(engine::UIPackage::GetPackages().empty());
  // The preferences survive although they speak of downloads that have just been deleted; code
  // that reads them after a clear must allow for that.
  EXPECT_EQ(PlayerPrefs::GetString("localversion_map"), "ui.assetbundle,x");
  EXPECT_EQ(PlayerPrefs::GetInt("backgroundDownloaded"), 1);
  // Closed while the app folder still exists, as `app` is destroyed at the end of the scope.
  PlayerPrefs::Close();
}

}  // namespace
