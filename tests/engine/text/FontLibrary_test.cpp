#include "engine/text/FontLibrary.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/text/FontFace.h"
#include "tests/engine/text/TextTestFonts.h"
#include "tests/support/FileBytes.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace engine {
namespace {

using tolva::test::kDejaVuSans;
using tolva::test::kDejaVuSerifBold;
using tolva::test::kWqyMicroHei;
using tolva::test::LogCapture;
using tolva::test::ReadFile;
using tolva::test::TempDir;

class FontLibraryTest : public tolva::test::InstalledFontsTest {};

TEST_F(FontLibraryTest, LaunchAndToolkitFamiliesMapToTheInstalledFonts) {
  // The same file serves SimHei as it is and Source Han Serif with synthetic bold, so the flag
  // belongs to the font and not to the face.
  struct Case {
    const char* family;
    std::string primary;
    bool syntheticBold;
    std::string fallback;
  } cases[] = {
      {"SimHei", kWqyMicroHei, false, kDejaVuSans},
      {"simhei", kWqyMicroHei, false, kDejaVuSans},  // the toolkit font's own name
      {"Source Han Serif CN", kWqyMicroHei, true, kDejaVuSerifBold},
      {"SOURCEHANSERIFCN-BOLD", kWqyMicroHei, true, kDejaVuSerifBold},
      {"DejaVu Sans", kDejaVuSans, false, kWqyMicroHei},
  };
  LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.family);
    std::shared_ptr<TextFont> font = library.Get(c.family);
    ASSERT_TRUE(font);
    ASSERT_EQ(font->faces().size(), 2u);
    EXPECT_EQ(font->faces()[0]->name(), c.primary);
    EXPECT_EQ(font->faces()[1]->name(), c.fallback);
    EXPECT_EQ(font->syntheticBold(), c.syntheticBold);
    EXPECT_EQ(library.Get(c.family), font);  // kept, not opened again
  }
  // Fonts share the faces of one file.
  EXPECT_EQ(library.Get("SimHei")->faces()[0], library.Get("DejaVu Sans")->faces()[1]);
  EXPECT_EQ(library.Get("SimHei"), library.Get("sim hei"));  // case, spaces and '-' don't matter
  EXPECT_TRUE(log.Messages().empty());
}

// The default font itself comes back, the same object, and the second request adds no second
// warning.
TEST_F(FontLibraryTest, AnUnknownFamilyGetsTheDefaultWithOneWarning) {
  LogCapture log;
  EXPECT_EQ(library.Get("Comic Sans"), simhei);
  EXPECT_EQ(library.Get("Comic Sans"), simhei);
  ASSERT_EQ(log.Count(LogType::Warning), 1u);
  EXPECT_EQ(log.Texts(LogType::Warning)[0], "Font family 'Comic Sans' is not known; 'SimHei' stands in");
}

TEST_F(FontLibraryTest, NoFontFileIsOneClearErrorLine) {
  TempDir empty;
  // This replaces the folders searched so far: with one empty folder, even the installed fonts are
  // no longer found.
  library.SetSearchFolders({empty.path()});
  LogCapture log;
  EXPECT_FALSE(library.Get("SimHei"));
  EXPECT_FALSE(library.Get("SimHei"));  // not looked for again, not reported again
  ASSERT_EQ(log.Errors().size(), 1u);
  const std::string line = log.Errors()[0];
  EXPECT_NE(line.find("No font file for the family 'SimHei'"), std::string::npos) << line;
  EXPECT_NE(line.find("wqy-microhei.ttc"), std::string::npos) << line;
  EXPECT_NE(line.find(empty.path()), std::string::npos) << line;
  EXPECT_NE(line.find("TOLVA_FONT_DIR"), std::string::npos) << line;
}

TEST_F(FontLibraryTest, OverridesComeFirst) {
  // A setting in code...
  library.SetFamilyFile("SimHei", kDejaVuSerifBold);
  std::shared_ptr<TextFont> font = library.Get("SimHei");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->primary()->name(), kDejaVuSerifBold);
  // ...a family of one's own...
  library.SetFamilyFile("Game Title", kDejaVuSans);
  ASSERT_TRUE(library.Get("Game Title"));
  EXPECT_EQ(library.Get("Game Title")->primary()->name(), kDejaVuSans);
  EXPECT_EQ(library.Get("Game Title")->faces()[1]->name(), kDejaVuSans);  // the default family's fallback

  // ...and a folder in the environment, searched before the standard ones.
  TempDir dir;
  const std::string own = dir.Write("fonts/simhei.ttf", ReadFile(kDejaVuSans));
  ::setenv(FontLibrary::kFolderVariable, (dir.Path("nowhere") + ":" + dir.Path("fonts")).c_str(), 1);
  // The variable is unset before the first Get, so the constructor must be what reads it. It holds
  // folders parted by colons, and the one that doesn't exist is passed over.
  FontLibrary fromEnvironment;
  ::unsetenv(FontLibrary::kFolderVariable);
  ASSERT_TRUE(fromEnvironment.Get("SimHei"));
  EXPECT_EQ(fromEnvironment.Get("SimHei")->primary()->name(), own);
}

TEST_F(FontLibraryTest, ADamagedFontFileIsOneErrorLineNeverACrash) {
  const std::string good = ReadFile(kDejaVuSans);
  ASSERT_GT(good.size(), 10000u);
  // These 12 bytes are the whole header of the font, with the table count in bytes 4 and 5. The
  // signature before them stays valid, so it can't give the damage away.
  std::string noTables = good.substr(0, 12);
  noTables[4] = noTables[5] = 0;  // a header that lists no tables
  struct Case {
    const char* what;
    // A string and not a char pointer, as the bytes can hold zeros: the collection header passes
    // its length 12, without which it would end after "ttcf".
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"text", "this is not a font file at all"},
      {"truncated", good.substr(0, 2000)},
      {"no tables", noTables},
      {"a collection header only", std::string("ttcf\0\1\0\0\0\0\0\2", 12)},
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // c is a reference into the array, so the subtraction gives its index and each case gets a
    // file name of its own.
    const std::string path = dir.Write(std::string("damaged-") + std::to_string(&c - cases) + ".ttf", c.bytes);
    LogCapture log;
    EXPECT_FALSE(FontFace::LoadFile(path));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find(path), std::string::npos) << log.Errors()[0];
  }
  LogCapture log;
  EXPECT_FALSE(FontFace::LoadFile(dir.Path("missing.ttf")));
  EXPECT_FALSE(FontFace::LoadFile(kWqyMicroHei, 7));  // the collection has two faces
  EXPECT_EQ(log.Errors().size(), 2u);

  // A damaged file where the family's first choice would be: reported once, and the next file serves.
  TempDir first;
  first.Write("simhei.ttf", "garbage");
  library.SetSearchFolders({first.path(), "/usr/share/fonts"});
  // The two errors above would otherwise be counted with the one expected below.
  log.Clear();
  std::shared_ptr<TextFont> font = library.Get("SimHei");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->primary()->name(), kWqyMicroHei);
  EXPECT_EQ(log.Errors().size(), 1u);
}

}  // namespace
}  // namespace engine
