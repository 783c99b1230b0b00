// tolva-test: threads
#include "src/assets/AssetBundleManager.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/world/World.h"
#include "src/core/Logger.h"
#include "src/core/Setting.h"
#include "tests/support/BundleFixture.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TestHttpServer.h"
#include "tests/support/WorkerSteps.h"

namespace {

using AssetBundles::AssetBundleManager;
using engine::Object;
using engine::Ref;
using tolva::test::BundleFixture;
using tolva::test::LogCapture;
using tolva::test::TestHttpServer;
using namespace std::chrono_literals;

std::string TextOf(const Ref<Object>& asset) {
  Ref<engine::TextAsset> t = asset.As<engine::TextAsset>();
  return t ? t->text() : "<none>";
}

// App: "ui.assetbundle" depends on "common.assetbundle"; "solo_uc_.assetbundle"
// is stored unscrambled by name; "broken.assetbundle" is damaged.
class AssetBundleManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    Logger::ResetForTests();
    Setting::SetSERVER_RESOURCE_ADDR("");
    app_.Install();
    app_.AddBundle("ui.assetbundle", {{"UI/Title.txt", "title"}, {"UI/Menu.txt", "menu"}}, {"common.assetbundle"});
    app_.AddBundle("common.assetbundle", {{"UI/Common.txt", "common"}});
    app_.AddBundle("solo_uc_.assetbundle", {{"Solo/Solo.txt", "solo"}});
    app_.AddBundle("broken.assetbundle", {{"Broken/Broken.txt", "never"}});
    app_.WriteAll();
    // Written after WriteAll, which would otherwise put the valid bundle over it. The manifest and
    // the path map still list the bundle, so only reading the file fails.
    BundleFixture::WriteFile(app_.StreamingBundlePath("broken.assetbundle"), "not a bundle");
    manager_ = AssetBundleManager::Instance();
  }
  void TearDown() override {
    // The server address and the manifest bundle name are set through static calls and would
    // outlive this test's world, so both are cleared for the next test.
    Setting::SetSERVER_RESOURCE_ADDR("");
    Manifest::SetManifestBundleName("");
    Logger::ResetForTests();
  }

  // Steps frames (with a little real time for the web worker) until `done`.
  bool StepUntil(const std::function<bool()>& done, int maxFrames = 5000) {
    return tolva::test::StepUntilWithWorker(world_, done, maxFrames);
  }
  // Starts the routine on the manager and steps frames until it ends; false means the frames ran
  // out first.
  bool Run(engine::Routine routine) {
    engine::Coroutine c = manager_->StartCoroutine(std::move(routine));
    return StepUntil([&] { return c.finished(); });
  }
  // ASSERT_TRUE returns from the function it stands in, so this helper has to be void, and a
  // failure here ends the helper but not the calling test.
  void Initialize() { ASSERT_TRUE(Run(manager_->Initialize())); }
  // Reads a missing entry as 0. A test that must tell an erased entry from a zero one looks in
  // assetbundleRefCount itself.
  int Count(const std::string& name) const {
    auto it = manager_->assetbundleRefCount.find(name);
    return it == manager_->assetbundleRefCount.end() ? 0 : it->second;
  }
  // Disposes its loader at the end, so the only counts left afterwards are references that
  // dependencies still hold.
  void LoadBundle(const std::string& name) {
    auto loader = manager_->LoadAssetBundleAsync(name);
    ASSERT_TRUE(StepUntil([&] { return loader->isDone(); }));
    loader->Dispose();
  }

  engine::World world_;
  BundleFixture app_;
  AssetBundleManager* manager_ = nullptr;
};

