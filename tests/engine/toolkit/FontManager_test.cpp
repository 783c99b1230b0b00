/*
 * Tests two ways of getting a font by name. Font::GetFont looks for a file under the resources
 * root and hands out a placeholder when it can't use one, while FontManager maps family names to
 * fonts registered with it. The first is run on a temporary folder with the log captured, the
 * second on fonts made without a path.
 */
#include "engine/toolkit/FontManager.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/resources/Resources.h"
#include "engine/toolkit/Font.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

class FontManagerTest : public ::testing::Test {
 protected:
  World world;
  tolva::test::TempDir dir;
};

TEST_F(FontManagerTest, FontsComeFromTheResourcesOrArePlaceholders) {
  dir.Write("res/simhei.ttf", "font bytes");
  // Lies just above the resources root, so a lookup that followed "../outside" would find a real
  // file and return no placeholder.
  dir.Write("outside.ttf", "font bytes");
  Resources::SetRoot(dir.Path("res"));
  tolva::test::LogCapture log;

  Ref<Font> found = Font::GetFont("simhei");
  ASSERT_TRUE(found);
  EXPECT_FALSE(found->isPlaceholder());
  EXPECT_EQ(found->path(), dir.Path("res/simhei.ttf"));
  EXPECT_EQ(Font::GetFont("simhei"), found);  // one object per name
  EXPECT_EQ(log.Count(LogType::Warning), 0u);

  // Missing, or a name that would leave the folder: a placeholder and a warning, never an error.
  for (const char* name : {"SOURCEHANSERIFCN-BOLD", "../outside", "/etc/passwd", "a\\b"}) {
    SCOPED_TRACE(name);
    log.Clear();
    Ref<Font> f = Font::GetFont(name);
    ASSERT_TRUE(f);
    EXPECT_TRUE(f->isPlaceholder());
    EXPECT_EQ(f->name(), name);
    EXPECT_EQ(log.Count(LogType::Warning), 1u);
    EXPECT_TRUE(log.Errors().empty());
  }
}

TEST_F(FontManagerTest, FamiliesMapToTheirLatestFont) {
  Ref<Font> a = MakeRef<Font>("simhei", "");
  Ref<Font> b = MakeRef<Font>("other", "");
  EXPECT_TRUE(FontManager::RegisterFont(a.raw(), "SimHei"));
  EXPECT_EQ(FontManager::GetFont("SimHei"), a.raw());
  EXPECT_TRUE(FontManager::RegisterFont(b.raw(), "SimHei"));
  EXPECT_EQ(FontManager::GetFont("SimHei"), b.raw());
  EXPECT_TRUE(FontManager::RegisterFont(a.raw()));  // under its own name
  EXPECT_EQ(FontManager::GetFont("simhei"), a.raw());
  EXPECT_EQ(FontManager::GetFont("Nothing"), nullptr);

  FontManager::UnregisterFont(b.raw());
  // The family went from a to b, and removing b leaves it empty: the earlier font does not come
  // back.
  EXPECT_EQ(FontManager::GetFont("SimHei"), nullptr);

  tolva::test::LogCapture log;
  EXPECT_FALSE(FontManager::RegisterFont(nullptr, "SimHei"));
  EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
}  // namespace engine
