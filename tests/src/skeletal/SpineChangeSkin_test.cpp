// Swapping a skeleton's attachments for sprites and textures, and repacking
// what it wears into one atlas.
#include "src/skeletal/SpineChangeSkin.h"

#include <gtest/gtest.h>

#include <memory>

#include "engine/reflect/ValueTraits.h"
#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "src/skeletal/SLOT.h"
#include "tests/src/skeletal/SkeletalFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LogCapture.h"

namespace tolva::test {
namespace {

using engine::Color;
using engine::Ref;

// Index of the slot "gun" in the test skeleton; the slot "body" has index 0.
constexpr int kGunSlot = 1;

// The tests compare two places where an attachment can sit: the equips skin, which the change
// calls write to, and the skeleton's slot, which is what gets drawn. The two may differ until a
// refresh or a repack.
class SpineChangeSkinTest : public SkeletalFixture {
 protected:
  // Hero() has already initialised the skeleton when the component is added, so the component
  // finds skins and slots to work with.
  void SetUp() override {
    SkeletalFixture::SetUp();
    hero = Hero({40, 5, 0});
    skin = hero->AddComponent<SpineChangeSkin>();
    sa = hero->GetComponent<engine::SkeletonAnimation>();
  }
  // Looks in the equips skin, so it sees a change at once, before any refresh.
  engine::Attachment* Equipped(const char* name = "gun", int slot = kGunSlot) {
    return skin->equipsSkin()->GetAttachment(slot, name);
  }
  // Looks at the slot itself, which keeps its old attachment until the skeleton is refreshed.
  engine::Attachment* Shown(int slot = kGunSlot) { return sa->skeleton()->slots()[slot].attachment(); }
  // Wraps the record as a shared_ptr inside an engine::Value, the form in which
  // ChangeSkinTexture2DAll recognises a list element.
  static engine::Value Record(const char* slot, const char* name, const Ref<engine::Texture2D>& t, float ox = 0,
                              float oy = 0) {
    auto r = std::make_shared<SLOT>();
    r->slot = slot;
    r->attachmentName = name;
    r->texture2d = t;
    r->offsetX = ox;
    r->offsetY = oy;
    return engine::ValueTraits<std::shared_ptr<SLOT>>::To(r);
  }

