/*
 * Covers how a font family name becomes real font files, and how rich text is laid out into glyph
 * quads. Families are registered with FontManager and then looked up through ToolkitText::FontFor,
 * once with no font file among the resources and once with one, each time in its own World.
 */
#include "engine/toolkit/ToolkitText.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/resources/Resources.h"
#include "engine/text/TextContext.h"
#include "engine/toolkit/Font.h"
#include "engine/toolkit/FontManager.h"
#include "engine/world/World.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

// Both files must be installed where the tests run: the first is the expected fallback, the second
// lends its bytes to a shipped font.
const std::string kToolkitWqy = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";
const std::string kToolkitDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

class ToolkitTextTest : public ::testing::Test {
 protected:
  World world;
  tolva::test::TempDir dir;
};

TEST_F(ToolkitTextTest, TheLaunchFamiliesGetSystemFontsUnlessTheResourcesHoldTheFont) {
  Resources::SetRoot(dir.Path("res"));
  tolva::test::LogCapture log;
  // As the launch registers them: no font files among the resources.
  FontManager::RegisterFont(Font::GetFont("simhei").raw(), "SimHei");
  FontManager::RegisterFont(Font::GetFont("SOURCEHANSERIFCN-BOLD").raw(), "Source Han Serif CN");
  std::shared_ptr<TextFont> simhei = ToolkitText::FontFor("SimHei");
  ASSERT_TRUE(simhei);
  EXPECT_EQ(simhei->primary()->name(), kToolkitWqy);
  std::shared_ptr<TextFont> serif = ToolkitText::FontFor("Source Han Serif CN");
  ASSERT_TRUE(serif);
  // The font's name asks for bold, so the face found for it has to imitate the weight.
  EXPECT_TRUE(serif->syntheticBold());
  EXPECT_EQ(ToolkitText::FontFor(""), simhei);
  EXPECT_TRUE(log.Errors().empty());

  // A font file shipped among the resources comes first, the system fonts behind it.
  World second;
  Resources::SetRoot(dir.Path("res2"));
  // The file is found by the font's name, simhei; the faces are told apart by path.
  const std::string own = dir.Write("res2/simhei.ttf", tolva::test::ReadFile(kToolkitDejaVuSans));
  FontManager::RegisterFont(Font::GetFont("simhei").raw(), "SimHei");
  std::shared_ptr<TextFont> shipped = ToolkitText::FontFor("SimHei");
  ASSERT_TRUE(shipped);
  ASSERT_GE(shipped->faces().size(), 2u);
  EXPECT_EQ(shipped->primary()->name(), own);
  EXPECT_EQ(shipped->faces()[1]->name(), kToolkitWqy);
}

TEST_F(ToolkitTextTest, TextFieldsLayOutIntoTheWorldsGlyphCache) {
  TextStyle style;
  style.size = 22;
  TextLayoutResult r = ToolkitText::Layout("SimHei", "<b>粗</b>体 <color=red>x</color>", style, {}, true);
  // The quads are two Chinese characters, the space and the x, as tags give none. At four vertices
  // a quad, index 12 is the first vertex of the red x.
  ASSERT_EQ(r.quads.size(), 4u);
  EXPECT_EQ(r.vertices[12].r, 255);
  EXPECT_EQ(r.vertices[12].g, 0);
  EXPECT_GT(TextContext::Current().glyphs.pageCount(), 0);
  // Without rich text the tags are characters like any other.
  EXPECT_EQ(ToolkitText::Layout("SimHei", "<b>x</b>", style, {}, false).quads.size(), 8u);
}

}  // namespace
}  // namespace engine
