// The window an app folder asks for.
#include "host/tools/AppSettings.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TempDir.h"

namespace {

TEST(AppSettings, ReadsTheWindowAndRefusesWhatIsNotOne) {
  std::string error;
  auto s = AppSettings::Parse(R"({"title": "样例 game", "width": 450, "height": 800})", error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->title, "样例 game");
  EXPECT_EQ(s->width, 450);
  EXPECT_EQ(s->height, 800);

  auto partial = AppSettings::Parse(R"({"width": 300})", error);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->height, AppSettings{}.height);

  struct Bad {
    const char* json;
    const char* says;
  };
  for (const Bad& bad : {Bad{"[]", "not a JSON object"}, Bad{"{", "not a JSON object"},
                         Bad{R"({"width": 0})", "width must be"}, Bad{R"({"height": 1e9})", "height must be"},
                         Bad{R"({"width": 2.5})", "width must be"}, Bad{R"({"title": 3})", "title must be"},
                         Bad{R"({"widht": 300})", "unknown key \"widht\""}}) {
    error.clear();
    EXPECT_FALSE(AppSettings::Parse(bad.json, error)) << bad.json;
    EXPECT_NE(error.find(bad.says), std::string::npos) << bad.json << ": " << error;
  }
}

TEST(AppSettings, AnAppWithoutTheFileGetsTheDefaults) {
  tolva::test::TempDir dir;
  std::string error;
  auto s = AppSettings::Load(dir.path(), error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->width, 720);
  EXPECT_EQ(s->height, 1280);

  std::filesystem::create_directories(std::filesystem::path(dir.path()) / "Resources");
  std::ofstream(std::filesystem::path(dir.path()) / "Resources" / "app.json") << "{\"height\": -4}";
  EXPECT_FALSE(AppSettings::Load(dir.path(), error));
}

}  // namespace