TEST_F(AssetBundleManagerTest, InitializeReadsTheAppFolderThenAssetsLoadByPackagePath) {
  // The persistent copy of res_map.txt wins over the packaged one.
  BundleFixture::WriteFile(app_.PersistentBundlePath("res_map.txt"), "ui.assetbundle,abc,12,1\r\n");
  Initialize();
  ASSERT_TRUE(manager_->curManifest());
  // The four bundles SetUp adds, the damaged one included.
  EXPECT_EQ(manager_->curManifest()->Length(), 4);
  std::string bundle, asset;
  EXPECT_TRUE(manager_->MapAssetPath("UI/Title.txt", bundle, asset));
  EXPECT_EQ(bundle, "ui.assetbundle");
  // The one line of the persistent file gives one entry, and its last field, 1, is the flag.
  ASSERT_EQ(manager_->local_res_map.size(), 1u);
  EXPECT_EQ(manager_->local_res_map.Find("ui.assetbundle")->flag, 1);
  // Neither the manifest bundle nor the path map bundle stays, once the
  // manager's own frame step has dropped the finished requests (a start-up
  // step that waited a frame for its read resumes before that step).
  world_.Step();
  EXPECT_TRUE(manager_->assetbundlesCaching.empty());
  EXPECT_TRUE(manager_->assetsCaching.empty());
  EXPECT_TRUE(manager_->webRequesting.empty());

  std::vector<std::string> delivered;
  auto loader = manager_->LoadAssetAsyncWithCallBack("UI/Title.txt", nullptr,
                                                     [&](Ref<Object> a) { delivered.push_back(TextOf(a)); });
  ASSERT_TRUE(loader);
  float last = 0;
  // The checks sit inside the polled condition, so progress is compared at every poll: it may
  // stand still but not fall back or pass 1.
  ASSERT_TRUE(StepUntil([&] {
    float p = loader->progress();
    EXPECT_GE(p, last);
    EXPECT_LE(p, 1.0f);
    last = p;
    return loader->isDone();
  }));
  EXPECT_EQ(delivered, std::vector<std::string>{"title"});
  EXPECT_EQ(TextOf(loader->asset), "title");
  EXPECT_FLOAT_EQ(loader->progress(), 1.0f);
  // The whole bundle and its dependency entered the asset cache.
  EXPECT_EQ(TextOf(manager_->GetAssetCache("UI/Menu.txt")), "menu");
  EXPECT_EQ(TextOf(manager_->GetAssetCache("UI/Common.txt")), "common");
  // The request and the loader have given their references to ui back. The 1 left on common is the
  // reference it got as a dependency of ui, and finishing the load doesn't return it.
  EXPECT_EQ(Count("ui.assetbundle"), 0);
  EXPECT_EQ(Count("common.assetbundle"), 1);
  // The loader can be done while the manager still has work in its processing lists, so frames go
  // on until it is idle; only then is the loader disposed.
  StepUntil([&] { return !manager_->IsProsessRunning(); });
  EXPECT_FALSE(manager_->IsProsessRunning());
  loader->Dispose();
}

TEST_F(AssetBundleManagerTest, InitializeStopsWithoutTheManifestBundle) {
  // Must come before Initialize, which looks the manifest bundle up by this name.
  Manifest::SetManifestBundleName("no.such.package");
  LogCapture log;
  // Start-up still runs to its end here: it logs the missing manifest and leaves the path map and
  // the resource map empty.
  Initialize();
  EXPECT_TRUE(log.Contains("Manifest LoadFromAssetbundle assetbundle null!"));
  EXPECT_FALSE(manager_->curManifest()->assetbundleManifest());
  EXPECT_TRUE(manager_->assetsPathMapping->pathLookup.empty());
  EXPECT_TRUE(manager_->local_res_map.empty());
}

