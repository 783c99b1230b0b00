// tolva-test: threads
#include "engine/bundle/AssetBundle.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "engine/assets/AudioClip.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/reflect/TypeRegistry.h"
#include "engine/web/WebRequest.h"
#include "engine/web/WebWorker.h"
#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/LogCapture.h"

namespace {

using namespace engine;

const std::string kText = "Assets/AssetsPackage/Lua/Main.lua.bytes";
const std::string kTexture = "Assets/AssetsPackage/UI/atlas.png";
const std::string kSprite = "Assets/AssetsPackage/UI/icon.png";
const std::string kClip = "Assets/AssetsPackage/Sound/click.wav";
const std::string kTemplate = "Assets/AssetsPackage/UI/Prefab/UIRoot.prefab";

// Builds one bundle with an asset of each of six types, which most tests below load. The sprite
// names its texture by asset path, so both must be in the same bundle for the sprite to decode.
// Tests count on six entries, so adding one here changes the expected sizes.
std::vector<uint8_t> WholeBundle() {
  BundleWriter w;
  // Three byte-order-mark bytes and twelve bytes of script make the fifteen bytes that the loader
  // test counts.
  w.Add(kText, AssetType::TextAsset, std::string_view("\xEF\xBB\xBFprint('hi')\n"));
  w.Add(kTexture, AssetType::Texture2D, tolva::test::TinyPng());
  Sprite::Description icon;
  icon.texturePath = kTexture;
  // Covers the right-hand column of the 2x2 texture. At 2 pixels per unit its 1x2 pixels become a
  // size of 0.5 by 1 units.
  icon.rect = Rect(1, 0, 1, 2);
  icon.pivot = {0.5f, 0.0f};
  icon.pixelsPerUnit = 2;
  w.Add(kSprite, AssetType::Sprite, Sprite::EncodeDescription(icon));
  // Six values over two channels make three samples per channel, at 8000 per second.
  w.Add(kClip, AssetType::AudioClip, tolva::test::MakeWav(2, 8000, {0.5f, -0.5f, 0.25f, -0.25f, 0, 0}));
  w.Add(kTemplate, AssetType::GameObjectTemplate, std::string_view(R"({"name":"UIRoot","children":[]})"));
  AssetBundleManifest manifest({{"ui.assetbundle", Hash128::Parse("0123456789abcdef0123456789abcdef"), "", {}}});
  w.Add(std::string(AssetBundleManifest::kAssetName), AssetType::AssetBundleManifest, manifest.ToJson());
  return w.Build();
}

// Each asset is loaded by the path it was written under and compared with what WholeBundle put in,
// so a change to that builder has to be repeated in the numbers here.
TEST(AssetBundle, EveryAssetTypeSurvivesWriterAndLoader) {
  tolva::test::LogCapture log;
  auto bundle = AssetBundle::LoadFromMemory(WholeBundle(), "whole.assetbundle");
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->name(), "whole.assetbundle");

  auto text = bundle->LoadAsset<TextAsset>(kText);
  ASSERT_TRUE(text);
  // The name loses the folders and the last extension alone: Main.lua.bytes becomes Main.lua.
  EXPECT_EQ(text->name(), "Main.lua");
  EXPECT_EQ(text->text(), "print('hi')\n");
  EXPECT_EQ(text->bytes().size(), 15u);  // the byte-order mark stays in the bytes

