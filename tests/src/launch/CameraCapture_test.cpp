#include "src/launch/CameraCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/core/Format.h"
#include "engine/java/JavaBridge.h"
#include "engine/render/Camera.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/time/Time.h"
#include "engine/world/World.h"
#include "src/core/Setting.h"
#include "src/launch/LuaHelper.h"
#include "src/lua/binding/LuaEnv.h"
#include "src/sdk/desktop/MediaScannerStandIn.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/VectorAssert.h"

namespace {

using engine::Camera;
using engine::Color;
using engine::Color32;
using engine::GameObject;
using engine::Object;
using engine::Ref;
using engine::RenderTexture;
using engine::Texture2D;
using engine::TextureFormat;
using engine::Value;
using engine::Vector3;
using tolva::test::ExpectNear;
using tolva::test::LogCapture;
using tolva::test::MatchesGolden;
using tolva::test::Near;
using tolva::test::PixelAt;
using tolva::test::SolidTexture;
using tolva::test::TempDir;

class CameraCaptureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The game screen differs from the capture's size: a capture draws at its own.
    ASSERT_TRUE(engine::RenderSystem::Of(&world)->UseHeadless(320, 200));
    savedPhotoFolder = Setting::PHOTO_FOLDER();
  }
  // The photo folder is a static setting. Without this, a test's temporary folder would still be
  // in force for the next test, and the check of the default value in the saving tests would fail.
  void TearDown() override { Setting::SetPHOTO_FOLDER(savedPhotoFolder); }

  // Callers go on using the returned pointer after the local Ref is gone, so they count on the
  // world to keep the object.
  Camera* MakeCamera(const char* name, Vector3 position, float size, Color background) {
    Ref<GameObject> go = GameObject::Create(name);
    go->transform()->set_position(position);
    Camera* cam = go->AddComponent<Camera>();
    cam->set_orthographic(true);
    cam->set_orthographicSize(size);
    cam->set_backgroundColor(background);
    return cam;
  }

  // A square sprite `units` world units wide of `texture`, centred at `position`.
  void AddSquare(const Ref<Texture2D>& texture, float units, Vector3 position, int order = 0,
                 Color tint = Color::white()) {
    std::string error;
    // Pixels per unit are the texture's width divided by `units`, so the sprite gets the asked
    // width and its height follows the texture's shape: the 3 x 1 texture at 3 units has 1 pixel
    // per unit and shows as 3 x 1 units.
    auto sprite = engine::Sprite::Create(texture, {0, 0, static_cast<float>(texture->width()),
                                                   static_cast<float>(texture->height())},
                                         {0.5f, 0.5f}, static_cast<float>(texture->width()) / units, "square", error);
    // A fatal assertion leaves just this helper; the calling test goes on without the square.
    ASSERT_TRUE(sprite) << error;
    Ref<GameObject> go = GameObject::Create("Square");
    go->transform()->set_position(position);
    auto* r = go->AddComponent<engine::SpriteRenderer>();
    r->set_sprite(sprite.get());
    r->set_sortingOrder(order);
    r->set_color(tint);
  }

  // The stage of the golden pictures: a view of 16.7 x 8.8 units.
  Camera* MakeStage() {
    Camera* stage = MakeCamera("Stage Camera", {0, 0, -10}, 3, {0.1f, 0.1f, 0.3f, 1});
    AddSquare(SolidTexture(2, 2, Color::red()), 2, {-5, -2, 0});
    AddSquare(SolidTexture(3, 1, Color::green()), 3, {4, 3, 0});
    auto checker = engine::MakeRef<Texture2D>(4, 4, "checker");
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) checker->SetPixel(x, y, (x + y) % 2 ? Color::white() : Color(1, 0.8f, 0, 1));
    AddSquare(checker, 2, {1, 0.5f, 0}, 1);
    // Half transparent and on top. It spans x from -2.5 to 0.5 and the checker starts at x 0, so
    // the golden picture also covers sorting order and blending where they overlap.
    AddSquare(SolidTexture(1, 1, Color::blue()), 3, {-1, 1, 0}, 2, {1, 1, 1, 0.5f});
    return stage;
  }

  // The text returned on success contains none of the messages the tests search for, so a script
  // that unexpectedly succeeds makes the search fail.
  std::string Error(const std::string& script) {
    LuaCallResult r = env.DoString(script, "test");
    return r.ok ? std::string("<no error>") : r.error.Text();
  }

  // Declared before the environment and therefore destroyed after it, as members go in reverse
  // order.
  engine::World world;
  LuaEnv env;
  std::string savedPhotoFolder;
};

