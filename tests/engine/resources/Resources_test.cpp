/*
 * Checks how a path without an extension becomes an asset. Each test gets a temporary data folder
 * with a Resources tree, made the data path before the test body runs, and loads from it by path
 * and optionally by type. The cases follow one asset through caching and reloading, tell silent
 * misses from logged errors, switch the root folder, and finish asynchronous loads by a frame, by
 * reading the asset or from a waiting routine.
 */
#include "engine/resources/Resources.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/app/Application.h"
#include "engine/assets/AudioClip.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/TextAsset.h"
#include "engine/assets/Texture2D.h"
#include "engine/routine/Routine.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/engine/assets/AssetFixtures.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

std::string Str(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class Runner : public Behaviour {};

class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir.Write("Resources/Images/star.png", Str(tolva::test::TinyPng()));
    dir.Write("Resources/Config/notes.txt", "hello");
    // The explicit length keeps the zero byte; built from the bare literal, the string would end
    // after two bytes.
    dir.Write("Resources/Config/table.bytes", std::string("\x01\x02\x00\x03", 4));
    dir.Write("Resources/UI/Panel.prefab", R"({"name": "Panel"})");
    dir.Write("Resources/Sound/click.wav", Str(tolva::test::MakeWav(1, 8000, {0.0f, 0.5f, -0.5f, 0.25f})));
    dir.Write("Resources/Both/item.png", Str(tolva::test::TinyPng()));
    dir.Write("Resources/Both/item.txt", "text beside the image");
    dir.Write("Resources/Broken/bad.png", "not a png");
    // Lies beside Resources, not in it, so a load that returned this text would have left the
    // root.
    dir.Write("secret.txt", "outside");
    Application::SetDataPath(dir.path());
  }
  // Declared before the world, so it is destroyed after it and the files outlast the objects
  // loaded from them.
  tolva::test::TempDir dir{"tolva-resources"};
  World world;
};

TEST_F(ResourcesTest, LoadsByPathWithoutExtensionAndByType) {
  EXPECT_EQ(Resources::root(), dir.Path("Resources"));
  auto texture = Resources::Load<Texture2D>("Images/star");
  ASSERT_TRUE(texture);
  EXPECT_EQ(texture->name(), "star");
  EXPECT_EQ(texture->width(), 2);
  auto sprite = Resources::Load<Sprite>("Images/star");
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->rect(), Rect(0, 0, 2, 2));

  auto notes = Resources::Load<TextAsset>("Config/notes");
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->text(), "hello");
  EXPECT_EQ(Resources::Load<TextAsset>("Config/table")->bytes().size(), 4u);
  ASSERT_TRUE(Resources::Load<AudioClip>("Sound/click"));
  EXPECT_EQ(Resources::Load<AudioClip>("Sound/click")->samples(), 4);

  auto prefab = Resources::Load("UI/Panel").As<GameObjectTemplate>();
  ASSERT_TRUE(prefab);
  // Asking for a scene object gives its template, which scripts instantiate.
  EXPECT_EQ(Resources::Load("UI/Panel", TypeOf<GameObject>()).raw(), prefab.raw());
  EXPECT_EQ(prefab->Instantiate()->name(), "Panel");

  // Same name, two files: the type picks; without one the first kind wins.
  EXPECT_EQ(Resources::Load<TextAsset>("Both/item")->text(), "text beside the image");
  // Both files match the name here; with no type given the image is taken before the text.
  EXPECT_TRUE(Resources::Load("Both/item").As<Texture2D>());
  EXPECT_FALSE(Resources::Load<AudioClip>("Both/item"));

  // Loading again gives the same object while it lives.
  EXPECT_EQ(Resources::Load<Texture2D>("Images/star").raw(), texture.raw());
  // Destroying the texture ends its reuse: the next load of the same path has to build a new
  // object, not hand out the dead one.
  Object::DestroyImmediate(texture.raw());
  auto reloaded = Resources::Load<Texture2D>("Images/star");
  ASSERT_TRUE(reloaded);
  EXPECT_NE(reloaded.raw(), texture.raw());
}