  auto texture = bundle->LoadAsset<Texture2D>(kTexture);
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->width(), 2);
  EXPECT_EQ(texture->height(), 2);
  // Bottom row first: blue, half-transparent white, then red, green.
  EXPECT_EQ(texture->pixels(), (std::vector<uint8_t>{0, 0, 255, 255, 255, 255, 255, 128,  //
                                                     255, 0, 0, 255, 0, 255, 0, 255}));

  auto sprite = bundle->LoadAsset<Sprite>(kSprite);
  ASSERT_TRUE(sprite);
  // Compares addresses, not pixels: loading the sprite must reuse the texture loaded above and not
  // decode a second one.
  EXPECT_EQ(sprite->texture().raw(), texture.raw());  // shares the bundle's texture
  EXPECT_EQ(sprite->rect(), Rect(1, 0, 1, 2));
  EXPECT_EQ(sprite->pivot(), Vector2(0.5f, 0.0f));
  EXPECT_EQ(sprite->size(), Vector2(0.5f, 1.0f));

  auto clip = bundle->LoadAsset<AudioClip>(kClip);
  ASSERT_TRUE(clip);
  EXPECT_EQ(clip->channels(), 2);
  EXPECT_EQ(clip->frequency(), 8000);
  EXPECT_EQ(clip->samples(), 3);
  EXPECT_FLOAT_EQ(clip->length(), 3.0f / 8000);
  ASSERT_EQ(clip->data().size(), 6u);
  EXPECT_NEAR(clip->data()[0], 0.5f, 1e-4);
  // Index 3 is the second channel of the second sample, as the channels are interleaved: 0.5,
  // -0.5, 0.25, -0.25.
  EXPECT_NEAR(clip->data()[3], -0.25f, 1e-4);

  auto prefab = bundle->LoadAsset<GameObjectTemplate>(kTemplate);
  ASSERT_TRUE(prefab);
  EXPECT_EQ(prefab->name(), "UIRoot");
  EXPECT_EQ(prefab->text(), R"({"name":"UIRoot","children":[]})");

  auto manifest = bundle->LoadAsset<AssetBundleManifest>("AssetBundleManifest");
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->GetAssetBundleHash("ui.assetbundle").ToString(), "0123456789abcdef0123456789abcdef");

  EXPECT_TRUE(log.Errors().empty());
}

TEST(AssetBundle, IndexQueriesAndRepeatedLoads) {
  tolva::test::LogCapture log;
  auto bundle = AssetBundle::LoadFromMemory(WholeBundle());
  ASSERT_TRUE(bundle);
  const auto names = bundle->GetAllAssetNames();
  ASSERT_EQ(names.size(), 6u);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  EXPECT_TRUE(bundle->Contains(kClip));
  EXPECT_FALSE(bundle->Contains("Assets/AssetsPackage/missing.png"));
  // A path that is absent and a path that holds another class both give an empty handle without an
  // error line, which the log check below confirms. Undecodable data, by contrast, is logged.
  EXPECT_FALSE(bundle->LoadAsset("Assets/AssetsPackage/missing.png"));
  EXPECT_FALSE(bundle->LoadAsset<Texture2D>(kText));  // wrong class
  EXPECT_TRUE(log.Errors().empty());

  auto first = bundle->LoadAsset(kText);
  // The bundle remembers what it has decoded, so a second load hands out the same object.
  EXPECT_EQ(bundle->LoadAsset(kText).raw(), first.raw());
  // The remembered object is now dead. Handing it out again would give the caller an empty handle,
  // so the bundle has to notice this and build a new one.
  Object::DestroyImmediate(first);  // a destroyed asset is decoded afresh
  auto again = bundle->LoadAsset(kText);
  ASSERT_TRUE(again);
  EXPECT_NE(again.raw(), first.raw());

  EXPECT_EQ(bundle->LoadAllAssets().size(), 6u);
}

