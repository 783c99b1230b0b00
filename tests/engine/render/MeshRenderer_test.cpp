#include "engine/render/MeshRenderer.h"

#include <gtest/gtest.h>

#include "engine/render/Graphics.h"
#include "engine/render/MeshFilter.h"
#include "tests/engine/render/RenderFixture.h"
#include "tests/support/GoldenImage.h"
#include "tests/support/LogCapture.h"

namespace tolva::test {
namespace {

using engine::Color;
using engine::Ref;

class MeshRendererTest : public RenderFixture {
 protected:
  // A quad from (x, y) of `size` units with uvs over the whole texture,
  // its top-left corner first (the software back end blits such quads
  // exactly; see RenderPass::SubmitQuad). Colours from the top-left too.
  static Ref<engine::Mesh> Quad(float x, float y, float size, std::vector<Color> colors = {}) {
    auto mesh = engine::MakeRef<engine::Mesh>("quad");
    mesh->set_vertices({{x, y + size, 0}, {x + size, y + size, 0}, {x + size, y, 0}, {x, y, 0}});
    mesh->set_uv({{0, 1}, {1, 1}, {1, 0}, {0, 0}});
    mesh->set_colors(std::move(colors));
    mesh->set_triangles({0, 1, 2, 0, 2, 3});
    return mesh;
  }
  engine::MeshRenderer* AddMesh(const std::string& name, const Ref<engine::Mesh>& mesh, engine::Material* material) {
    Ref<engine::GameObject> go = engine::GameObject::Create(name);
    go->AddComponent<engine::MeshFilter>()->set_sharedMesh(mesh.get());
    auto* r = go->AddComponent<engine::MeshRenderer>();
    r->set_sharedMaterial(material);
    return r;
  }
};

TEST_F(MeshRendererTest, ColorTintsVertexColoursAndTheMainTexture) {
  // 2x2 texture: white, grey / grey, white.
  auto checker = Solid(2, 2, Color::white(), "checker");
  checker->SetPixel(1, 0, Color::gray());
  checker->SetPixel(0, 1, Color::gray());
  auto tinted = engine::MakeRef<engine::Material>(engine::Shader::Find("Tolva/Sprite"));
  tinted->set_mainTexture(checker);
  ASSERT_TRUE(tinted->HasProperty("_Color"));
  tinted->SetColor("_Color", {1, 0.5f, 0.5f, 1});
  AddMesh("Tinted", Quad(4, 4, 24), tinted.get());

  // Vertex colours without a texture, through a shader that has no "_Color": setting it changes nothing.
  auto unlit = engine::MakeRef<engine::Material>(engine::Shader::Find("Tolva/Unlit"));
  ASSERT_FALSE(unlit->HasProperty("_Color"));
  unlit->SetColor("_Color", {0, 0, 0, 1});
  AddMesh("Coloured", Quad(36, 4, 24, {Color::blue(), Color::blue(), Color::red(), Color::red()}), unlit.get());

  // A triangle drawn for this frame only, on the default material.
  auto tri = engine::MakeRef<engine::Mesh>("tri");
  tri->set_vertices({{0, 0, 0}, {8, 0, 0}, {4, 8, 0}});
  tri->set_colors({Color::green(), Color::green(), Color::green()});
  tri->set_triangles({0, 1, 2});

  world.Step(1.0 / 60);  // the meshes' first frame
  engine::Graphics::DrawMesh(tri.get(), {28, 36, 0}, {}, nullptr, 0);
  auto screen = Frame();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(Near(At(*screen, 6, 6), {255, 128, 128, 255}));   // white texel, tinted
  EXPECT_TRUE(Near(At(*screen, 22, 6), {128, 64, 64, 255}));    // grey texel, tinted
  EXPECT_TRUE(Near(At(*screen, 38, 4), {250, 0, 5, 255}, 8));   // bottom row: red
  EXPECT_TRUE(Near(At(*screen, 38, 27), {5, 0, 250, 255}, 8));  // top row: blue
  EXPECT_TRUE(Near(At(*screen, 32, 38), {0, 255, 0, 255}));     // the queued triangle
  EXPECT_TRUE(MatchesGolden(*screen, "mesh_color"));

  // The queued mesh was for that frame alone.
  screen = Frame();
  EXPECT_TRUE(Near(At(*screen, 32, 38), {51, 51, 51, 255}));
}

TEST_F(MeshRendererTest, ADamagedPngIsOneErrorLineAndDrawsTheErrorSign) {
  LogCapture log;
  auto texture = engine::MakeRef<engine::Texture2D>(0, 0, "broken");
  const std::vector<uint8_t> damaged = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R', 1, 2};
  EXPECT_FALSE(texture->LoadImage(damaged));
  EXPECT_EQ(log.Errors().size(), 1u);

  auto material = engine::MakeRef<engine::Material>(nullptr);
  material->set_mainTexture(texture);
  AddMesh("Broken", Quad(8, 8, 32), material.get());
  // A sprite whose texture went away shows the same sign.
  auto gone = Solid(8, 8, Color::green());
  AddSprite("Gone", SpriteOf(gone, {0, 0, 8, 8}), {52, 36});
  engine::Object::DestroyImmediate(gone.raw());

  log.Clear();
  auto screen = Frame();
  ASSERT_TRUE(screen);
  EXPECT_TRUE(log.Errors().empty());
  // 8x8 sign pixels of 2x2 squares over 32 units: 8-unit squares, magenta at the corner.
  EXPECT_TRUE(Near(At(*screen, 10, 10), {255, 0, 255, 255}));
  EXPECT_TRUE(Near(At(*screen, 18, 10), {0, 0, 0, 255}));
  EXPECT_TRUE(Near(At(*screen, 18, 18), {255, 0, 255, 255}));
  EXPECT_TRUE(Near(At(*screen, 49, 33), {255, 0, 255, 255}));
  EXPECT_TRUE(MatchesGolden(*screen, "error_sign"));
}

TEST_F(MeshRendererTest, ABrokenMeshDrawsNothingAndSaysSoOnce) {
  LogCapture log;
  auto mesh = Quad(8, 8, 16);
  mesh->set_triangles({0, 1, 7});
  AddMesh("Broken", mesh, nullptr);
  Frame();
  auto screen = Frame();
  EXPECT_TRUE(Near(At(*screen, 12, 10), {51, 51, 51, 255}));
  ASSERT_EQ(log.Errors().size(), 1u);
  EXPECT_NE(log.Errors()[0].find("index 7"), std::string::npos);
  mesh->set_triangles({0, 1, 2});  // mended: drawn again
  screen = Frame();
  EXPECT_TRUE(Near(At(*screen, 20, 20), {255, 255, 255, 255}));
}

TEST_F(MeshRendererTest, MaterialReadFromARendererIsItsOwnCopy) {
  auto shared = engine::MakeRef<engine::Material>(nullptr, "Shared");
  auto* a = AddMesh("A", Quad(0, 0, 4), shared.get());
  auto* b = AddMesh("B", Quad(8, 0, 4), shared.get());
  a->material()->set_color(Color::red());
  EXPECT_EQ(b->sharedMaterial(), shared.get());
  EXPECT_EQ(shared->color(), Color::white());
  EXPECT_NE(a->sharedMaterial(), shared.get());
  EXPECT_EQ(a->sharedMaterial()->name(), "Shared (Instance)");
  EXPECT_EQ(a->material(), a->sharedMaterial());  // one copy, not one per read
}

}  // namespace
}  // namespace tolva::test