TEST_F(ResourcesTest, MissingBrokenAndUnsafePathsGiveNothing) {
  tolva::test::LogCapture log;
  EXPECT_FALSE(Resources::Load("Images/none"));
  EXPECT_FALSE(Resources::Load("Images/star.png"));  // the extension is not part of the path
  EXPECT_FALSE(Resources::Load("Images"));          // a folder
  // A path that simply finds no asset is a quiet miss; errors are kept for broken files and
  // refused paths.
  EXPECT_EQ(log.Count(LogType::Error), 0u);

  EXPECT_FALSE(Resources::Load("Broken/bad"));
  ASSERT_EQ(log.Count(LogType::Error), 1u);
  EXPECT_TRUE(log.Contains("Broken/bad.png"));

  // The name "link" is well formed and lies inside the root, so it can be refused only by looking
  // at where the link leads.
  std::filesystem::create_symlink(dir.Path("secret.txt"), dir.Path("Resources/link.txt"));
  const char* unsafe[] = {"../secret", "/etc/passwd", "Images/../../secret", "./Images/star", "Images//star",
                          "Images\\star", "C:/Images/star", "", "link"};
  for (const char* path : unsafe) {
    SCOPED_TRACE(path);
    // Cleared for each path, so the count below belongs to this path alone.
    log.Clear();
    EXPECT_FALSE(Resources::Load(path, TypeOf<TextAsset>()));
    EXPECT_EQ(log.Count(LogType::Error), 1u);
  }
  // The 13 characters include a zero byte after "star". Code that cut the string there would find
  // the existing Images/star.
  EXPECT_FALSE(Resources::Load(std::string("Images/star\0x", 13)));
}

TEST_F(ResourcesTest, RootIsTheHostsFolderElseTheDataFolder) {
  tolva::test::TempDir other("tolva-resources-root");
  other.Write("notes.txt", "from the host's folder");
  Resources::SetRoot(other.path());
  EXPECT_EQ(Resources::Load<TextAsset>("notes")->text(), "from the host's folder");
  // The host's folder replaces the data folder's Resources; it is not searched in addition to it.
  EXPECT_FALSE(Resources::Load("Config/notes"));
  Resources::SetRoot("");
  EXPECT_TRUE(Resources::Load("Config/notes"));
  Application::SetDataPath("");
  EXPECT_EQ(Resources::root(), "");
  EXPECT_FALSE(Resources::Load("Config/notes"));
}

TEST_F(ResourcesTest, LoadAsyncFinishesNextFrameOrWhenItsAssetIsRead) {
  auto request = Resources::LoadAsync("Config/notes", TypeOf<TextAsset>());
  EXPECT_FALSE(request->isDone());
  // MoveNext returns true while the load is pending and false once it is done, which is what a
  // waiting routine polls.
  EXPECT_TRUE(request->MoveNext());
  world.Step();
  EXPECT_TRUE(request->isDone());
  EXPECT_FALSE(request->MoveNext());
  EXPECT_EQ(request->asset().As<TextAsset>()->text(), "hello");

  auto early = Resources::LoadAsync("Images/star");
  EXPECT_TRUE(early->asset().As<Texture2D>());  // read at once: finished now
  EXPECT_TRUE(early->isDone());
  // A missing asset still completes the request, only with an empty asset, so waiting code is not
  // held up forever.
  auto missing = Resources::LoadAsync("Images/none");
  world.Step();
  EXPECT_TRUE(missing->isDone());
  EXPECT_FALSE(missing->asset());

  // A routine waits for it like any operation.
  Ref<GameObject> go = GameObject::Create("Loader");
  auto* runner = go->AddComponent<Runner>();
  bool loaded = false;
  // The flag is passed as a parameter, not captured: the lambda is a temporary that is gone when
  // the coroutine resumes, while parameters live in the coroutine's frame.
  runner->StartCoroutine([](bool& done) -> Routine {
    auto r = Resources::LoadAsync("Config/notes");
    co_await r;
    done = r->asset() && r->isDone();
  }(loaded));
  EXPECT_FALSE(loaded);
  world.StepFrames(2);
  EXPECT_TRUE(loaded);
}

}  // namespace
}  // namespace engine