// Decoding happens when an asset is asked for, so bad payloads do not stop the bundle from
// loading. Each failed load gives an empty handle and an error line that names the bundle and the
// path.
TEST(AssetBundle, UndecodablePayloadsGiveEmptyAssetsNotAFailedBundle) {
  BundleWriter w;
  // The PNG signature is correct and what follows is not, so the data passes a check of the first
  // bytes and must fail in the decoder proper.
  w.Add("bad.png", AssetType::Texture2D, std::string_view("\x89PNG\r\n\x1a\n but not really"));
  w.Add("bad.wav", AssetType::AudioClip, std::string_view("RIFF....WAVEjunk"));
  w.Add("bad.prefab", AssetType::GameObjectTemplate, std::string_view("{\"name\": "));
  // The brackets balance but nest 100000 deep. A parser that recurses without a limit could run
  // out of stack here, where the test wants an ordinary error.
  w.Add("deep.prefab", AssetType::GameObjectTemplate, std::string(100000, '[') + std::string(100000, ']'));
  w.Add("bad.manifest", AssetType::AssetBundleManifest, std::string_view("[]"));
  // The next three sprites fail in different ways: the texture is not in the bundle, the texture
  // is there but cannot be decoded, and the rectangle ends at x = 1 + 2 = 3 on a texture 2 pixels
  // wide.
  w.Add("orphan.sprite", AssetType::Sprite, std::string_view(R"({"texture":"nowhere.png"})"));
  w.Add("broken.sprite", AssetType::Sprite, std::string_view(R"({"texture":"bad.png"})"));
  w.Add("wide.sprite", AssetType::Sprite, std::string_view(R"({"texture":"good.png","rect":{"x":1,"y":0,"width":2,"height":1}})"));
  w.Add("good.png", AssetType::Texture2D, tolva::test::TinyPng());
  tolva::test::LogCapture log;
  auto bundle = AssetBundle::LoadFromMemory(w.Build(), "mixed.assetbundle");
  ASSERT_TRUE(bundle);
  for (const char* path : {"bad.png", "bad.wav", "bad.prefab", "deep.prefab", "bad.manifest", "orphan.sprite",
                           "wide.sprite"}) {
    SCOPED_TRACE(path);
    // Clearing before each load keeps the count of one error per path from including earlier
    // failures.
    log.Clear();
    EXPECT_FALSE(bundle->LoadAsset(path));
    const auto errors = log.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find(std::string("AssetBundle mixed.assetbundle: cannot decode ") + path), std::string::npos)
        << errors[0];
  }
  log.Clear();
  // The loop above has already failed on bad.png, so two lines here show that the failure is tried
  // and reported again, not silently remembered.
  EXPECT_FALSE(bundle->LoadAsset("broken.sprite"));  // its texture's failure, then its own
  EXPECT_EQ(log.Errors().size(), 2u);
  EXPECT_TRUE(bundle->LoadAsset<Texture2D>("good.png"));
}

// Runs the same steps for both values of the flag: false leaves loaded assets usable, true
// destroys them. The bundle's own handle tests false afterwards in both cases.
TEST(AssetBundle, UnloadKeepsOrDestroysLoadedObjects) {
  for (bool destroyObjects : {false, true}) {
    SCOPED_TRACE(destroyObjects);
    auto bundle = AssetBundle::LoadFromMemory(WholeBundle());
    ASSERT_TRUE(bundle);
    auto text = bundle->LoadAsset<TextAsset>(kText);
    auto sprite = bundle->LoadAsset<Sprite>(kSprite);
    ASSERT_TRUE(text && sprite);
    bundle->Unload(destroyObjects);
    EXPECT_FALSE(bundle);
    EXPECT_EQ(static_cast<bool>(text), !destroyObjects);
    EXPECT_EQ(static_cast<bool>(sprite), !destroyObjects);
    // The texture was never asked for by path, so destroying the loaded objects has to include
    // those that came in as a dependency of another asset.
    EXPECT_EQ(static_cast<bool>(sprite->texture()), !destroyObjects);  // loaded through the sprite
    if (!destroyObjects) {
      EXPECT_EQ(text->text(), "print('hi')\n");  // owns its bytes
    }

    tolva::test::LogCapture log;
    // The handle tests false, yet calls through it still reach the bundle and must get an answer.
    // Loading logs one error, while the two index queries return false and an empty list without
    // logging, which gives the total of one.
    EXPECT_FALSE(bundle->LoadAsset(kClip));
    EXPECT_FALSE(bundle->Contains(kClip));
    EXPECT_TRUE(bundle->GetAllAssetNames().empty());
    EXPECT_EQ(log.Errors().size(), 1u);
    bundle->Unload(true);  // a second unload does nothing
  }
}