TEST_F(AssetBundleManagerTest, TwoLoadsOfOneBundleShareOneRequestAndCountBothLoaders) {
  Initialize();
  auto first = manager_->LoadAssetBundleAsync("solo_uc_.assetbundle");
  // Finds the request the first call queued and joins it, adding only its own loader's reference.
  auto second = manager_->LoadAssetBundleAsync("solo_uc_.assetbundle");
  EXPECT_EQ(manager_->webRequesterQueue.size(), 1u);
  EXPECT_EQ(Count("solo_uc_.assetbundle"), 3);  // the request and one per loader
  world_.Step();                                // starts the request
  // Moving the request from the queue to the running ones must not touch the count.
  EXPECT_EQ(Count("solo_uc_.assetbundle"), 3);
  ASSERT_TRUE(StepUntil([&] { return first->isDone() && second->isDone(); }));
  // The entry is erased, not just zero, which Count couldn't show.
  EXPECT_EQ(manager_->assetbundleRefCount.count("solo_uc_.assetbundle"), 0u);
  ASSERT_TRUE(first->assetbundle);
  EXPECT_EQ(first->assetbundle, second->assetbundle);
  EXPECT_EQ(TextOf(manager_->GetAssetCache("Solo/Solo.txt")), "solo");
  first->Dispose();
  second->Dispose();

  // While the loaders still wait (here for a dependency whose request never
  // runs), a finished request has given its reference back: 2 remain.
  auto stalled = ResourceWebRequester::Get();
  stalled->Init("common.assetbundle", "unused", false);
  // Registered but not queued, so the manager never starts it. The loads below find the key taken
  // and make no request of their own for common.
  manager_->webRequesting["common.assetbundle"] = stalled;
  first = manager_->LoadAssetBundleAsync("ui.assetbundle");
  second = manager_->LoadAssetBundleAsync("ui.assetbundle");
  ASSERT_TRUE(StepUntil([&] { return manager_->IsAssetBundleLoaded("ui.assetbundle"); }));
  EXPECT_EQ(Count("ui.assetbundle"), 2);
  EXPECT_FALSE(first->isDone());
  // Imitates the end of a failed request: the key is freed and the bundle gets an empty cache
  // entry. That counts as arrived, so one frame finishes both loaders.
  manager_->webRequesting.erase("common.assetbundle");
  manager_->assetbundlesCaching["common.assetbundle"] = nullptr;
  world_.Step();
  EXPECT_TRUE(first->isDone() && second->isDone());
  EXPECT_EQ(Count("ui.assetbundle"), 0);
}

TEST_F(AssetBundleManagerTest, ADependencyKeepsItsReferenceAfterTheBundleIsUnloaded) {
  Initialize();
  LoadBundle("ui.assetbundle");
  EXPECT_EQ(Count("ui.assetbundle"), 0);
  EXPECT_EQ(Count("common.assetbundle"), 1);
  // common still has its count of 1, so the unload is refused, while ui below is at 0 and goes.
  // Unloading ui doesn't take common with it.
  EXPECT_FALSE(manager_->TryUnloadAssetBundle("common.assetbundle"));
  EXPECT_TRUE(manager_->TryUnloadAssetBundle("ui.assetbundle"));
  EXPECT_FALSE(manager_->IsAssetBundleLoaded("ui.assetbundle"));
  EXPECT_TRUE(manager_->IsAssetBundleLoaded("common.assetbundle"));
  // The asset cache is not touched by unloading.
  EXPECT_EQ(TextOf(manager_->GetAssetCache("UI/Title.txt")), "title");
}

TEST_F(AssetBundleManagerTest, UnusedBundleSweepSparesResidentAndReferencedBundles) {
  Initialize();
  LoadBundle("ui.assetbundle");        // common keeps a reference
  LoadBundle("solo_uc_.assetbundle");  // no references left
  manager_->SetAssetBundleResident("solo_uc_.assetbundle", true);
  EXPECT_TRUE(manager_->IsAssetBundleResident("solo_uc_.assetbundle"));

  // The first argument says whether resident bundles may go too. With false, ui goes (count 0, not
  // resident), common stays for its reference and solo for its residency.
  manager_->UnloadUnusedAssetBundles(false, false);
  EXPECT_FALSE(manager_->IsAssetBundleLoaded("ui.assetbundle"));
  EXPECT_TRUE(manager_->IsAssetBundleLoaded("common.assetbundle"));
  EXPECT_TRUE(manager_->IsAssetBundleLoaded("solo_uc_.assetbundle"));

  // With true, residency no longer protects solo, but a reference still protects common.
  manager_->UnloadUnusedAssetBundles(true, false);
  EXPECT_FALSE(manager_->IsAssetBundleLoaded("solo_uc_.assetbundle"));
  EXPECT_TRUE(manager_->IsAssetBundleLoaded("common.assetbundle"));

  LoadBundle("solo_uc_.assetbundle");
  manager_->SetAssetBundleResident("solo_uc_.assetbundle", true);
  EXPECT_TRUE(manager_->TryUnloadAssetBundle("solo_uc_.assetbundle"));  // residency overridden
}