TEST_F(CameraCaptureTest, StageCaptureDrawsTheOffsetViewThroughARenderTextureAndPutsTheCameraBack) {
  Camera* stage = MakeStage();
  // Having a render texture active beforehand shows that the capture puts back the previous one
  // rather than just clearing it.
  auto before = engine::MakeRef<RenderTexture>(8, 8, 0, "before");
  RenderTexture::set_active(before.get());

  // The first two arguments don't move the view: 10 and 20 here and 0 and 0 in the scaled test
  // expect the same framing. The offset (1, 0.5) does move it.
  Ref<Texture2D> shot = LuaHelper::CaptureCamera(10, 20, 1, 0.5f, 1670, 880, "unused");
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width(), 1670);
  EXPECT_EQ(shot->height(), 880);
  EXPECT_EQ(shot->format(), TextureFormat::ARGB32);
  // The view is centred on (1, 0.5), 100 pixels per unit: the red square's
  // centre (-5, -2) lands 6.35 units right of the left edge and 1.9 above the bottom.
  EXPECT_TRUE(Near(PixelAt(*shot, 235, 190), {255, 0, 0, 255}));
  // The corner shows the background colour: 0.1 * 255 = 25.5 and 0.3 * 255 = 76.5 round up to 26
  // and 77.
  EXPECT_TRUE(Near(PixelAt(*shot, 5, 5), {26, 26, 77, 255}));
  // The view's bottom left corner is (1 - 8.35, 0.5 - 4.4) = (-7.35, -3.9), so the green bar's
  // centre (4, 3) lies 11.35 units right and 6.9 up, at pixel (1135, 690).
  EXPECT_TRUE(Near(PixelAt(*shot, 1135, 690), {0, 255, 0, 255}));
  EXPECT_TRUE(MatchesGolden(*shot, "capture_stage"));

  ExpectNear(stage->transform()->position(), {0, 0, -10}, 1e-6f);
  EXPECT_FLOAT_EQ(stage->orthographicSize(), 3);
  EXPECT_EQ(stage->targetTexture(), nullptr);
  EXPECT_EQ(RenderTexture::active(), before.get());
  EXPECT_TRUE(stage->gameObject()->activeSelf());
}

TEST_F(CameraCaptureTest, StageCaptureIsScaledToTheFinalSize) {
  MakeStage();
  // The view still spans 16.7 x 8.8 units and the result shrinks by 1670 / 334 = 5, so the red
  // pixel (235, 190) of the full-size test is looked up at (47, 38).
  Ref<Texture2D> small = LuaHelper::CaptureCamera(0, 0, 1, 0.5f, 334, 176, "");
  ASSERT_TRUE(small);
  EXPECT_EQ(small->width(), 334);
  EXPECT_EQ(small->height(), 176);
  EXPECT_TRUE(Near(PixelAt(*small, 47, 38), {255, 0, 0, 255}));
  EXPECT_TRUE(MatchesGolden(*small, "capture_stage_scaled"));
}

