/*
 * Follows the canvas from rectangles to pixels: anchors and scaling when the screen changes size,
 * drawing order and group alpha, drawing through a camera, the mesh of a raw image, and rebuilds
 * that destroy other graphics. The fixture supplies the world, the canvas and a renderer whose
 * picture can be captured. A new resolution or a drawing is checked after world.Step(), while
 * rectangles answer to changed anchors and offsets at once.
 */
#include "engine/ui/Canvas.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/render/Camera.h"
#include "engine/ui/Image.h"
#include "engine/ui/BaseMeshEffect.h"
#include "engine/ui/Outline.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/Text.h"
#include "tests/engine/ui/UITestKit.h"
#include "tests/support/VectorAssert.h"

namespace engine {
namespace {

class CanvasTest : public tolva::test::UIWorldTest {};

TEST_F(CanvasTest, RectanglesFollowTheWindowByTheirAnchors) {
  RectTransform* root = canvas->GetComponent<RectTransform>();
  EXPECT_EQ(root->rect().size(), Vector2(kWidth, kHeight));
  // Stretched over the whole canvas with a 10-pixel margin; a 40x20 box kept 5 pixels off the top-right corner.
  GameObject* panel = Child("Panel", {}, {});
  auto* prt = panel->GetComponent<RectTransform>();
  prt->set_anchorMin({0, 0});
  prt->set_anchorMax({1, 1});
  prt->set_offsetMin({10, 10});
  // Offsets are measured from the anchors, so an inset from the top-right is negative.
  prt->set_offsetMax({-10, -10});
  GameObject* corner = Child(panel, "Corner", {}, {40, 20});
  auto* crt = corner->GetComponent<RectTransform>();
  crt->set_anchorMin({1, 1});
  crt->set_anchorMax({1, 1});
  // With pivot and anchors both at the top-right, the anchored position is the gap between the two
  // corners, and the box grows down and to the left from there.
  crt->set_pivot({1, 1});
  crt->set_anchoredPosition({-5, -5});
  EXPECT_EQ(prt->rect().size(), Vector2(kWidth - 20, kHeight - 20));
  // The corner's top-right point is (kWidth - 15, kHeight - 15) on the screen.
  tolva::test::ExpectNear(crt->GetWorldCorners()[2], Vector3(kWidth - 15, kHeight - 15, 0), 1e-3f);

  Screen::SetResolution(640, 360);
  world.Step();
  EXPECT_EQ(root->rect().size(), Vector2(640, 360));
  EXPECT_EQ(prt->rect().size(), Vector2(620, 340));
  EXPECT_EQ(crt->anchoredPosition(), Vector2(-5, -5));
  EXPECT_EQ(crt->rect().size(), Vector2(40, 20));
  // The panel's margin and the corner's own gap add up: 640 - 10 - 5 = 625 and 360 - 10 - 5 = 345.
  // Index 2 is the top-right corner.
  tolva::test::ExpectNear(crt->GetWorldCorners()[2], Vector3(625, 345, 0), 1e-3f);
  EXPECT_EQ(prt->offsetMin(), Vector2(10, 10));
  EXPECT_EQ(prt->offsetMax(), Vector2(-10, -10));
}

TEST_F(CanvasTest, TheScalerSetsTheFactorFromTheReferenceResolution) {
  auto* scaler = canvas->gameObject()->AddComponent<CanvasScaler>();
  scaler->set_uiScaleMode(CanvasScaler::ScaleMode::ScaleWithScreenSize);
  scaler->set_referenceResolution({1334, 750});
  struct Case {
    int w, h;
    CanvasScaler::ScreenMatchMode mode;
    float match;
    float factor;
  };
  // A 1334x1500 screen is 1 times the reference width and 2 times its height. Match 0 would take
  // the width's ratio and 1 takes the height's; 0.5 gives their geometric mean, sqrt(1 * 2), not
  // 1.5. Expand takes the smaller ratio and Shrink the larger.
  const Case cases[] = {
      {2668, 1500, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0, 2},
      {1334, 1500, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 1, 2},
      {1334, 1500, CanvasScaler::ScreenMatchMode::MatchWidthOrHeight, 0.5f, std::sqrt(2.0f)},
      {1334, 1500, CanvasScaler::ScreenMatchMode::Expand, 0, 1},
      {1334, 1500, CanvasScaler::ScreenMatchMode::Shrink, 0, 2},
  };
  for (const Case& c : cases) {
    scaler->set_screenMatchMode(c.mode);
    scaler->set_matchWidthOrHeight(c.match);
    Screen::SetResolution(c.w, c.h);
    world.Step();
    EXPECT_NEAR(canvas->scaleFactor(), c.factor, 1e-4f) << c.w << "x" << c.h;
    // The canvas's own size is the screen divided by the factor, such as 2668 / 2 = 1334.
    EXPECT_NEAR(scaler->rectSize().x, c.w / c.factor, 1e-2f);
    EXPECT_NEAR(scaler->rectSize().y, c.h / c.factor, 1e-2f);
  }
  // World units stay screen pixels: the canvas's corners are the screen's.
  tolva::test::ExpectNear(canvas->GetComponent<RectTransform>()->GetWorldCorners()[2], Vector3(1334, 1500, 0), 1e-2f);
}

TEST_F(CanvasTest, GraphicsDrawInHierarchyOrderWithTheirColoursAndGroupAlpha) {
  // Measured from the centre, this one covers x from -100 to 20 and the front one from -20 to 100,
  // so they share the middle 40 pixels and the later sibling must win there.
  auto* back = Child("Back", {-40, 0}, {120, 80})->AddComponent<Image>();
  back->set_color({1, 0, 0, 1});
  auto* front = Child("Front", {40, 0}, {120, 80})->AddComponent<Image>();
  front->set_color({0, 0, 1, 1});
  GameObject* faded = Child("Faded", {0, -90}, {60, 40});
  // The group's alpha reaches the image on the same object, so nothing of it may show over the
  // black background.
  faded->AddComponent<CanvasGroup>()->set_alpha(0);
  faded->AddComponent<Image>();
  GameObject* label = Child("Label", {0, 80}, {300, 40});
  auto* text = label->AddComponent<Text>();
  text->set_fontSize(24);
  text->set_color({1, 1, 1, 1});
  text->set_alignment(TextAnchor::MiddleCenter);
  text->set_text("UI 你好 <color=#40ff40>green</color>");
  label->AddComponent<Outline>();
  world.Step();
  Ref<Texture2D> shot = render->CaptureScreen();
  ASSERT_TRUE(shot);
  auto at = [&](int x, int y) { return Color32::From(shot->GetPixel(x, y)); };
  const int cx = kWidth / 2, cy = kHeight / 2;
  EXPECT_EQ(at(cx - 80, cy), Color32(255, 0, 0, 255));  // only the back one
  EXPECT_EQ(at(cx, cy), Color32(0, 0, 255, 255));       // the front one covers the overlap
  EXPECT_EQ(at(cx, cy - 90), Color32(0, 0, 0, 255));    // alpha 0: nothing
  // Some white glyph pixels and some green ones on the label's row.
  int white = 0, green = 0;
  // Glyph edges are blended, so pixels are counted against loose limits instead of being compared
  // exactly. The rows lie around the label's centre, 80 above the middle, as GetPixel counts y
  // upwards.
  for (int x = 10; x < kWidth - 10; ++x)
    for (int y = cy + 70; y < cy + 92; ++y) {
      const Color32 p = at(x, y);
      white += p.r > 200 && p.g > 200 && p.b > 200;
      green += p.g > 200 && p.r < 120 && p.b < 120;
    }
  EXPECT_GT(white, 20);
  EXPECT_GT(green, 20);
  EXPECT_EQ(front->depth(), back->depth() + 1);
}

TEST_F(CanvasTest, ACameraCanvasFillsTheCamerasViewAndDrawsThroughIt) {
  Ref<GameObject> camGo = GameObject::Create("Cam");
  camGo->transform()->set_position({3, 4, -10});
  auto* cam = camGo->AddComponent<Camera>();
  cam->set_orthographic(true);
  // This is half the view's height in world units, so the view is 4 units high.
  cam->set_orthographicSize(2);
  canvas->set_renderMode(Canvas::RenderMode::ScreenSpaceCamera);
  canvas->set_worldCamera(cam);
  // Puts the canvas at z = -10 + 5 = -5, in front of the camera.
  canvas->set_planeDistance(5);
  auto* img = Child("Box", {-60, 40}, {40, 40})->AddComponent<Image>();
  img->set_color({0, 1, 0, 1});
  world.Step();
  Ref<Texture2D> shot = render->CaptureScreen();
  ASSERT_TRUE(shot);
  const int cx = kWidth / 2, cy = kHeight / 2;
  EXPECT_EQ(Color32::From(shot->GetPixel(cx - 60, cy + 40)), Color32(0, 255, 0, 255));
  // The box covers x from -80 to -40 off the centre, so the middle must stay free of it.
  EXPECT_NE(Color32::From(shot->GetPixel(cx, cy)), Color32(0, 255, 0, 255));
  // Its rectangle is still the screen's pixels; its world size is the camera's view.
  EXPECT_EQ(canvas->GetComponent<RectTransform>()->rect().size(), Vector2(kWidth, kHeight));
  // The camera's position plus half its view: x is 3 + 2 * kWidth / kHeight, y is 4 + 2 = 6.
  tolva::test::ExpectNear(canvas->GetComponent<RectTransform>()->GetWorldCorners()[2], Vector3(3 + 2.0f * kWidth / kHeight, 6, -5), 1e-3f);
}

TEST_F(CanvasTest, ARawImageMeshSpansItsUvRectOverItsRectangle) {
  auto* raw = Child("Raw", {0, 0}, {40, 20})->AddComponent<RawImage>();
  // Given as x, y, width and height, so u runs from 0.25 to 0.25 + 0.5 = 0.75 and v from 0.5 to
  // 0.5 + 0.25 = 0.75.
  raw->set_uvRect({0.25f, 0.5f, 0.5f, 0.25f});
  raw->set_color({1, 0, 0, 1});
  raw->Rebuild();
  const VertexHelper& mesh = raw->mesh();
  ASSERT_EQ(mesh.currentVertCount(), 4);
  // Two triangles that share the diagonal between vertices 0 and 2.
  EXPECT_EQ(mesh.indices(), (std::vector<int>{0, 1, 2, 2, 3, 0}));
  // Bottom-left, top-left, top-right, bottom-right.
  const Vector3 positions[] = {{-20, -10, 0}, {-20, 10, 0}, {20, 10, 0}, {20, -10, 0}};
  const Vector4 uvs[] = {{0.25f, 0.5f, 0, 0}, {0.25f, 0.75f, 0, 0}, {0.75f, 0.75f, 0, 0}, {0.75f, 0.5f, 0, 0}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(mesh.vertices()[i].position, positions[i]) << i;
    EXPECT_EQ(mesh.vertices()[i].uv0, uvs[i]) << i;
    EXPECT_EQ(mesh.vertices()[i].color, Color32(255, 0, 0, 255)) << i;
  }
}

// A mesh effect that destroys another object at once while its graphic rebuilds.
class CanvasTestDestroyingEffect : public BaseMeshEffect {
 public:
  Ref<GameObject> victim;
  void ModifyMesh(VertexHelper&) override {
    // The Ref tests false once its object is destroyed, so a later rebuild does not destroy it
    // again.
    if (victim) Object::DestroyImmediate(victim);
  }
};

TEST_F(CanvasTest, ForcedUpdatesSkipGraphicsDestroyedByAnEarlierRebuild) {
  GameObject* first = Child("First", {}, {20, 20});
  first->AddComponent<Image>();
  auto* effect = first->AddComponent<CanvasTestDestroyingEffect>();
  // Second comes after First, so its rebuild is still due when First's effect destroys it.
  GameObject* second = Child("Second", {30, 0}, {20, 20});
  // Held so that the rebuild count can still be read through raw() after the component is
  // destroyed.
  const Ref<Image> victim = second->AddComponent<Image>();
  effect->victim = second;
  Canvas::ForceUpdateCanvases();
  EXPECT_FALSE(victim);
  EXPECT_EQ(victim.raw()->rebuildCount(), 0);  // not rebuilt after it was destroyed
  EXPECT_EQ(first->GetComponent<Image>()->rebuildCount(), 1);
}

}  // namespace
}  // namespace engine