  Ref<engine::GameObject> hero;
  SpineChangeSkin* skin = nullptr;
  engine::SkeletonAnimation* sa = nullptr;
};

TEST_F(SpineChangeSkinTest, StartsWearingACopyOfTheTemplate) {
  EXPECT_EQ(sa->skeleton()->skin(), skin->equipsSkin());
  EXPECT_EQ(skin->equipsSkin()->name(), "Equips");
  // One entry for the body and one for the gun. Later tests rely on this 2 to show that a failed
  // change adds nothing.
  EXPECT_EQ(skin->equipsSkin()->size(), 2u);
  EXPECT_EQ(Shown(), Equipped());
}

TEST_F(SpineChangeSkinTest, ATextureReplacesTheAttachmentAtTheTemplatesDensity) {
  auto yellow = SkeletalSolid(32, 8, {1, 1, 0, 1}, "yellow");
  engine::Attachment* before = Shown();
  skin->ChangeShinTexture2D("gun", "gun", yellow.get(), 0, 0);
  // The cast doubles as a check that the replacement is still a region attachment; a null result
  // stops the test before its fields are read.
  auto* clone = dynamic_cast<engine::RegionAttachment*>(Equipped());
  ASSERT_TRUE(clone);
  EXPECT_EQ(clone->region()->page->texture.get(), yellow.get());
  EXPECT_FLOAT_EQ(clone->width, 32);  // the template drew 16 pixels as 16 units
  EXPECT_FLOAT_EQ(clone->height, 8);
  EXPECT_EQ(Shown(), before);  // seen after a refresh
  skin->RefreshSkeletonAttachments();
  EXPECT_EQ(Shown(), clone);
  // Two textures now: two sub-meshes, two materials, the second on the new image.
  world.Step(1.0 / 60);
  auto* renderer = hero->GetComponent<engine::MeshRenderer>();
  EXPECT_EQ(hero->GetComponent<engine::MeshFilter>()->sharedMesh()->subMeshCount(), 2);
  ASSERT_EQ(renderer->sharedMaterials().size(), 2u);
  EXPECT_EQ(renderer->sharedMaterials()[1]->mainTexture().get(), yellow.get());
}

TEST_F(SpineChangeSkinTest, ASpriteMapsItsRectangleOntoTheClone) {
  auto sheet = SkeletalSolid(64, 32, {0, 1, 1, 1}, "sheet");
  std::string error;
  auto sprite = engine::Sprite::Create(sheet, engine::Rect(16, 8, 32, 16), {0.5f, 0.5f}, 100, "part", error);
  ASSERT_TRUE(sprite) << error;
  skin->ChangeShin("body", "body", sprite.get(), 0, 0, 32, 16);
  auto* clone = dynamic_cast<engine::RegionAttachment*>(Equipped("body", 0));
  ASSERT_TRUE(clone);
  // Bottom-left and top-right corners of the image: (16, 8) and (48, 24) of 64x32.
  EXPECT_FLOAT_EQ(clone->uvs()[0], 0.25f);
  // The corners are stored as u, v pairs, with v counted from the bottom: 16/64 and 8/32 give 0.25
  // here, 48/64 and 24/32 give 0.75 for the opposite corner at indices 4 and 5.
  EXPECT_FLOAT_EQ(clone->uvs()[1], 0.25f);
  EXPECT_FLOAT_EQ(clone->uvs()[4], 0.75f);
  EXPECT_FLOAT_EQ(clone->uvs()[5], 0.75f);
}

TEST_F(SpineChangeSkinTest, AnOffsetOf10000MovesTheImageByOneSkeletonUnit) {
  auto yellow = SkeletalSolid(16, 8, {1, 1, 0, 1}, "yellow");
  skin->ChangeShinTexture2D("gun", "gun", yellow.get(), 0, 0);
  float at0[8];
  // The corners without an offset are the baseline, so they are taken before the second change
  // replaces the attachment.
  static_cast<engine::RegionAttachment*>(Equipped())->ComputeWorldVertices(sa->skeleton()->slots()[kGunSlot].bone(), at0);
  skin->ChangeShinTexture2D("gun", "gun", yellow.get(), 10000, -20000);
  auto* moved = static_cast<engine::RegionAttachment*>(Equipped());
  // Offsets are divided by 10000: 10000 becomes 1 and -20000 becomes -2, with the sign kept.
  EXPECT_FLOAT_EQ(moved->x, 1);
  EXPECT_FLOAT_EQ(moved->y, -2);
  float at1[8];
  const engine::Bone& hand = sa->skeleton()->slots()[kGunSlot].bone();
  moved->ComputeWorldVertices(hand, at1);
  for (int i = 0; i < 4; ++i) {
    // The offset lies in the bone's own space, so on screen it passes through the bone's 2x2
    // matrix. With an unrotated, unscaled hand (a = d = 1, b = c = 0) the corners would move by
    // exactly (1, -2); a turned hand turns the shift with it. The bone's position cancels out in
    // the difference.
    EXPECT_NEAR(at1[i * 2] - at0[i * 2], hand.a * 1 + hand.b * -2, 1e-4);
    EXPECT_NEAR(at1[i * 2 + 1] - at0[i * 2 + 1], hand.c * 1 + hand.d * -2, 1e-4);
  }
}

TEST_F(SpineChangeSkinTest, NoTextureChangesNothingAndLogsNothing) {
  LogCapture log;
  engine::Attachment* before = Equipped();
  skin->ChangeShinTexture2D("gun", "gun", nullptr, 0, 0);
  skin->ChangeSkinTexture2DAll(engine::Value());
  // The same pointer, so not even an identical clone was put in its place.
  EXPECT_EQ(Equipped(), before);
  EXPECT_TRUE(log.Messages().empty());
}

TEST_F(SpineChangeSkinTest, UnknownSlotsAndMissingTemplatesAreOneErrorLineEach) {
  auto yellow = SkeletalSolid(16, 8, {1, 1, 0, 1}, "yellow");
  LogCapture log;
  skin->ChangeShinTexture2D("wing", "gun", yellow.get(), 0, 0);
  skin->ChangeShinTexture2D("gun", "sword", yellow.get(), 0, 0);
  // Asks for the attachment directly, since the change calls take no skin name; the result is null
  // as well as logged.
  EXPECT_FALSE(skin->GenerateAttachment(kGunSlot, "girl", "gun", nullptr));
  // An unknown slot logs just its name, while a failed template lookup logs skin, slot index and
  // attachment name. Comparing whole lists also fixes the order and rules out further errors.
  const std::vector<std::string> expected = {"wing", "skin boy slotIndex 1 attachmentName sword ==》attachment=null",
                                             "skin girl slotIndex 1 attachmentName gun ==》attachment=null"};
  EXPECT_EQ(log.Errors(), expected);
  EXPECT_EQ(skin->equipsSkin()->size(), 2u);
}

TEST_F(SpineChangeSkinTest, AListAppliesItsRecordsInOrderAndSkipsTheRest) {
  auto red = SkeletalSolid(16, 8, Color::red(), "red");
  auto blue = SkeletalSolid(16, 8, Color::blue(), "blue");
  auto white = SkeletalSolid(20, 30, Color::white(), "white");
  // The bare texture, the number and the string are not records and have to be passed over without
  // ending the run: the valid records behind them still take effect.
  engine::Value::ListType items = {Record("gun", "gun", red), engine::Value(red), engine::Value(7),
                                   engine::Value("gun"), Record("body", "body", white),
                                   Record("gun", "gun", blue, 0, 30000)};
  skin->ChangeSkinTexture2DAll(engine::Value(std::move(items)));
  auto* gun = static_cast<engine::RegionAttachment*>(Equipped());
  EXPECT_EQ(gun->region()->page->texture.get(), blue.get());  // the later record stays
  // 30000 / 10000 = 3, the offset of the last record, so both its image and its position won.
  EXPECT_FLOAT_EQ(gun->y, 3);
  EXPECT_EQ(Equipped("body", 0)->region()->page->texture.get(), white.get());
}

TEST_F(SpineChangeSkinTest, RepackingTwiceLeavesOnlyTheSecondAtlasAndMaterial) {
  auto yellow = SkeletalSolid(16, 8, {1, 1, 0, 1}, "yellow");
  skin->ChangeShinTexture2D("gun", "gun", yellow.get(), 0, 0);
  skin->OptimizeSkin();
  // These references keep both objects in memory past the second repack, so that IsDestroyed can
  // still be asked of them below.
  Ref<engine::Material> first(skin->runtimeMaterial());
  Ref<engine::Texture2D> firstAtlas(skin->runtimeAtlas());
  ASSERT_TRUE(first && firstAtlas);
  EXPECT_EQ(sa->skeleton()->skin()->name(), "Repacked skin");
  // The collecting skin is only a work area for the repack and is left empty, so the next repack
  // does not start with old entries.
  EXPECT_EQ(skin->collectedSkin()->size(), 0u);
  EXPECT_EQ(firstAtlas->format(), engine::TextureFormat::RGBA32);
  world.Step(1.0 / 60);
  // Everything on one atlas: one sub-mesh, one material.
  EXPECT_EQ(hero->GetComponent<engine::MeshFilter>()->sharedMesh()->subMeshCount(), 1);
  EXPECT_EQ(hero->GetComponent<engine::MeshRenderer>()->sharedMaterial(), first.get());
  // The swapped image is in the atlas.
  auto* gun = Shown();
  ASSERT_TRUE(gun && gun->region());
  const auto& r = *gun->region();
  EXPECT_EQ(r.page->texture.get(), firstAtlas.get());
  // Region rows count from the top of the atlas and GetPixel rows from the bottom, hence the flip.
  // With a height of 64 and r.y = 2, the row is 64 - 1 - 2 - 1 = 60. The extra 1 in both
  // directions steps off the region's edge into the image.
  EXPECT_EQ(Px(*firstAtlas, r.x + 1, firstAtlas->height() - 1 - r.y - 1), engine::Color32(255, 255, 0, 255));

  // Repacks what is already repacked. The new pair has to take over in the renderer and the old
  // pair has to go, or each repack would leave an atlas and a material behind.
  skin->OptimizeSkin();
  world.Step(1.0 / 60);
  // Checked after a frame, so a destruction put off until the frame's end has happened too.
  EXPECT_TRUE(first->IsDestroyed());
  EXPECT_TRUE(firstAtlas->IsDestroyed());
  ASSERT_TRUE(skin->runtimeMaterial() && skin->runtimeAtlas());
  EXPECT_FALSE(skin->runtimeMaterial()->IsDestroyed());
  EXPECT_FALSE(skin->runtimeAtlas()->IsDestroyed());
  EXPECT_EQ(hero->GetComponent<engine::MeshRenderer>()->sharedMaterial(), skin->runtimeMaterial());
}

TEST_F(SpineChangeSkinTest, AFailedRepackKeepsTheSkinAndThePairItDrawsWith) {
  skin->OptimizeSkin();
  Ref<engine::Material> first(skin->runtimeMaterial());
  // The skin from the successful repack, which the failing one has to leave on the skeleton.
  engine::Skin* worn = sa->skeleton()->skin();
  // An image 1500 pixels wide makes the next repack fail.
  auto huge = SkeletalSolid(1500, 8, {1, 1, 0, 1}, "huge");
  skin->ChangeShinTexture2D("gun", "gun", huge.get(), 0, 0);
  // Starts after the first repack and the swap, so the single error counted below belongs to the
  // failing repack.
  LogCapture log;
  skin->OptimizeSkin();
  ASSERT_EQ(log.Errors().size(), 1u);
  // rfind from position 0 tests for a prefix; the rest of the message may vary.
  EXPECT_EQ(log.Errors()[0].rfind("OptimizeSkin 异常：", 0), 0u) << log.Errors()[0];
  world.Step(1.0 / 60);
  EXPECT_EQ(sa->skeleton()->skin(), worn);
  // The old material is neither replaced nor destroyed on failure; the skeleton is still drawn
  // with it.
  EXPECT_EQ(skin->runtimeMaterial(), first.get());
  EXPECT_FALSE(first->IsDestroyed());
}

TEST_F(SpineChangeSkinTest, ResettingDropsChangesAndNoneLeavesAnEmptyEquipsSkin) {
  auto yellow = SkeletalSolid(16, 8, {1, 1, 0, 1}, "yellow");
  skin->ChangeShinTexture2D("gun", "gun", yellow.get(), 0, 0);
  skin->ReSetSkin();
  // The very attachment of the template skin, not a clone: a reset shares the template's
  // attachments again.
  EXPECT_EQ(Equipped(), sa->skeleton()->data().FindSkin("boy")->GetAttachment(kGunSlot, "gun"));
  // Null stands for no template. The equips skin is still created, named and worn, only empty, so
  // later calls find a skin to write to.
  skin->ReAppSetSkin(nullptr);
  EXPECT_EQ(skin->equipsSkin()->name(), "Equips");
  EXPECT_EQ(skin->equipsSkin()->size(), 0u);
  EXPECT_EQ(sa->skeleton()->skin(), skin->equipsSkin());
}

TEST_F(SpineChangeSkinTest, TheSkeletonBeforeAndAfterAWeaponSwapMatchesItsGoldens) {
  world.Step(1.0 / 60);
  auto before = Screen();
  ASSERT_TRUE(before);
  EXPECT_TRUE(MatchesGolden(*before, "skeleton_weapon_before"));
  // A longer yellow gun with a dark band, moved a unit along the hand.
  auto gun = SkeletalSolid(28, 6, {1, 0.85f, 0, 1}, "gun-freeze");
  // The band covers row 2 of 6, off the middle, so an image drawn upside down would show in the
  // golden picture.
  for (int x = 0; x < 28; ++x) gun->SetPixel(x, 2, {0.3f, 0.2f, 0, 1});
  // 140000 / 10000 moves the gun 14 units along the hand's x axis.
  skin->ChangeShinTexture2D("gun", "gun", gun.get(), 140000, 0);
  // No refresh is called: the repack itself puts the new attachments on the skeleton, so the
  // second picture covers the atlas as well as the swap.
  skin->OptimizeSkin();
  world.Step(1.0 / 60);
  auto after = Screen();
  ASSERT_TRUE(after);
  EXPECT_TRUE(MatchesGolden(*after, "skeleton_weapon_after"));
  // Before: the green gun above the hand at (50, 55); after: yellow, longer.
  EXPECT_EQ(Px(*before, 50, 60).g, 255);
  // One unit is one pixel here. The background has only 51 in red, so 255 at these two points
  // means the yellow gun covers them.
  EXPECT_EQ(Px(*after, 48, 60).r, 255);
  EXPECT_EQ(Px(*after, 48, 75).r, 255);
  // Beyond the end of the old gun the camera's background shows: 0.2 * 255 = 51.
  EXPECT_EQ(Px(*before, 50, 75), engine::Color32(51, 51, 51, 255));
}

}  // namespace
}  // namespace tolva::test
