// tolva-test: threads
#include "src/ui/MyGLoader.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/toolkit/ToolkitTexture.h"
#include "engine/toolkit/ToolkitConfig.h"
#include "engine/toolkit/ToolkitObjectFactory.h"
#include "engine/world/World.h"
#include "src/assets/AssetBundleManager.h"
#include "src/core/Logger.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/WorkerSteps.h"

namespace {

using AssetBundles::AssetBundleManager;
using engine::Ref;
using tolva::test::BundleFixture;
using tolva::test::LogCapture;
using namespace std::chrono_literals;

// Encodes a new w by h texture as PNG and returns the bytes as a string, the form in which the
// bundle entries below take their content. The sizes differ on purpose: star.png is 4 wide and
// moon.png 8, so a test can tell from the width alone which image a loader shows.
std::string Png(int w, int h) {
  std::vector<uint8_t> bytes = engine::Texture2D(w, h).EncodeToPNG();
  return std::string(bytes.begin(), bytes.end());
}

// "ui.icons.assetbundle" holds two textures and a text asset.
class MyGLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::ResetForTests();
    app_.Install();
    app_.AddBundle("ui.icons.assetbundle", {{"UI/Icons/star.png", Png(4, 2), engine::AssetType::Texture2D},
                                            {"UI/Icons/moon.png", Png(8, 8), engine::AssetType::Texture2D},
                                            {"UI/Icons/notes.txt", "text"}});
    app_.WriteAll();
    manager_ = AssetBundleManager::Instance();
    // Initialize runs as a coroutine, so frames must be stepped until it has finished. If it
    // doesn't finish, the fatal assertion ends SetUp and the test body is not run.
    engine::Coroutine init = manager_->StartCoroutine(manager_->Initialize());
    ASSERT_TRUE(StepUntil([&] { return init.finished(); }));
    engine::ToolkitConfig::SetLoaderErrorSign("ui://Common/ImgMissing");
    // From here NewLoader makes MyGLoader objects; the first test checks this with a dynamic_cast.
    engine::ToolkitObjectFactory::SetLoaderExtension<MyGLoader>();
  }
  void TearDown() override {
    Manifest::SetManifestBundleName("");
    Logger::ResetForTests();
  }

  bool StepUntil(const std::function<bool()>& done, int maxFrames = 3000) {
    return tolva::test::StepUntilWithWorker(world_, done, maxFrames);
  }
  // Steps until nothing is loading any more.
  void Settle() {
    // Both conditions are needed, since a request can wait in the queue while none is running. A
    // failed assertion leaves only Settle, and the calling test goes on with its own checks.
    ASSERT_TRUE(StepUntil([&] { return !manager_->IsProsessRunning() && manager_->webRequesterQueue.empty(); }));
    world_.StepFrames(2);
  }
  static Ref<engine::GLoader> NewLoader() { return engine::ToolkitObjectFactory::NewLoader(); }

  engine::World world_;
  BundleFixture app_;
  AssetBundleManager* manager_ = nullptr;
};

TEST_F(MyGLoaderTest, LoadsTheTextureThroughTheBundleManager) {
  Ref<engine::GLoader> loader = NewLoader();
  ASSERT_NE(dynamic_cast<MyGLoader*>(loader.raw()), nullptr);
  LogCapture log;
  loader->set_url("UI/Icons/star.png");
  Settle();
  ASSERT_NE(loader->texture(), nullptr);
  EXPECT_EQ(loader->texture()->width(), 4);
  EXPECT_EQ(loader->errorSign(), "");
  EXPECT_TRUE(log.Errors().empty());

  // Cached now: a second loader gets its own wrapper at once.
  Ref<engine::GLoader> second = NewLoader();
  second->set_url("UI/Icons/star.png");
  // There is no Settle before this check: with the image in the cache, set_url must set the
  // texture before it returns.
  ASSERT_NE(second->texture(), nullptr);
  EXPECT_NE(second->texture(), loader->texture());
  EXPECT_EQ(second->texture()->nativeTexture(), loader->texture()->nativeTexture());
}

TEST_F(MyGLoaderTest, StaleAnswersAreDropped) {
  Ref<engine::GLoader> loader = NewLoader();
  LogCapture log;
  loader->set_url("UI/Icons/star.png");
  loader->set_url("UI/Icons/moon.png");  // before the first answer
  Settle();
  ASSERT_NE(loader->texture(), nullptr);
  EXPECT_EQ(loader->texture()->width(), 8);
  EXPECT_EQ(loader->texture()->useCount(), 1);

  // A missing image asked for before a good one: no error sign on the good one.
  loader->set_url("UI/Icons/gone.png");  // unmapped
  loader->set_url("UI/Icons/star.png");
  Settle();
  ASSERT_NE(loader->texture(), nullptr);
  EXPECT_EQ(loader->texture()->width(), 4);
  EXPECT_EQ(loader->errorSign(), "");
  // The answer for gone.png came too late to touch the loader, yet its line is still logged. A
  // newer url holds back the error sign, not the message.
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"ImgUrl UI/Icons/gone.png can not found!"});

  // Disposed before the answer: nothing is shown or logged.
  Ref<engine::GLoader> gone = NewLoader();
  // moon.png was loaded earlier in this test. With it still cached, the answer could come inside
  // set_url, before Dispose, and the case would not be tested.
  manager_->ClearAssetsCache();
  log.Clear();
  gone->set_url("UI/Icons/moon.png");
  gone->Dispose();
  Settle();
  EXPECT_EQ(gone->texture(), nullptr);
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(MyGLoaderTest, MissingOrWrongTypeShowsTheErrorSign) {
  // Three ways to fail: an asset that exists but is not a texture, a name missing from a folder
  // the bundle covers, and a folder that no bundle here covers. All must end in the same sign and
  // the same single log line.
  for (const char* url : {"UI/Icons/notes.txt", "UI/Icons/none.png", "Elsewhere/none.png"}) {
    SCOPED_TRACE(url);
    Ref<engine::GLoader> loader = NewLoader();
    LogCapture log;
    loader->set_url(url);
    Settle();
    EXPECT_EQ(loader->texture(), nullptr);
    EXPECT_TRUE(loader->showErrorSign);
    EXPECT_EQ(loader->errorSign(), "ui://Common/ImgMissing");
    EXPECT_EQ(log.Errors(), std::vector<std::string>{std::string("ImgUrl ") + url + " can not found!"});
  }
}

TEST_F(MyGLoaderTest, TextureUsesAreGivenBack) {
  Ref<engine::GLoader> loader = NewLoader();
  loader->set_url("UI/Icons/star.png");
  Settle();
  // This extra reference keeps the wrapper object alive after the loader lets go of it, so its
  // count can still be read. It is not counted as a use: useCount stays 1.
  Ref<engine::ToolkitTexture> first(loader->texture());
  ASSERT_TRUE(first);
  EXPECT_EQ(first->useCount(), 1);

  loader->set_url("UI/Icons/moon.png");
  Settle();
  EXPECT_EQ(first->useCount(), 0);
  EXPECT_EQ(first->nativeTexture(), nullptr);
  Ref<engine::ToolkitTexture> second(loader->texture());
  ASSERT_TRUE(second);
  // The image itself stays in the manager's cache for other users.
  EXPECT_TRUE(manager_->GetAssetCache("UI/Icons/star.png"));

  // Dispose must give the use back just as a change of url does.
  loader->Dispose();
  EXPECT_EQ(second->useCount(), 0);
  EXPECT_EQ(second->nativeTexture(), nullptr);
}

}  // namespace