TEST_F(CameraCaptureTest, TvCaptureIsFourBitAndKeepsTheCameraAtItsOffset) {
  Camera* tv = MakeCamera("TV Camera", {2, 0, -10}, 7, {0, 0, 0, 0.25f});
  // Starting inactive lets the check further down show that the capture switches the object on and
  // leaves it on.
  tv->gameObject()->SetActive(false);
  // Away from the 4-bit levels' midpoints, so rounding can go one way only.
  AddSquare(SolidTexture(1, 1, {0.45f, 0.12f, 0.85f, 1}), 1, {3, 0, 0});

  // 200 x 100 pixels see 2 x 1 units around (3, 0).
  Ref<Texture2D> shot = LuaHelper::CaptureTvCamera(200, 100, 1, 0, 100, 50, "unused", tv);
  ASSERT_TRUE(shot);
  EXPECT_EQ(shot->width(), 100);
  EXPECT_EQ(shot->height(), 50);
  EXPECT_EQ(shot->format(), TextureFormat::RGBA4444);
  // A 4-bit channel holds 0 to 15 and widens to 8 bits times 17: 0.45 * 15 = 6.75 becomes 7 and
  // then 119, 0.12 becomes 2 and 34, 0.85 becomes 13 and 221.
  EXPECT_TRUE(Near(PixelAt(*shot, 50, 25), {119, 34, 221, 255}, 0));
  // The square covers x 25 to 75, so this is background: alpha 0.25 * 15 = 3.75 becomes 4 and then
  // 68.
  EXPECT_TRUE(Near(PixelAt(*shot, 5, 25), {0, 0, 0, 68}, 0));
  for (uint8_t channel : shot->pixels()) ASSERT_EQ(channel % 17, 0) << int(channel);

  EXPECT_FLOAT_EQ(tv->orthographicSize(), 7);
  // Unlike the stage capture, this one restores the size but not the position: 2 plus the offset 1
  // leaves x at 3.
  ExpectNear(tv->transform()->position(), {3, 0, -10}, 1e-6f);
  EXPECT_TRUE(tv->gameObject()->activeSelf());
  EXPECT_EQ(tv->targetTexture(), nullptr);
  EXPECT_EQ(RenderTexture::active(), nullptr);

  // A second capture moves on from there.
  LuaHelper::CaptureTvCamera(200, 100, 1, 0, 10, 10, "", tv);
  ExpectNear(tv->transform()->position(), {4, 0, -10}, 1e-6f);
}

TEST_F(CameraCaptureTest, MissingCamerasAndBadSizesAreScriptErrorsThatLeaveTheCameraAsItWas) {
  // Has to come before MakeStage(), while the world has no camera of that name.
  EXPECT_NE(Error("LuaHelper.CaptureCamera(0, 0, 0, 0, 10, 10, '')").find("\"Stage Camera\" is missing"),
            std::string::npos);
  EXPECT_NE(Error("LuaHelper.CaptureTvCamera(10, 10, 0, 0, 10, 10, '', nil)").find("the camera is missing"),
            std::string::npos);

  Camera* stage = MakeStage();
  // A target texture set by the test shows that a refused call leaves the camera's own target in
  // place.
  auto own = engine::MakeRef<RenderTexture>(16, 16, 0, "own");
  stage->set_targetTexture(own.get());
  ASSERT_TRUE(env.SetGlobal("cam", Value(Ref<Object>(stage))));
  // The three refused calls have a final width of 0, a capture width of 0 and a final height of
  // -1.
  EXPECT_NE(Error("LuaHelper.CaptureCamera(0, 0, 5, 5, 0, 10, '')").find("out of range"), std::string::npos);
  EXPECT_NE(Error("LuaHelper.CaptureTvCamera(0, 10, 5, 5, 10, 10, '', cam)").find("out of range"),
            std::string::npos);
  EXPECT_NE(Error("LuaHelper.CaptureTvCamera(10, 10, 5, 5, 10, -1, '', cam)").find("out of range"),
            std::string::npos);
  ExpectNear(stage->transform()->position(), {0, 0, -10}, 1e-6f);
  EXPECT_FLOAT_EQ(stage->orthographicSize(), 3);
  EXPECT_EQ(stage->targetTexture(), own.get());
  EXPECT_EQ(RenderTexture::active(), nullptr);

  // From a script the capture comes back as a texture.
  LuaCallResult r = env.DoString("local t = LuaHelper.CaptureTvCamera(40, 20, 0, 0, 4, 2, '', cam)\n"
                                 "return t.width * 10 + t.height",
                                 "test");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_EQ(r.values.size(), 1u);
  EXPECT_EQ(r.values[0].AsInteger(), 42);
}