TEST_F(AssetBundleManagerTest, ADamagedBundleIsCachedEmptyAndItsAssetsComeBackEmpty) {
  Initialize();
  LogCapture log;
  int calls = 0;
  // Starts out filled, so the check below proves that the callback really delivered an empty asset
  // and didn't just leave the variable alone.
  Ref<Object> got(new engine::TextAsset("x", std::string_view("x")));
  auto loader =
      manager_->LoadAssetAsyncWithCallBack("Broken/Broken.txt", nullptr, [&](Ref<Object> a) { ++calls, got = a; });
  ASSERT_TRUE(StepUntil([&] { return loader->isDone(); }));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(got);
  // "Loaded" means that the cache has an entry, even an empty one. Code that needs the bundle
  // itself must check what GetAssetBundleCache returns.
  EXPECT_TRUE(manager_->IsAssetBundleLoaded("broken.assetbundle"));
  EXPECT_FALSE(manager_->GetAssetBundleCache("broken.assetbundle"));
  EXPECT_EQ(log.Errors().size(), 1u);  // the engine's one line about the damaged file
  // Loaded, so a later load doesn't request it again.
  auto again = manager_->LoadAssetBundleAsync("broken.assetbundle");
  EXPECT_TRUE(manager_->webRequesterQueue.empty());
  // No request is needed, but the loader still takes one frame to finish.
  world_.Step();
  EXPECT_TRUE(again->isDone());
  again->Dispose();
}

TEST_F(AssetBundleManagerTest, CachedAssetsCallBackBeforeReturnAndUnmappedPathsGiveNothing) {
  Initialize();
  LoadBundle("common.assetbundle");
  std::vector<std::string> delivered;
  auto cached = manager_->LoadAssetAsyncWithCallBack("UI/Common.txt", nullptr,
                                                     [&](Ref<Object> a) { delivered.push_back(TextOf(a)); });
  EXPECT_EQ(delivered, std::vector<std::string>{"common"});
  ASSERT_TRUE(cached);
  EXPECT_TRUE(cached->isDone());

  bool called = false;
  // A path missing from the map gives no loader at all, so callers must check the result; the
  // callback doesn't run either.
  EXPECT_FALSE(manager_->LoadAssetAsyncWithCallBack("No/Such.txt", nullptr, [&](Ref<Object>) { called = true; }));
  EXPECT_FALSE(manager_->LoadAssetAsync("No/Such.txt"));
  // Gives a late callback a few frames to show itself before the checks.
  world_.StepFrames(3);
  EXPECT_FALSE(called);
  EXPECT_EQ(delivered.size(), 1u);
  cached->Dispose();
}

