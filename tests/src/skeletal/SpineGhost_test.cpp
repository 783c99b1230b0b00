// The afterimage trail: snapshots per run, the fade per frame, removal, and
// afterimages that stay where the character was.
#include "src/skeletal/SpineGhost.h"

#include <gtest/gtest.h>

#include "engine/render/MeshFilter.h"
#include "engine/render/MeshRenderer.h"
#include "tests/src/skeletal/SkeletalFixture.h"
#include "tests/support/GoldenImage.h"

namespace tolva::test {
namespace {

using engine::Ref;

// Meshes and materials made here are also stored on the fixture in creation order, so a test with
// a single Square reaches its mesh and material at index 0.
class SpineGhostTest : public SkeletalFixture {
 protected:
  // A 10x10 white square mesh on an object at `at`, drawn with `shader`.
  Ref<engine::GameObject> Square(engine::Vector3 at, const char* shader = "Tolva/Sprite") {
    Ref<engine::GameObject> go = engine::GameObject::Create("square");
    go->transform()->set_position(at);
    auto mesh = engine::MakeRef<engine::Mesh>("square");
    // Corners run top-left, top-right, bottom-right, bottom-left from an origin at the
    // bottom-left. A square placed at (10, 10) therefore covers 10 to 20 on both axes, which is
    // why the tests sample pixels such as (15, 15).
    mesh->set_vertices({{0, 10, 0}, {10, 10, 0}, {10, 0, 0}, {0, 0, 0}});
    mesh->set_triangles({0, 1, 2, 0, 2, 3});
    go->AddComponent<engine::MeshFilter>()->set_sharedMesh(mesh.get());
    auto material = engine::MakeRef<engine::Material>(engine::Shader::Find(shader));
    go->AddComponent<engine::MeshRenderer>()->set_sharedMaterial(material.get());
    meshes.push_back(mesh);
    materials.push_back(material);
    return go;
  }
  SpineGhost* Ghost(engine::GameObject& go, float duration, float interval, float fadeout,
                    const char* effShader = "Tolva/Sprite") {
    // The settings are written after AddComponent and before the first world step, which is when
    // the tests expect the first snapshot to exist.
    auto* g = go.AddComponent<SpineGhost>();
    g->effShader = Ref<engine::Shader>(engine::Shader::Find(effShader));
    g->Duration = duration;
    g->Interval = interval;
    g->FadeoutTime = fadeout;
    return g;
  }
  std::vector<Ref<engine::Mesh>> meshes;
  std::vector<Ref<engine::Material>> materials;
};

TEST_F(SpineGhostTest, AlphaFallsByAFrameEachFrameAndTheImageGoesAfterAboutASecond) {
  Ref<engine::GameObject> go = Square({10, 10, 0});
  SpineGhost* ghost = Ghost(*go, 0.1f, 1, 1);  // one snapshot
  world.Step(1.0 / 60);
  ASSERT_EQ(ghost->ghosts().size(), 1u);
  // Holding a reference lets the test read the colour after the afterimage has left the list, and
  // ask later whether the material was destroyed.
  Ref<engine::Material> m = ghost->ghosts()[0]->material;
  // The afterimage must own a separate material. Fading a shared one would fade the character too.
  EXPECT_NE(m.get(), materials[0].get());
  EXPECT_EQ(m->shader(), engine::Shader::Find("Tolva/Sprite"));
  // The step above already took one frame off the alpha, so counting starts at 1 and the first
  // alpha expected is 1 - 1/60.
  int frames = 1;
  float last = 1;
  // The limit of 120 frames ends the loop if the image is never removed; the upper bound below
  // then fails instead of the test hanging.
  while (!ghost->ghosts().empty() && frames < 120) {
    const float alpha = m->GetColor("_Color").a;
    EXPECT_NEAR(last - alpha, 1.0f / 60, 1e-3) << "frame " << frames;
    EXPECT_NEAR(alpha, 1 - frames / 60.0f, 1e-3);
    last = alpha;
    world.Step(1.0 / 60);
    ++frames;
  }
  // A fade of 1 s at 60 steps a second is 60 frames, and one extra frame is allowed for rounding
  // in the repeated subtraction.
  EXPECT_GE(frames, 60);
  EXPECT_LE(frames, 61);
  EXPECT_EQ(m->GetColor("_Color").a, 0);  // drawn once, clear, in its last frame
  // The material outlives the list entry by one step, so its last colour has to be read before
  // this call.
  world.Step(1.0 / 60);
  EXPECT_TRUE(m->IsDestroyed());
}

TEST_F(SpineGhostTest, AMaterialWithoutColourIsDrawnUnfadedThenDisappears) {
  Ref<engine::GameObject> go = Square({10, 10, 0});
  SpineGhost* ghost = Ghost(*go, 0.1f, 1, 0.5f, "Tolva/Unlit");
  world.Step(1.0 / 60);
  ASSERT_EQ(ghost->ghosts().size(), 1u);
  Ref<engine::Material> m = ghost->ghosts()[0]->material;
  EXPECT_FALSE(m->HasProperty("_Color"));
  // That makes 21 frames, or 0.35 s, still inside the 0.5 s fade time, so the image must be
  // present and at full strength.
  world.StepFrames(20);
  EXPECT_EQ(m->GetColor("_Color").a, 1);
  auto screen = Screen();
  EXPECT_EQ(Px(*screen, 15, 15), engine::Color32(255, 255, 255, 255));
  // Now 36 frames, or 0.6 s, have passed, so the time limit alone has removed the image.
  world.StepFrames(15);
  EXPECT_TRUE(ghost->ghosts().empty());
}

TEST_F(SpineGhostTest, AnIntervalLongerThanTheDurationTakesOneSnapshotPerRun) {
  Ref<engine::GameObject> go = Square({10, 10, 0});
  // The 10 s fade keeps every snapshot in the list, so its size counts the snapshots taken. In the
  // 3 s stepped below, a run that failed to stop at 0.5 s would add a second one at 2 s.
  SpineGhost* ghost = Ghost(*go, 0.5f, 2, 10);
  world.StepFrames(180);
  EXPECT_EQ(ghost->ghosts().size(), 1u);
  // The defaults: about 25 snapshots over 5 s, each living 1 s, so about 5 at once.
  SpineGhost* standard = go->AddComponent<SpineGhost>();
  // Two seconds is longer than one image's life, so old images are already being removed as new
  // ones arrive and the count has settled.
  world.StepFrames(120);
  EXPECT_GE(standard->ghosts().size(), 4u);
  EXPECT_LE(standard->ghosts().size(), 6u);
  // The first image is 5 s old by now, half its fade time, so it still counts beside the new one.
  ghost->Play();
  EXPECT_EQ(ghost->ghosts().size(), 2u);  // Play snapshots at once
}

TEST_F(SpineGhostTest, AMovedCharacterLeavesItsAfterimageInPlace) {
  Ref<engine::GameObject> go = Square({10, 10, 0});
  // The shader without colour keeps the afterimage pure white, so the pixels can be compared
  // exactly.
  SpineGhost* ghost = Ghost(*go, 0.1f, 1, 1, "Tolva/Unlit");
  world.Step(1.0 / 60);
  go->transform()->set_position({60, 40, 0});
  // The character's mesh changes too; the afterimage keeps the old one.
  go->GetComponent<engine::MeshFilter>()->sharedMesh()->set_vertices({{0, 5, 0}, {5, 5, 0}, {5, 0, 0}, {0, 0, 0}});
  world.Step(1.0 / 60);
  ASSERT_EQ(ghost->ghosts().size(), 1u);
  EXPECT_FLOAT_EQ(ghost->ghosts()[0]->matrix.GetPosition().x, 10);
  auto screen = Screen();
  EXPECT_EQ(Px(*screen, 12, 12), engine::Color32(255, 255, 255, 255));  // the afterimage
  // This pixel lies within the old 10-unit square but outside the new 5-unit one, so it is white
  // only if the snapshot kept its own vertices.
  EXPECT_EQ(Px(*screen, 18, 18), engine::Color32(255, 255, 255, 255));  // at its old size
  EXPECT_EQ(Px(*screen, 62, 42), engine::Color32(255, 255, 255, 255));  // the character
  EXPECT_EQ(Px(*screen, 30, 30), engine::Color32(51, 51, 51, 255));
}

TEST_F(SpineGhostTest, AnImageWhoseTextureIsDestroyedGoesInsteadOfShowingTheErrorSign) {
  Ref<engine::GameObject> go = Square({10, 10, 0});
  auto texture = SkeletalSolid(4, 4, engine::Color::white(), "old atlas");
  materials[0]->set_mainTexture(texture);
  meshes[0]->set_uv({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
  SpineGhost* ghost = Ghost(*go, 0.1f, 1, 1);
  world.Step(1.0 / 60);
  ASSERT_EQ(ghost->ghosts().size(), 1u);
  go->transform()->set_position({60, 40, 0});
  // The character's material uses the same texture, so it is taken off before the texture is
  // destroyed. What remains to be judged is the afterimage alone.
  go->GetComponent<engine::MeshRenderer>()->set_sharedMaterial(nullptr);
  engine::Object::DestroyImmediate(texture.get());
  world.Step(1.0 / 60);
  EXPECT_TRUE(ghost->ghosts().empty());
  auto screen = Screen();
  // The grey background at the old place shows that nothing was drawn there, not even a
  // replacement for the lost texture.
  EXPECT_EQ(Px(*screen, 15, 15), engine::Color32(51, 51, 51, 255));
}

TEST_F(SpineGhostTest, ARunningSkeletonLeavesAFadingTrailThatMatchesItsGolden) {
  Ref<engine::GameObject> go = Hero({10, 5, 0});
  auto* sa = go->GetComponent<engine::SkeletonAnimation>();
  sa->SetAnimation(0, "walk", true);
  Ghost(*go, 5, 0.1f, 0.4f);
  for (int frame = 0; frame < 24; ++frame) {
    // The character moves 2 units before each step. With a snapshot every 0.1 s, or 6 frames,
    // neighbouring afterimages lie about 12 units apart.
    go->transform()->set_position({10 + frame * 2.0f, 5, 0});
    world.Step(1.0 / 60);
  }
  auto screen = Screen();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(MatchesGolden(*screen, "skeleton_ghost_trail"));
  // The character in full red; where only the oldest afterimage lies, a faint red over the grey.
  const engine::Color32 character = Px(*screen, 66, 20), oldest = Px(*screen, 17, 20);
  EXPECT_EQ(character.r, 255);
  // The background's red is 51, so a value above 60 proves that an image covers the pixel, and one
  // below 200 proves that it has faded.
  EXPECT_GT(oldest.r, 60);
  EXPECT_LT(oldest.r, 200);
}

}  // namespace
}  // namespace tolva::test
