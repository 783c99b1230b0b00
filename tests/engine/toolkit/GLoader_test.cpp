/*
 * Takes a loader through URL changes, answers, failures and disposal, checking which texture it
 * shows and how many uses that texture counts. A subclass records each external request and leaves
 * the answer to the test, which can then send it at any point, even after disposal. The remaining
 * tests load a real PNG through the plain loader and switch the class that the factory creates.
 */
#include "engine/toolkit/GLoader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/Texture2D.h"
#include "engine/resources/Resources.h"
#include "engine/toolkit/ToolkitTexture.h"
#include "engine/toolkit/ToolkitConfig.h"
#include "engine/toolkit/ToolkitObjectFactory.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

// A loader whose external loads are answered by the test.
class ManualLoader : public GLoader {
 public:
  void Succeed(Ref<ToolkitTexture> t) { onExternalLoadSuccess(std::move(t)); }
  void Fail() { onExternalLoadFailed(); }
  std::vector<std::string> asked;
  std::vector<ToolkitTexture*> freed;

 protected:
  // Only notes the URL. The request stays open until the test calls Succeed or Fail.
  void LoadExternal() override { asked.push_back(url()); }
  void FreeExternal(ToolkitTexture* t) override {
    // These pointers are kept for comparing addresses and own nothing. The base call must still
    // run, as this override only adds the record.
    freed.push_back(t);
    GLoader::FreeExternal(t);
  }
};

Ref<ToolkitTexture> Wrapped(const char* name) { return MakeRef<ToolkitTexture>(MakeRef<Texture2D>(2, 2, name)); }

class GLoaderTest : public ::testing::Test {
 protected:
  World world;
};

TEST_F(GLoaderTest, TextureIsHeldWhileShownAndGivenBackOnChangeOrDispose) {
  Ref<ManualLoader> loader = MakeRef<ManualLoader>();
  loader->set_url("Icons/a");
  loader->set_url("Icons/a");  // the same URL: nothing new
  EXPECT_EQ(loader->asked, std::vector<std::string>{"Icons/a"});

  Ref<ToolkitTexture> a = Wrapped("a");
  loader->Succeed(a);
  EXPECT_EQ(loader->texture(), a.raw());
  // The use count is separate from the references: the test holds its own Ref to the texture, yet
  // only the loader's use is counted. That Ref also keeps the object alive to be checked after the
  // loader has let go.
  EXPECT_EQ(a->useCount(), 1);

  loader->set_url("Icons/b");
  EXPECT_EQ(loader->texture(), nullptr);
  EXPECT_EQ(loader->freed, std::vector<ToolkitTexture*>{a.raw()});
  EXPECT_EQ(a->useCount(), 0);
  EXPECT_EQ(a->nativeTexture(), nullptr);  // the last use let go of the image

  Ref<ToolkitTexture> b = Wrapped("b");
  loader->Succeed(b);
  loader->Dispose();
  EXPECT_EQ(b->useCount(), 0);
  // A late answer to a disposed loader is not taken.
  Ref<ToolkitTexture> late = Wrapped("late");
  loader->Succeed(late);
  EXPECT_EQ(late->useCount(), 0);
}

TEST_F(GLoaderTest, TextureUsesNeverGoBelowZero) {
  Ref<ToolkitTexture> t = Wrapped("t");
  t->AddUse();
  t->AddUse();
  EXPECT_EQ(t->ReleaseUse(), 1);
  EXPECT_NE(t->nativeTexture(), nullptr);
  EXPECT_EQ(t->ReleaseUse(), 0);
  // Two uses were added, so the three releases return 1, 0 and 0, the last changing nothing. The
  // width is 0 because the image went with the final use.
  EXPECT_EQ(t->ReleaseUse(), 0);
  EXPECT_EQ(t->useCount(), 0);
  EXPECT_EQ(t->width(), 0);
}

TEST_F(GLoaderTest, FailureShowsTheErrorSignOnlyWhenAsked) {
  ToolkitConfig::SetLoaderErrorSign("ui://Common/ImgMissing");
  Ref<ManualLoader> loader = MakeRef<ManualLoader>();
  loader->set_url("Icons/missing");
  loader->Fail();
  EXPECT_EQ(loader->errorSign(), "");
  loader->showErrorSign = true;
  // The same failure is reported before and after the flag is set, so the flag alone accounts for
  // the sign.
  loader->Fail();
  EXPECT_EQ(loader->errorSign(), "ui://Common/ImgMissing");
  loader->set_url("Icons/other");  // a new URL clears the sign
  EXPECT_EQ(loader->errorSign(), "");
  // Packages carry no items yet: a package URL is an error, never an external load.
  loader->set_url("ui://Common/Icon");
  EXPECT_EQ(loader->errorSign(), "ui://Common/ImgMissing");
  EXPECT_EQ(loader->asked, (std::vector<std::string>{"Icons/missing", "Icons/other"}));
}

TEST_F(GLoaderTest, PlainLoaderReadsBuiltInTextures) {
  tolva::test::TempDir dir;
  Texture2D image(3, 2);
  std::vector<uint8_t> png = image.EncodeToPNG();
  // The URL below is "Icons/star" without the extension, so the lookup has to find the .png by
  // itself.
  dir.Write("Icons/star.png", std::string(png.begin(), png.end()));
  Resources::SetRoot(dir.path());

  Ref<GLoader> loader = ToolkitObjectFactory::NewLoader();
  loader->showErrorSign = true;
  ToolkitConfig::SetLoaderErrorSign("ui://Common/ImgMissing");
  loader->set_url("Icons/star");
  // No waiting is needed here: the plain loader has its texture by the time set_url returns.
  ASSERT_NE(loader->texture(), nullptr);
  EXPECT_EQ(loader->texture()->width(), 3);
  loader->set_url("Icons/none");
  EXPECT_EQ(loader->texture(), nullptr);
  EXPECT_EQ(loader->errorSign(), "ui://Common/ImgMissing");
}

TEST_F(GLoaderTest, FactoryMakesTheChosenLoaderClass) {
  EXPECT_FALSE(ToolkitObjectFactory::hasLoaderExtension());
  // typeid compares the exact class, so a loader derived from GLoader would fail here, where a
  // dynamic_cast would let it through.
  EXPECT_EQ(typeid(*ToolkitObjectFactory::NewLoader().raw()), typeid(GLoader));
  ToolkitObjectFactory::SetLoaderExtension<ManualLoader>();
  EXPECT_NE(dynamic_cast<ManualLoader*>(ToolkitObjectFactory::NewLoader().raw()), nullptr);

  tolva::test::LogCapture log;
  // A creator that returns an empty Ref must not leave the caller without a loader: the factory
  // logs one error and makes a plain GLoader.
  ToolkitObjectFactory::SetLoaderExtension([] { return Ref<GLoader>(); });
  EXPECT_EQ(typeid(*ToolkitObjectFactory::NewLoader().raw()), typeid(GLoader));
  EXPECT_EQ(log.Errors().size(), 1u);
  ToolkitObjectFactory::SetLoaderExtension(nullptr);
  EXPECT_FALSE(ToolkitObjectFactory::hasLoaderExtension());
}

}  // namespace
}  // namespace engine