TEST_F(AssetBundleManagerTest, CleanupWaitsForTheProcessingListsOnly) {
  Initialize();
  LoadBundle("common.assetbundle");
  manager_->SetAssetBundleResident("common.assetbundle", true);
  auto loader = manager_->LoadAssetBundleAsync("solo_uc_.assetbundle");
  // Takes the request off the queue and into the running ones, which is what holds Cleanup back.
  world_.Step();  // the request runs
  ASSERT_TRUE(manager_->IsProsessRunning());
  // The routine runs up to its first wait inside StartCoroutine. It must wait before clearing
  // anything, so the caches are still whole below.
  engine::Coroutine cleanup = manager_->StartCoroutine(manager_->Cleanup());
  EXPECT_FALSE(cleanup.finished());
  EXPECT_TRUE(manager_->IsAssetBundleLoaded("common.assetbundle"));
  EXPECT_TRUE(manager_->IsAssetLoaded("UI/Common.txt"));
  // Held across Cleanup on purpose: the reference doesn't keep the bundle alive, and it tests as
  // empty once the bundle is unloaded.
  Ref<engine::AssetBundle> common = manager_->GetAssetBundleCache("common.assetbundle");

  ASSERT_TRUE(StepUntil([&] { return cleanup.finished(); }));
  EXPECT_TRUE(loader->isDone());
  // Cleanup takes everything, including the bundle marked resident above, and also clears the
  // counts and the residency marks.
  EXPECT_TRUE(manager_->assetbundlesCaching.empty());
  EXPECT_TRUE(manager_->assetsCaching.empty());
  EXPECT_TRUE(manager_->assetbundleRefCount.empty());
  EXPECT_TRUE(manager_->assetbundleResident.empty());
  EXPECT_FALSE(common);  // unloaded
  EXPECT_TRUE(manager_->curManifest()->assetbundleManifest());  // kept
  loader->Dispose();

  // A request that is only queued doesn't hold Cleanup back.
  auto queued = manager_->RequestAssetFileAsync("res_map.txt");
  ASSERT_TRUE(queued);
  cleanup = manager_->StartCoroutine(manager_->Cleanup());
  // Finished without a single frame, as nothing was running, and the queued request is still there
  // afterwards.
  EXPECT_TRUE(cleanup.finished());
  EXPECT_EQ(manager_->webRequesterQueue.size(), 1u);
}

TEST_F(AssetBundleManagerTest, ASecondRequestUnderARegisteredKeyIsRefused) {
  // The download calls refuse to work without an address. Whether these requests succeed doesn't
  // matter: a failed one also ends and frees its key.
  Setting::SetSERVER_RESOURCE_ADDR("http://127.0.0.1:9/");
  using Op = std::function<std::shared_ptr<ResourceWebRequester>()>;
  // Each call uses a key of its own, so an operation can only clash with its own repetition.
  const std::vector<std::pair<std::string, Op>> ops = {
      {"RequestAssetFileAsync", [&] { return manager_->RequestAssetFileAsync("res_map.txt"); }},
      {"RequestAssetBundleAsync", [&] { return manager_->RequestAssetBundleAsync("ui.assetbundle"); }},
      {"DownloadWebResourceAsync", [&] { return manager_->DownloadWebResourceAsync("http://127.0.0.1:9/x"); }},
      {"DownloadAssetFileAsync", [&] { return manager_->DownloadAssetFileAsync("a.txt"); }},
      {"DownloadAssetBundleAsync", [&] { return manager_->DownloadAssetBundleAsync("b.assetbundle"); }},
  };
  for (const auto& [name, op] : ops) {
    SCOPED_TRACE(name);
    LogCapture log;
    // No frame is stepped in this loop, so the queue keeps growing and each round compares with
    // its size at the start.
    const size_t queued = manager_->webRequesterQueue.size();
    auto first = op();
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->noCache);
    EXPECT_EQ(manager_->GetAssetBundleAsyncCreater(first->assetbundleName), first);
    // The repetition returns nothing, logs one error and leaves the first request registered and
    // queued.
    EXPECT_FALSE(op());
    EXPECT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(manager_->webRequesterQueue.size(), queued + 1);
    EXPECT_EQ(manager_->GetAssetBundleAsyncCreater(first->assetbundleName), first);
  }
  // Once the first request has finished, its key is free again.
  ASSERT_TRUE(StepUntil([&] { return manager_->webRequesting.empty(); }));
  EXPECT_TRUE(manager_->RequestAssetFileAsync("res_map.txt"));
}

