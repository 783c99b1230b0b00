// Reading skeleton data and atlases: what the readers keep, and the one
// error line that bad data gives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/skeleton/Atlas.h"
#include "engine/skeleton/Skeleton.h"
#include "engine/skeleton/SkeletonJson.h"
#include "tests/support/LogCapture.h"
#include "tests/support/SkeletonFixture.h"

namespace tolva::test {
namespace {

// One region sits on each of two pages, parted by a blank line. "old" gives its place as xy, size,
// orig and offset; "new" packs the same facts into bounds and offsets. Both must fill the same
// region fields.
TEST(AtlasTest, ReadsBothSpellingsOfRegions) {
  std::string error;
  auto atlas = engine::Atlas::Parse(
      "a.png\nsize: 100, 50\nformat: RGBA8888\n"
      "old\n  rotate: true\n  xy: 10, 5\n  size: 20, 30\n  orig: 24, 32\n  offset: 1, 2\n  index: -1\n"
      "\n"
      "b.png\nsize: 64,64\nfilter: Linear,Linear\n"
      "new\nbounds: 2, 4, 8, 6\noffsets: 1, 1, 10, 8\nrotate: 90\n",
      error);
  ASSERT_TRUE(atlas) << error;
  ASSERT_EQ(atlas->pages().size(), 2u);
  EXPECT_EQ(atlas->pages()[1]->name, "b.png");
  auto old = atlas->FindRegion("old");
  ASSERT_TRUE(old);
  EXPECT_EQ(old->page->name, "a.png");
  EXPECT_TRUE(old->rotate);
  EXPECT_EQ(old->packedWidth(), 30);  // rotated: the page area is height x width
  EXPECT_EQ(old->originalWidth, 24);
  EXPECT_EQ(old->offsetY, 2);
  // Page area (10, 5)-(40, 25) from the top-left of 100x50: v counts from the bottom.
  EXPECT_FLOAT_EQ(old->u, 0.1f);
  // The right edge is (10 + 30) / 100, the top edge v2 is 1 - 5 / 50 and the bottom v is 1 - 25 /
  // 50. Without swapping the sides of a rotated region, u2 would be 0.3 and v would be 1 - 35 / 50
  // = 0.3.
  EXPECT_FLOAT_EQ(old->u2, 0.4f);
  EXPECT_FLOAT_EQ(old->v2, 0.9f);
  EXPECT_FLOAT_EQ(old->v, 0.5f);
  // Turned a quarter clockwise: the image's top-left corner sits at the area's top-right.
  float u, v;
  // MapUV takes a point as fractions of the upright image, counted from its top-left. Going down
  // the image moves left across the page here, so u falls from 0.4 to 0.1 while v stays at 0.9.
  old->MapUV(0, 0, u, v);
  EXPECT_FLOAT_EQ(u, 0.4f);
  EXPECT_FLOAT_EQ(v, 0.9f);
  old->MapUV(0, 1, u, v);  // bottom-left of the image: the area's top-left
  EXPECT_FLOAT_EQ(u, 0.1f);
  EXPECT_FLOAT_EQ(v, 0.9f);
  auto fresh = atlas->FindRegion("new");
  ASSERT_TRUE(fresh);
  EXPECT_EQ(fresh->page->name, "b.png");
  // bounds is x, y, width, height and offsets is x, y, original width, original height, so the 8s
  // are the third number of one and the fourth of the other. The width is kept as listed although
  // the region is rotated; an angle of 90 means the same as "true".
  EXPECT_EQ(fresh->width, 8);
  EXPECT_EQ(fresh->originalHeight, 8);
  EXPECT_TRUE(fresh->rotate);
}

TEST(AtlasTest, BadTextIsOneErrorLine) {
  struct Case {
    const char* text;
    const char* fragment;
  };
  // The first region ends at 20 + 16 = 36 on a page 32 wide. The second would fit if it were
  // upright (20 + 8 = 28), but turned it is 16 high and ends at 36, so the check has to use the
  // packed sides.
  const Case cases[] = {
      {"a.png\nsize: 32, 32\nr\n  xy: 20, 0\n  size: 16, 8\n", "region \"r\" (20, 0, 16x8) lies outside its page \"a.png\" (32x32)"},
      {"a.png\nsize: 32, 32\nr\n  rotate: true\n  xy: 0, 20\n  size: 16, 8\n", "lies outside its page"},
      {"a.png\nsize: 32, 32\nr\n  xy: -1, 0\n  size: 4, 4\n", "lies outside its page"},
      {"a.png\nsize: 32, 32\nr\n  xy: one, 0\n  size: 4, 4\n", "xy of region \"r\" is not a list of numbers"},
      {"a.png\nsize: 32, 32\nr\n  xy: 0, 0\n", "region \"r\" has no size"},
      {"a.png\nsize: 32\n", "page size is not two positive numbers"},
      {"a.png\nsize: 32, 32\nr\n  rotate: sideways\n  xy: 0, 0\n  size: 4, 4\n", "rotate is neither"},
      {"", "no page"},
      {"size: 8, 8\na.png\n", "a property outside any page"},
      // A size after the page's regions would let a region leave the page unchecked.
      {"a.png\nsize: 64, 64\nr\n  xy: 0, 0\n  size: 30, 8\n\nsize: 16, 8\n", "a property outside any page"},
  };
  for (const Case& c : cases) {
    // A new string for each case, so text left by the case before can't satisfy the search below.
    std::string error;
    EXPECT_FALSE(engine::Atlas::Parse(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// The text gives the page no size, so the bound comes from the 16x16 texture that the callback
// returns: 8 + 16 = 24 is past its right edge. Create logs the reason itself, where Parse hands it
// to the caller.
TEST(AtlasTest, ARegionOutsideItsTextureFailsTheAsset) {
  LogCapture log;
  auto small = engine::MakeRef<engine::Texture2D>(16, 16, "p.png");
  auto asset = engine::AtlasAsset::Create("p.png\nr\n  xy: 8, 8\n  size: 16, 4\n",
                                          [&](const std::string&) { return small; }, nullptr, "p.atlas");
  EXPECT_FALSE(asset);
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("region \"r\" (8, 8, 16x4) lies outside its page \"p.png\" (16x16)"),
            std::string::npos)
      << log.Errors()[0];
}

TEST(SkeletonJsonTest, ReadsBonesSlotsSkinsAndAnimations) {
  auto asset = HeroAsset();
  engine::SkeletonData* data = asset->GetSkeletonData();
  ASSERT_TRUE(data);
  ASSERT_EQ(data->bones.size(), 4u);
  EXPECT_EQ(data->bones[3].parent, 2);
  EXPECT_FLOAT_EQ(data->bones[2].rotation, 90);
  EXPECT_EQ(data->FindSlotIndex("gun"), 1);
  EXPECT_EQ(data->FindSlotIndex("none"), -1);
  ASSERT_TRUE(data->defaultSkin);
  ASSERT_TRUE(data->FindSkin("base"));
  // Attachments are found by slot index and name. The name "gun" is the key within the skin, and
  // the region it draws may be called otherwise: the skin "base" puts "gun2" there.
  auto* baseGun = dynamic_cast<engine::RegionAttachment*>(data->FindSkin("base")->GetAttachment(1, "gun"));
  ASSERT_TRUE(baseGun);
  EXPECT_EQ(baseGun->region()->name, "gun2");
  const engine::SkeletonClip* walk = data->FindAnimation("walk");
  ASSERT_TRUE(walk);
  EXPECT_FLOAT_EQ(walk->duration, 1);
  EXPECT_EQ(walk->timelines.size(), 2u);
}

TEST(SkeletonJsonTest, ScaleReachesPositionsSizesAndTranslations) {
  auto asset = HeroAsset();
  // Set before the first GetSkeletonData call, so the data it returns is built at half size.
  asset->scale = 0.5f;
  engine::SkeletonData* data = asset->GetSkeletonData();
  ASSERT_TRUE(data);
  EXPECT_FLOAT_EQ(data->bones[1].y, 10);
  EXPECT_FLOAT_EQ(data->bones[2].rotation, 90);  // angles are not scaled
  auto* gun = static_cast<engine::RegionAttachment*>(data->defaultSkin->GetAttachment(1, "gun"));
  EXPECT_FLOAT_EQ(gun->width, 8);
  // The walk carries the hip 10 along x by its end, which half scale makes 5.
  EXPECT_FLOAT_EQ(data->FindAnimation("walk")->timelines[1].values[2], 5);
}

TEST(SkeletonJsonTest, BadDataIsOneErrorLine) {
  struct Case {
    std::string json;
    const char* fragment;
  };
  // Two valid bones that the cases splice in after the opening brace, so that a failure comes from
  // what follows them.
  const std::string bones = R"("bones": [{"name": "root"}, {"name": "arm", "parent": "root"}])";
  // Some cases hang on numbers. The triangle names vertex 3 where three vertices end at index 2.
  // The weighted mesh has two uv pairs but ten vertex numbers, which marks it as weighted; its
  // first vertex reads as one bone, number 7, where the data has two. Skins come both as a list
  // with "attachments" and as an object keyed by skin name.
  const Case cases[] = {
      {"[1, 2]", "the JSON text is not an object"},
      {"{\"bones\": ", "the text is not JSON"},
      {R"({"bones": [{"name": "root"}, {"name": "arm", "parent": "leg"}]})", "bone \"arm\" names a missing bone \"leg\""},
      {"{" + bones + R"(, "slots": [{"name": "hand", "bone": "wrist"}]})", "slot \"hand\" names a missing bone \"wrist\""},
      {"{" + bones + R"(, "slots": [{"name": "hand", "bone": "arm"}], "skins": [{"name": "default", "attachments": {"foot": {}}}]})",
       "skin \"default\" names an unknown slot \"foot\""},
      {"{" + bones + R"(, "slots": [{"name": "hand", "bone": "arm"}], "skins": {"default": {"hand": {"x": {"width": 4}}}}})",
       "attachment \"x\" has no atlas region \"x\""},
      {"{" + bones + R"(, "animations": {"a": {"bones": {"leg": {"rotate": []}}}}})", "animation \"a\" names a missing bone \"leg\""},
      {"{" + bones + R"(, "animations": {"a": {"slots": {"hand": {}}}}})", "animation \"a\" names an unknown slot \"hand\""},
      {"{" + bones + R"(, "animations": {"a": {"bones": {"arm": {"rotate": [{"time": 1}, {"time": 0.5}]}}}}})",
       "keys are out of time order"},
      {R"({"bones": [{"name": "root", "x": "far"}]})", "bone \"root\": \"x\" is not a number"},
      {R"({"bones": [{"name": "root"}, {"name": "loose"}]})", "bone \"loose\" has no parent"},
      {"{" + bones + R"(, "slots": [{"name": "hand", "bone": "arm", "color": "red"}]})", "colour \"red\" is not rrggbbaa"},
      {"{" + bones + R"(, "slots": [{"name": "hand", "bone": "arm"}], "skins": {"default": {"hand": {"m": {"type": "mesh", "path": "body", "uvs": [0, 0, 1, 0, 1, 1], "vertices": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 3]}}}}})",
       "a triangle names a missing vertex"},
      {"{" + bones + R"(, "slots": [{"name": "hand", "bone": "arm"}], "skins": {"default": {"hand": {"m": {"type": "mesh", "path": "body", "uvs": [0, 0, 1, 0], "vertices": [1, 7, 0, 0, 1, 1, 0, 0, 0, 1], "triangles": []}}}}})",
       "a weighted vertex names a missing bone"},
      // A linked parent that is resolved later is refused too, not copied while still empty.
      {"{" + bones + R"(, "slots": [{"name": "hand", "bone": "arm"}], "skins": {"default": {"hand": {"m": {"type": "mesh", "path": "body", "uvs": [0, 0, 1, 0, 1, 1], "vertices": [0, 0, 1, 0, 1, 1], "triangles": [0, 1, 2]}, "a": {"type": "linkedmesh", "parent": "b", "path": "gun"}, "b": {"type": "linkedmesh", "parent": "m", "path": "gun"}}}}})",
       "parent mesh \"b\" is itself linked"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    auto asset = HeroAsset(c.json);
    EXPECT_FALSE(asset->GetSkeletonData()) << c.json;
    // An assert, since the next line reads the first entry and would run past an empty list.
    ASSERT_EQ(log.Errors().size(), 1u) << c.json;
    const std::string line = log.Errors()[0];
    EXPECT_EQ(line.rfind("Skeleton data hero: ", 0), 0u) << line;
    EXPECT_NE(line.find(c.fragment), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    // Quietly, it stays none without another line.
    EXPECT_FALSE(asset->GetSkeletonData(true));
    EXPECT_EQ(log.Errors().size(), 1u);
  }
}

TEST(SkeletonJsonTest, WeightedAndLinkedMeshesShareTheParentsShape) {
  // A weighted vertex is a bone count followed by bone, x, y and weight for each bone. The 19
  // numbers split into 5 for vertex 0 (root), 9 for vertex 1 (root and a, 0.5 each) and 5 for
  // vertex 2 (a). Each x and y is in the space of the bone it is listed with.
  const std::string json = R"({
    "bones": [{"name": "root"}, {"name": "a", "parent": "root", "x": 10}],
    "slots": [{"name": "s", "bone": "root", "attachment": "m"}],
    "skins": {"default": {"s": {
      "m": {"type": "mesh", "path": "body", "uvs": [0, 0, 1, 0, 1, 1],
            "vertices": [1, 0, 0, 0, 1, 2, 0, 4, 0, 0.5, 1, 4, 0, 0.5, 1, 1, 0, 4, 1],
            "triangles": [0, 1, 2], "hull": 3},
      "l": {"type": "linkedmesh", "parent": "m", "path": "gun"}}}}})";
  auto asset = HeroAsset(json);
  engine::SkeletonData* data = asset->GetSkeletonData();
  ASSERT_TRUE(data);
  auto* mesh = dynamic_cast<engine::MeshAttachment*>(data->defaultSkin->GetAttachment(0, "m"));
  auto* linked = dynamic_cast<engine::MeshAttachment*>(data->defaultSkin->GetAttachment(0, "l"));
  ASSERT_TRUE(mesh && linked);
  EXPECT_EQ(linked->parentMesh().get(), mesh);
  EXPECT_EQ(linked->triangles, mesh->triangles);
  EXPECT_EQ(linked->region()->name, "gun");
  engine::Skeleton skeleton{engine::Ref<engine::SkeletonData>(data)};
  // The bones' world positions have to be computed first, as the vertices are built from them.
  skeleton.UpdateWorldTransform();
  float world[6];
  mesh->ComputeWorldVertices(skeleton.slots()[0], skeleton, world);
  // Vertex 1 is half on root (4, 0) and half on bone a (10 + 4, 0): (9, 0).
  EXPECT_FLOAT_EQ(world[0], 0);
  EXPECT_FLOAT_EQ(world[2], 9);
  EXPECT_FLOAT_EQ(world[4], 10);
  EXPECT_FLOAT_EQ(world[5], 4);
  // The uvs of the linked mesh fall inside its own region.
  const auto& uvs = linked->uvs();
  ASSERT_EQ(uvs.size(), 6u);
  // The parent's corner (0, 0) lands on the left edge of "gun", 24 pixels into a page 64 wide, and
  // its (1, 1) on the right edge at 40. v is 1 because the region touches the top of the page and
  // v counts from the bottom.
  EXPECT_NEAR(uvs[0], 24.0f / 64, 1e-6);
  EXPECT_NEAR(uvs[1], 1.0f, 1e-6);
  EXPECT_NEAR(uvs[4], 40.0f / 64, 1e-6);
}

}  // namespace
}  // namespace tolva::test
