#include "engine/ui/GraphicRaycaster.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/render/Camera.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransformUtility.h"
#include "tests/engine/ui/UITestKit.h"

namespace engine {
namespace {

// Refuses every point left of its rectangle's centre.
class RightHalfOnly : public Behaviour, public ICanvasRaycastFilter {
 public:
  bool IsRaycastLocationValid(Vector2 sp, Camera* cam) override {
    Vector2 local;
    RectTransformUtility::ScreenPointToLocalPointInRectangle(GetComponent<RectTransform>(), sp, cam, local);
    return local.x >= 0;
  }
};

class GraphicRaycasterTest : public tolva::test::UIWorldTest {
 protected:
  // A button with an image at `pos` (canvas coordinates, centre at 0) that records its clicks.
  GameObject* ButtonAt(const std::string& name, Vector2 pos, Vector2 size) {
    GameObject* go = Child(name, pos, size);
    go->AddComponent<Image>();
    go->AddComponent<engine::Button>()->onClick().AddListener([this, name] { clicks.push_back(name); });
    return go;
  }
  std::vector<std::string> clicks;
  const float cx = kWidth / 2.0f, cy = kHeight / 2.0f;
};

TEST_F(GraphicRaycasterTest, TheTopmostGraphicThatAcceptsTheRayTakesTheClick) {
  ButtonAt("Back", {0, 0}, {200, 100});
  GameObject* front = ButtonAt("Front", {0, 0}, {100, 60});
  ClickAt(cx, cy);
  ClickAt(cx + 80, cy);  // only the back one is there
  EXPECT_EQ(clicks, (std::vector<std::string>{"Front", "Back"}));

  // A filter that refuses the point lets the ray through to the graphic below.
  front->AddComponent<RightHalfOnly>();
  clicks.clear();
  ClickAt(cx - 20, cy);
  ClickAt(cx + 20, cy);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Back", "Front"}));

  // Not a raycast target, then under a group that doesn't block: both pass the ray on.
  clicks.clear();
  front->GetComponent<Image>()->set_raycastTarget(false);
  ClickAt(cx + 20, cy);
  front->GetComponent<Image>()->set_raycastTarget(true);
  front->AddComponent<CanvasGroup>()->set_blocksRaycasts(false);
  ClickAt(cx + 20, cy);
  // A group that refuses interaction keeps the graphic from clicking, but nothing below gets it.
  front->GetComponent<CanvasGroup>()->set_blocksRaycasts(true);
  front->GetComponent<CanvasGroup>()->set_interactable(false);
  front->GetComponent<engine::Button>()->set_interactable(false);
  ClickAt(cx + 20, cy);
  EXPECT_EQ(clicks, (std::vector<std::string>{"Back", "Back"}));
  // Outside every rectangle: nothing.
  ClickAt(5, 5);
  EXPECT_EQ(clicks.size(), 2u);
}

TEST_F(GraphicRaycasterTest, OfTwoOverlayCanvasesTheOneDrawnLaterOrSortedHigherIsHit) {
  ButtonAt("Low", {0, 0}, {100, 100});
  Ref<GameObject> other = GameObject::Create("Other");
  auto* second = other->AddComponent<Canvas>();
  other->AddComponent<GraphicRaycaster>();
  GameObject* high = Child(other.raw(), "High", {0, 0}, {100, 100});
  high->AddComponent<Image>();
  high->AddComponent<engine::Button>()->onClick().AddListener([this] { clicks.push_back("High"); });
  ClickAt(cx, cy);
  second->set_sortingOrder(-1);
  ClickAt(cx, cy);
  EXPECT_EQ(clicks, (std::vector<std::string>{"High", "Low"}));
}

TEST_F(GraphicRaycasterTest, ScreenPointsConvertIntoARectangleWithAndWithoutACamera) {
  GameObject* box = Child("Box", {30, 20}, {100, 50});
  auto* rt = box->GetComponent<RectTransform>();
  Vector2 local;
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {cx + 30 + 10, cy + 20 - 5}, nullptr, local));
  EXPECT_NEAR(local.x, 10, 1e-3f);
  EXPECT_NEAR(local.y, -5, 1e-3f);
  EXPECT_TRUE(RectTransformUtility::RectangleContainsScreenPoint(rt, {cx + 30 + 49, cy + 20}, nullptr));
  EXPECT_FALSE(RectTransformUtility::RectangleContainsScreenPoint(rt, {cx + 30 + 51, cy + 20}, nullptr));

  // The same canvas seen through an orthographic camera fills its view: the conversion agrees.
  Ref<GameObject> camGo = GameObject::Create("Cam");
  camGo->transform()->set_position({0, 0, -10});
  auto* cam = camGo->AddComponent<Camera>();
  cam->set_orthographic(true);
  cam->set_orthographicSize(3);
  canvas->set_renderMode(Canvas::RenderMode::ScreenSpaceCamera);
  canvas->set_worldCamera(cam);
  canvas->set_planeDistance(5);
  canvas->Refresh();
  ASSERT_TRUE(RectTransformUtility::ScreenPointToLocalPointInRectangle(rt, {cx + 30 + 10, cy + 20 - 5}, cam, local));
  EXPECT_NEAR(local.x, 10, 1e-2f);
  EXPECT_NEAR(local.y, -5, 1e-2f);
  // A click through the camera reaches the graphic, and the press remembers the camera.
  box->AddComponent<Image>();
  box->AddComponent<engine::Button>()->onClick().AddListener([this] { clicks.push_back("Box"); });
  ClickAt(cx + 30, cy + 20);
  EXPECT_EQ(clicks, std::vector<std::string>{"Box"});
  ASSERT_TRUE(events->GetPointerData(-1));
  EXPECT_EQ(events->GetPointerData(-1)->pressEventCamera.get(), cam);
}

}  // namespace
}  // namespace engine