TEST_F(AssetBundleManagerTest, ScriptInterface) {
  using engine::Value;
  const engine::TypeInfo* type = engine::TypeRegistry::Get().Find("AssetBundles.AssetBundleManager");
  const engine::TypeInfo* requester = engine::TypeRegistry::Get().Find("ResourceWebRequester");
  ASSERT_TRUE(type && requester);
  Value none;
  // A static property has no object to read it from, so nil stands in its place.
  Value self = type->GetProperty(none, "Instance");
  EXPECT_EQ(self.AsObject().get(), manager_);
  EXPECT_EQ(type->GetProperty(none, "ManifestBundleName").AsString(), "tolva.test");
  // Only shows that the call hands a routine to the script; nothing starts it here.
  EXPECT_FALSE(type->InvokeMethod("Initialize", self, {}).at(0).IsNil());

  Setting::SetSERVER_RESOURCE_ADDR("http://127.0.0.1:9/");
  // An empty string and nil mean different things as the second argument: "" puts the server
  // address from Setting in front of the name, while nil leaves the bare name as the url.
  std::vector<Value> byServer =
      type->InvokeMethod("DownloadAssetFileAsync", self, std::vector<Value>{Value("a.txt"), Value("")});
  EXPECT_EQ(requester->GetProperty(byServer.at(0), "url").AsString(), "http://127.0.0.1:9/a.txt");
  std::vector<Value> bare =
      type->InvokeMethod("DownloadAssetFileAsync", self, std::vector<Value>{Value("b.txt"), Value()});
  EXPECT_EQ(requester->GetProperty(bare.at(0), "url").AsString(), "b.txt");
  EXPECT_TRUE(requester->GetProperty(bare.at(0), "error").IsNil());  // nil, not "", before and on success
  EXPECT_TRUE(type->InvokeMethod("LoadAssetAsync", self, std::vector<Value>{Value("No/Such.txt")}).at(0).IsNil());
}

// A content server on loopback; each response is held until `open`, so the
// test sees how many requests run at once.
class DownloadTest : public AssetBundleManagerTest {
 protected:
  void SetUp() override {
    AssetBundleManagerTest::SetUp();
    server_.server().Get(R"(/v1/(.*))", [this](const httplib::Request& req, httplib::Response& res) {
      std::unique_lock<std::mutex> lock(mutex_);
      // The time limit lets a handler go on even if a test fails before opening the gate.
      gate_.wait_for(lock, 10s, [this] { return open_; });
      // Echoes the part of the path after /v1/, so each response shows which request it belongs
      // to.
      res.set_content("file " + req.matches[1].str(), "text/plain");
    });
    ASSERT_TRUE(server_.Start());
  }
  void TearDown() override {
    // Opened before the server stops, or a handler still waiting at the gate could hold its thread
    // for up to ten seconds.
    Open();
    server_.Stop();
    AssetBundleManagerTest::TearDown();
  }
  void Open() {
    // The flag changes under the lock, so a handler can't miss the wake-up between testing it and
    // waiting. The gate then stays open for later requests.
    std::lock_guard<std::mutex> lock(mutex_);
    open_ = true;
    gate_.notify_all();
  }

  // Members are destroyed in reverse order, so the mutex and the gate go before the server whose
  // handler uses them. TearDown therefore has to stop the server itself.
  TestHttpServer server_;
  std::mutex mutex_;
  std::condition_variable gate_;
  bool open_ = false;
};