TEST(AssetBundle, LoadsFromFile) {
  // The clock value in the folder name keeps runs started at different moments from sharing files.
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tolva-bundle-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                    std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "lua.assetbundle").string();
  {
    const auto bytes = WholeBundle();
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the bundle is read.
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  auto bundle = AssetBundle::LoadFromFile(path);
  ASSERT_TRUE(bundle);
  // The bundle takes its name from the last part of the path, without the folders.
  EXPECT_EQ(bundle->name(), "lua.assetbundle");
  EXPECT_TRUE(bundle->LoadAsset<TextAsset>(kText));

  tolva::test::LogCapture log;
  EXPECT_FALSE(AssetBundle::LoadFromFile((dir / "absent.assetbundle").string()));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("absent.assetbundle"), std::string::npos);
  log.Clear();
  // A folder exists but is no readable bundle; it has to fail with one error line, just like an
  // absent file.
  EXPECT_FALSE(AssetBundle::LoadFromFile(dir.string()));  // a folder
  EXPECT_EQ(log.Errors().size(), 1u);
  std::filesystem::remove_all(dir);
}

TEST(AssetBundle, LoadsFromAFinishedWebRequest) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("tolva-bundle-web-" + std::to_string(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::filesystem::create_directories(dir);
  const auto path = (dir / "ui.assetbundle").string();
  {
    const auto bytes = WholeBundle();
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                static_cast<std::streamsize>(bytes.size()));
  }
  WebWorker worker;
  // Polls up to 10000 times with a sleep of at least 1 ms, so a request that never finishes fails
  // the test after some ten seconds and does not hang it.
  auto wait = [](const std::shared_ptr<WebRequest>& r) {
    for (int i = 0; i < 10000 && !r->isDone(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return r->isDone();
  };
  auto ok = WebRequest::Get("file://" + path);
  ok->Send(worker);
  ASSERT_TRUE(wait(ok));
  auto bundle = AssetBundle::LoadFromWebRequest(*ok);
  ASSERT_TRUE(bundle);
  EXPECT_EQ(bundle->name(), "ui.assetbundle");
  EXPECT_TRUE(bundle->LoadAsset<Texture2D>(kTexture));

  tolva::test::LogCapture log;
  // A request for an absent file still becomes done; done means finished, not succeeded.
  // LoadFromWebRequest has to tell the two apart and say that the request failed, not that the
  // bundle is damaged.
  auto missing = WebRequest::Get((dir / "absent.assetbundle").string());
  missing->Send(worker);
  ASSERT_TRUE(wait(missing));
  EXPECT_FALSE(AssetBundle::LoadFromWebRequest(*missing));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("the request failed"), std::string::npos);
  std::filesystem::remove_all(dir);
}

// Goes through the type registry by name, as a script would, so renaming a registered type, method
// or property breaks this test even if the C++ calls still compile.
TEST(AssetBundle, ScriptsReachBundlesAndTheirAssets) {
  const TypeInfo* bundleType = TypeRegistry::Get().Find("engine.AssetBundle");
  const TypeInfo* textType = TypeRegistry::Get().Find("engine.TextAsset");
  ASSERT_TRUE(bundleType && textType);
  auto bundle = AssetBundle::LoadFromMemory(WholeBundle());
  Value self(bundle);
  const Value path(kText);
  // Arguments travel as a span of values, so the single path is passed as a span of length one.
  // Results come back as a list, whose size is checked before the first element is read.
  auto asset = bundleType->InvokeMethod("LoadAsset", self, std::span<const Value>(&path, 1));
  ASSERT_EQ(asset.size(), 1u);
  Value text = asset[0];
  EXPECT_EQ(textType->GetProperty(text, "text").AsString(), "print('hi')\n");
  // LoadAsset was called without a class, yet the object reports its concrete type, which is what
  // lets a script use the members of TextAsset.
  EXPECT_EQ(TypeRegistry::Get().TypeOf(asset[0].AsObject().raw()), textType);
  const Value unloadAll(true);
  // The argument true also destroys loaded assets, so the handle inside the text value must turn
  // empty along with the bundle's.
  bundleType->InvokeMethod("Unload", self, std::span<const Value>(&unloadAll, 1));
  EXPECT_FALSE(bundle);
  EXPECT_FALSE(text.AsObject());
}

}  // namespace
