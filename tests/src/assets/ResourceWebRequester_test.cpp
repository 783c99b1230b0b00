// tolva-test: threads
#include "src/assets/ResourceWebRequester.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/world/World.h"
#include "src/platform/PackTool.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/LogCapture.h"

namespace {

using tolva::test::BundleFixture;
using tolva::test::LogCapture;

class ResourceWebRequesterTest : public ::testing::Test {
 protected:
  void SetUp() override { app_.Install(); }

  // Starts a request for `url` and steps it, one Update per frame, until done.
  std::shared_ptr<ResourceWebRequester> Fetch(const std::string& url) {
    auto r = ResourceWebRequester::Get();
    r->Init("key", url, true);
    r->Start();
    EXPECT_TRUE(world_.StepUntil(
        [&] {
          r->Update();
          if (r->IsDone()) return true;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          return false;
        },
        5000));
    return r;
  }

  std::string WriteBundle(const std::string& name, const std::string& text, bool scramble) {
    std::vector<uint8_t> bytes = BundleFixture::Build({{"Doc.txt", text}});
    if (scramble) PackTool::SimpleEncrypt(bytes);
    std::string path = app_.StreamingBundlePath(name);
    BundleFixture::WriteFile(path, bytes);
    return path;
  }

  static std::string DocText(const engine::Ref<engine::AssetBundle>& bundle) {
    if (!bundle) return "<no bundle>";
    auto doc = bundle->LoadAsset<engine::TextAsset>("Assets/AssetsPackage/Doc.txt");
    return doc ? doc->text() : "<no asset>";
  }

  engine::World world_;
  BundleFixture app_;
};

TEST_F(ResourceWebRequesterTest, ProgressAndWaitProtocolAcrossTheRequest) {
  BundleFixture::WriteFile(app_.StreamingBundlePath("res_map.txt"), "a,1,2\n");
  auto r = ResourceWebRequester::Get();
  r->Init("res_map.txt", app_.StreamingBundlePath("res_map.txt"), true);
  EXPECT_FLOAT_EQ(r->Progress(), 0.0f);
  r->Update();  // not started: never finishes on its own
  EXPECT_FALSE(r->IsDone());
  EXPECT_TRUE(r->MoveNext());
  EXPECT_FALSE(r->Current());

  r = Fetch(app_.StreamingBundlePath("res_map.txt"));
  EXPECT_TRUE(r->isDone());
  EXPECT_FALSE(r->MoveNext());
  EXPECT_FLOAT_EQ(r->progress(), 1.0f);
  EXPECT_EQ(r->error(), "");
  EXPECT_EQ(r->text(), "a,1,2\n");
  EXPECT_EQ(r->bytes().size(), 6u);
  EXPECT_GE(r->timeout, 0.0f);
}

TEST_F(ResourceWebRequesterTest, AFailedRequestLogsItsUrlToTheOrdinaryLog) {
  LogCapture log;
  const std::string url = app_.StreamingBundlePath("missing.assetbundle");
  auto r = Fetch(url);
  EXPECT_NE(r->error(), "");
  EXPECT_FLOAT_EQ(r->Progress(), 1.0f);
  EXPECT_EQ(r->text(), "");
  EXPECT_TRUE(r->bytes().empty());
  EXPECT_FALSE(r->assetbundle());
  EXPECT_EQ(log.Texts(engine::LogType::Log), std::vector<std::string>{"WWWWWWWWWWWWWWWW" + url});
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(ResourceWebRequesterTest, BundleFromTheResponseByTheScrambleRule) {
  struct Case {
    std::string name;
    bool storedScrambled;
    bool loads;
  };
  const std::vector<Case> cases = {
      {"ui.assetbundle", true, true},             // scrambled by the rule: unscrambled in memory
      {"ui_uc_.assetbundle", false, true},        // "_uc_": used as stored
      {"tolva.test", false, true},                // no bundle suffix: used as stored
      {"plain.assetbundle", false, false},        // not scrambled under a scrambled name: damaged
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    auto r = Fetch(WriteBundle(c.name, "doc of " + c.name, c.storedScrambled));
    ASSERT_EQ(r->error(), "");
    engine::Ref<engine::AssetBundle> first = r->assetbundle();
    if (c.loads) {
      EXPECT_EQ(DocText(first), "doc of " + c.name);
      EXPECT_EQ(first->name(), c.name);
      first->Unload(false);
      // A second read works on the response as received, not on bytes already unscrambled.
      EXPECT_EQ(DocText(r->assetbundle()), "doc of " + c.name);
    } else {
      EXPECT_FALSE(first);
      EXPECT_EQ(log.Errors().size(), 1u);
    }
  }
}

TEST_F(ResourceWebRequesterTest, GetNumbersNewRequestersAndTakesTheOldestPooledOne) {
  auto a = ResourceWebRequester::Get();
  auto b = ResourceWebRequester::Get();
  EXPECT_EQ(b->Sequence, a->Sequence + 1);
  a->url = "kept";
  ResourceWebRequester::Recycle(a);
  ResourceWebRequester::Recycle(b);
  auto again = ResourceWebRequester::Get();
  EXPECT_EQ(again, a);
  EXPECT_EQ(again->url, "kept");  // fields keep their values until set
  EXPECT_EQ(ResourceWebRequester::Get(), b);
  a->Dispose();  // does nothing: requesters don't return to the pool on their own
  EXPECT_EQ(ResourceWebRequester::Get()->Sequence, b->Sequence + 1);
  // Recycled twice, a requester is pooled once: two callers never share it.
  ResourceWebRequester::Recycle(a);
  ResourceWebRequester::Recycle(a);
  EXPECT_EQ(ResourceWebRequester::Get(), a);
  EXPECT_NE(ResourceWebRequester::Get(), a);
}

}  // namespace