TEST_F(DownloadTest, SevenQueuedRequestsRunFiveAtATime) {
  std::vector<std::shared_ptr<ResourceWebRequester>> requests;
  for (int i = 0; i < 7; ++i) requests.push_back(manager_->DownloadWebResourceAsync(server_.Url("/v1/f" + std::to_string(i))));
  EXPECT_EQ(manager_->webRequesterQueue.size(), 7u);
  // One frame starts as many requests as the limit allows: 5 of the 7, leaving 2 queued.
  world_.Step();
  EXPECT_EQ(manager_->prosessingWebRequester.size(), 5u);
  EXPECT_EQ(manager_->webRequesterQueue.size(), 2u);
  // The first five are the oldest.
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(requests[i]->www) << i;
  EXPECT_FALSE(requests[5]->www);
  // With the gate closed no request can finish, so further frames must not start another.
  world_.StepFrames(5);
  EXPECT_EQ(manager_->prosessingWebRequester.size(), 5u);

  Open();
  size_t most = 0;
  ASSERT_TRUE(StepUntil([&] {
    // Sampled at every poll while finished requests make room for the last two, to catch a moment
    // with more than five.
    most = std::max(most, manager_->prosessingWebRequester.size());
    return manager_->webRequesting.empty();
  }));
  EXPECT_LE(most, 5u);
  for (int i = 0; i < 7; ++i) {
    EXPECT_EQ(requests[i]->error(), "") << i;
    EXPECT_EQ(requests[i]->text(), "file f" + std::to_string(i));
  }
}

TEST_F(DownloadTest, DownloadsNeedTheServerAddressAndJoinItWithTheFileName) {
  LogCapture log;
  // "" asks for the address from Setting, which SetUp left empty, so each of the four calls
  // returns nothing and logs the same error.
  EXPECT_FALSE(manager_->DownloadAssetFileAsync("a.txt", ""));
  EXPECT_FALSE(manager_->DownloadAssetBundleAsync("a.txt", ""));
  EXPECT_FALSE(manager_->NewDownloadAssetFileAsync("a.txt", ""));
  EXPECT_FALSE(manager_->NewDownloadAssetBundleAsync("a.txt", ""));
  EXPECT_EQ(log.Errors(), std::vector<std::string>(4, "You should set download url first!!!"));
  EXPECT_TRUE(manager_->webRequesterQueue.empty());

  Open();
  Setting::SetSERVER_RESOURCE_ADDR(server_.Url("/v1/"));
  EXPECT_EQ(AssetBundleManager::DownloadUrl(), server_.Url("/v1/"));
  // The name is appended to the address as it is, folders included; the address brings its own
  // trailing slash.
  auto byServer = manager_->DownloadAssetFileAsync("v2/res_map.txt", "");
  // An address passed in is used instead of the one from Setting.
  auto byExUrl = manager_->DownloadAssetBundleAsync("b.assetbundle", server_.Url("/v1/other/"));
  // With nullopt the name alone becomes the url. How this request ends isn't checked, only that it
  // leaves the table.
  auto bare = manager_->DownloadAssetFileAsync("bare.txt", std::nullopt);
  ASSERT_TRUE(byServer && byExUrl && bare);
  EXPECT_EQ(byServer->url, server_.Url("/v1/v2/res_map.txt"));
  EXPECT_EQ(byExUrl->url, server_.Url("/v1/other/b.assetbundle"));
  EXPECT_EQ(bare->url, "bare.txt");

  // Not registered nor queued: the caller starts and steps it.
  auto own = manager_->NewDownloadAssetFileAsync("mine.txt", "");
  ASSERT_TRUE(own);
  EXPECT_EQ(manager_->GetAssetBundleAsyncCreater("mine.txt"), nullptr);
  // The three Download calls above; the New variant adds nothing.
  EXPECT_EQ(manager_->webRequesterQueue.size(), 3u);
  own->Start();
  // The manager doesn't know this request, so each poll updates it by hand, while the stepped
  // frames drive the three registered ones.
  ASSERT_TRUE(StepUntil([&] {
    own->Update();
    return own->isDone() && manager_->webRequesting.empty();
  }));
  EXPECT_EQ(own->text(), "file mine.txt");
  EXPECT_EQ(byServer->text(), "file v2/res_map.txt");
  EXPECT_EQ(byExUrl->text(), "file other/b.assetbundle");
  EXPECT_FALSE(manager_->IsAssetBundleLoaded("b.assetbundle"));  // plain requests are not cached
}

}  // namespace