// ---- saving ------------------------------------------------------------------

class CameraCaptureSaveTest : public CameraCaptureTest {
 protected:
  void SetUp() override {
    CameraCaptureTest::SetUp();
    RegisterMediaScannerStandIns(engine::JavaBridge::Of(world));
    picture = SolidTexture(3, 2, {0.2f, 0.4f, 0.6f, 1});
    // One differing corner pixel makes a flipped or mirrored file unequal to the picture.
    picture->SetPixel(0, 0, Color::red());
    ASSERT_TRUE(env.SetGlobal("picture", Value(Ref<Object>(picture.get()))));
    world.StepFrames(3, 0.25);  // the file is named after the engine time
  }

  static std::string ScanLine(const std::string& path) {
    return "MediaScannerConnection.scanFile (desktop stand-in): " + path;
  }

  Ref<Texture2D> picture;
  TempDir dir{"capture"};
};

TEST_F(CameraCaptureSaveTest, WritesAPngNamedAfterTheEngineTimeIntoThePhotoFolderAndScansIt) {
  EXPECT_EQ(savedPhotoFolder, "/mnt/sdcard/DCIM/morvex");  // the phone's gallery, until the host says otherwise
  Setting::SetPHOTO_FOLDER(dir.Path("DCIM/game"));  // not there yet
  const std::string path = dir.Path("DCIM/game/" + engine::ToText(engine::Time::time()) + ".png");
  // Three steps of 0.25 give 0.75, which a binary float holds exactly, so the name has no rounding
  // tail.
  EXPECT_EQ(path, dir.Path("DCIM/game/0.75.png"));
  LogCapture log;
  LuaCallResult r = env.DoString("LuaHelper.SaveToFile(picture)", "test");
  ASSERT_TRUE(r.ok) << r.error.Text();

  const std::string bytes = dir.Read("DCIM/game/0.75.png");
  std::string error;
  auto decoded = Texture2D::DecodePNG({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}, "back", error);
  ASSERT_TRUE(decoded) << error;
  EXPECT_EQ(decoded->pixels(), picture->pixels());
  EXPECT_TRUE(log.Contains(ScanLine(path)));
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(CameraCaptureSaveTest, AFailedWriteIsReportedAndTheScannerIsStillAsked) {
  // The photo folder is taken by a file, so nothing can be written inside it.
  Setting::SetPHOTO_FOLDER(dir.Write("photos", "not a folder"));
  const std::string path = dir.Path("photos/0.75.png");
  LogCapture log;
  LuaCallResult r = env.DoString("LuaHelper.SaveToFile(picture)", "test");
  ASSERT_TRUE(r.ok) << r.error.Text();
  const std::vector<std::string> errors = log.Errors();
  ASSERT_EQ(errors.size(), 1u);
  // rfind from position 0 works as a starts-with check; the reason after the prefix is left open.
  EXPECT_EQ(errors[0].rfind("SafeWriteAllBytes failed! path = " + path + " with err = ", 0), 0u) << errors[0];
  EXPECT_TRUE(log.Contains(ScanLine(path)));
  EXPECT_EQ(dir.Read("photos"), "not a folder");
}

TEST_F(CameraCaptureSaveTest, AJavaFailureReachesTheScriptAndTheFileStaysWritten) {
  Setting::SetPHOTO_FOLDER(dir.path());
  // SetUp() registered this class, so taking it away makes the scan fail after the file has been
  // written.
  engine::JavaBridge::Of(world).UnregisterClass("android.media.MediaScannerConnection");
  EXPECT_NE(Error("LuaHelper.SaveToFile(picture)").find("android.media.MediaScannerConnection"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_regular_file(dir.Path("0.75.png")));
  EXPECT_NE(Error("LuaHelper.SaveToFile(nil)").find("the texture is missing"), std::string::npos);
}

}  // namespace
