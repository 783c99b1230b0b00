/*
 * Checks the small UI components one by one: frame animation, the two rectangle fitters, the touch
 * filter, the polygon hit area and the atlas lookup. Each test attaches a component to a fresh
 * object in its own world and reads the result from the engine object it changes or from its
 * return value. The animation and fitter tests depend on stepped frames, the first for their exact
 * time steps and the second for the canvas size and the component's start. The hit tests and
 * lookups answer at once when called.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Screen.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/toolkit/GGraph.h"
#include "engine/toolkit/GRoot.h"
#include "engine/toolkit/ToolkitStage.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/SpriteAtlas.h"
#include "engine/world/World.h"
#include "src/ui/ImageAnimation.h"
#include "src/ui/RectAutoSizePercent.h"
#include "src/ui/RectFullScreen.h"
#include "src/ui/PolygonClickImage.h"
#include "src/ui/SpriteAtlasBinder.h"
#include "src/ui/TouchIgnore.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::RectTransform;

// Makes a 4 x 4 sprite that the tests recognise only by its name, as the pixels don't matter here.
Ref<engine::Sprite> MakeFrame(const std::string& name) {
  std::string error;
  Ref<engine::Texture2D> texture(new engine::Texture2D(4, 4, name));
  return engine::Sprite::Create(texture, {0, 0, 4, 4}, {0.5f, 0.5f}, 100, name, error);
}

class ImageAnimationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    go_ = GameObject::Create("Anim");
    // The object stays inactive while it is filled, so the animation first becomes enabled with
    // its renderer, frame rate and three frames in place.
    go_->SetActive(false);
    renderer_ = go_->AddComponent<engine::SpriteRenderer>();
    anim_ = go_->AddComponent<ImageAnimation>();
    anim_->frame_number = 10;
    for (const char* n : {"f0", "f1", "f2"}) anim_->sprit_arr.push_back(MakeFrame(n));
    go_->SetActive(true);
    // A frame of zero length lets the component start without using up any of the first picture's
    // time, so the tests count from exactly 0.
    world_.StepFrames(1, 0.0);
  }
  std::string Shown() const { return renderer_->sprite() ? renderer_->sprite()->name() : ""; }

  engine::World world_;
  Ref<GameObject> go_;
  engine::SpriteRenderer* renderer_ = nullptr;
  ImageAnimation* anim_ = nullptr;
};

TEST_F(ImageAnimationTest, OncePlaysEachFrameForItsTimeAndEndsOnTheLast) {
  EXPECT_EQ(Shown(), "f0");
  int done = 0;
  anim_->PlayDo([&] { ++done; });
  // Ten frames a second give each picture 0.1 seconds. The steps of 0.05 and 0.06 add up to 0.11,
  // just past the first change.
  world_.Step(0.05);
  EXPECT_EQ(Shown(), "f0") << "half a frame time";
  world_.Step(0.06);
  EXPECT_EQ(Shown(), "f1");
  world_.Step(0.25);  // a long frame moves one frame on, the rest is dropped
  EXPECT_EQ(Shown(), "f2");
  EXPECT_EQ(done, 0);
  // The last picture also gets its full time before the callback runs, so done is still 0 when f2
  // appears and becomes 1 only here.
  world_.Step(0.1);
  EXPECT_EQ(done, 1);
  EXPECT_EQ(Shown(), "f2");
  EXPECT_EQ(anim_->play_state, ImageAnimation::State::idle);
  EXPECT_FALSE(anim_->isplay);
  // The callback is kept after the end, but further frames must not run it again.
  world_.StepFrames(5, 0.1);
  EXPECT_EQ(done, 1);
  EXPECT_TRUE(static_cast<bool>(anim_->onCompleteEvent)) << "the callback stays";
}

TEST_F(ImageAnimationTest, LoopWrapsToTheFirstFrame) {
  anim_->condition = ImageAnimation::State1::loop;
  int done = 0;
  anim_->PlayDo([&] { ++done; });
  std::vector<std::string> seen;
  for (int i = 0; i < 4; ++i) {
    // Each step is exactly one frame time, so each must show the next picture. After f2 comes f0,
    // and a loop never reports completion.
    world_.Step(0.1);
    seen.push_back(Shown());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"f1", "f2", "f0", "f1"}));
  EXPECT_EQ(done, 0);
}

TEST_F(ImageAnimationTest, PauseKeepsTheFrameAndPlayGoesOnFromIt) {
  anim_->condition = ImageAnimation::State1::loop;
  anim_->Play();
  world_.Step(0.1);
  ASSERT_EQ(Shown(), "f1");
  anim_->Pause();
  world_.StepFrames(5, 0.1);
  EXPECT_EQ(Shown(), "f1");
  EXPECT_EQ(anim_->play_state, ImageAnimation::State::pause);
  anim_->Play();
  world_.Step(0.05);  // back to playing from the paused frame, its time from zero
  EXPECT_EQ(Shown(), "f1");
  // 0.05 and 0.06 make 0.11 since the animation was resumed, enough for the next picture.
  world_.Step(0.06);
  EXPECT_EQ(Shown(), "f2");

  // Stop goes back to the first picture and StopOnLast jumps to the last. Both take effect in the
  // call, without a step.
  anim_->Stop();
  EXPECT_EQ(Shown(), "f0");
  anim_->StopOnLast();
  EXPECT_EQ(Shown(), "f2");
  EXPECT_EQ(anim_->play_state, ImageAnimation::State::idle);
}

TEST_F(ImageAnimationTest, EnablingResetsAndPlayAwakeStarts) {
  anim_->Play();
  world_.StepFrames(3, 0.1);
  anim_->Play_Awake = true;
  // Switching the component off and on does the reset. With Play_Awake set it also starts playing,
  // and all of this is visible before the next frame.
  anim_->set_enabled(false);
  anim_->set_enabled(true);
  EXPECT_EQ(Shown(), "f0");
  EXPECT_EQ(anim_->index, 0);
  EXPECT_TRUE(anim_->isplay);
}

// A screen canvas with a scaler, laid out for the window.
class RectFitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window starts at a size that none of the tests below use, so each of them really goes
    // through a resize.
    engine::Screen::SetResolution(800, 600);
    canvasGo_ = GameObject::Create("Canvas");
    RectTransform::Ensure(canvasGo_.raw());
    canvas_ = canvasGo_->AddComponent<engine::Canvas>();
    canvasGo_->AddComponent<engine::CanvasScaler>();
    world_.StepFrames(1);
  }
  // A 100 x 50 rectangle at (10, 20) under the canvas with component T,
  // added after the window became `w` x `h`.
  template <typename T>
  RectTransform* AddAfterResize(int w, int h) {
    engine::Screen::SetResolution(w, h);
    world_.StepFrames(1);  // the canvas follows the window
    Ref<GameObject> panel = GameObject::Create("Panel");
    // The parent keeps the panel alive once the local reference is gone, so the returned pointer
    // stays valid as long as the canvas object does.
    panel->transform()->SetParent(canvasGo_->transform(), false);
    auto* rect = RectTransform::Ensure(panel.raw());
    rect->set_sizeDelta({100, 50});
    rect->set_anchoredPosition({10, 20});
    // The component is added only after the size and position are set, because it works from the
    // values it finds. The next frame lets it start and fit the rectangle.
    panel->AddComponent<T>();
    world_.StepFrames(1);
    return rect;
  }
  engine::World world_;
  Ref<GameObject> canvasGo_;
  engine::Canvas* canvas_ = nullptr;
};

TEST_F(RectFitTest, FullScreenCoversTheResizedCanvasKeepingTheAspect) {
  // The larger of the two ratios is used: 1334 / 100 = 13.34 and 750 / 50 = 15, so both sides grow
  // 15 times and the width runs past the canvas. With the smaller ratio, part of the height would
  // stay uncovered.
  RectTransform* wide = AddAfterResize<RectFullScreen>(1334, 750);
  EXPECT_FLOAT_EQ(wide->sizeDelta().x, 1500);  // 2:1 on a 1.78:1 canvas: height fits
  EXPECT_FLOAT_EQ(wide->sizeDelta().y, 750);
  // Here the ratios are 7.5 and 26.68, so the height decides again and the width becomes 2668.
  RectTransform* onTall = AddAfterResize<RectFullScreen>(750, 1334);
  EXPECT_FLOAT_EQ(onTall->sizeDelta().x, 2668);
  EXPECT_FLOAT_EQ(onTall->sizeDelta().y, 1334);
}

TEST_F(RectFitTest, FullScreenOfASquareUnderTheDesignCanvas) {
  engine::Screen::SetResolution(1334, 750);
  world_.StepFrames(1);
  Ref<GameObject> panel = GameObject::Create("Square");
  panel->transform()->SetParent(canvasGo_->transform(), false);
  auto* rect = RectTransform::Ensure(panel.raw());
  rect->set_sizeDelta({100, 100});
  panel->AddComponent<RectFullScreen>();
  world_.StepFrames(1);
  // For a square the width decides: 13.34 is more than 7.5, so the height goes beyond the canvas's
  // 750.
  EXPECT_FLOAT_EQ(rect->sizeDelta().x, 1334);
  EXPECT_FLOAT_EQ(rect->sizeDelta().y, 1334);
}

TEST_F(RectFitTest, PercentScalesSizeAndPositionFromTheDesignResolution) {
  // The window is twice 1334 x 750 in both directions, so size and position double.
  RectTransform* rect = AddAfterResize<RectAutoSizePercent>(2668, 1500);
  EXPECT_FLOAT_EQ(rect->sizeDelta().x, 200);
  EXPECT_FLOAT_EQ(rect->sizeDelta().y, 100);
  EXPECT_FLOAT_EQ(rect->transform()->localPosition().x, 2 * 10.0f);
  EXPECT_FLOAT_EQ(rect->transform()->localPosition().y, 2 * 20.0f);
}

// Covers two cases the fitters must leave alone: an object with no canvas above it, and a
// rectangle of height 0, for which the ratio of canvas to rectangle height would be a division by
// zero.
TEST_F(RectFitTest, FittersWithoutACanvasOrAreaLeaveTheRectangle) {
  Ref<GameObject> alone = GameObject::Create("Alone");
  auto* rect = RectTransform::Ensure(alone.raw());
  rect->set_sizeDelta({30, 40});
  alone->AddComponent<RectFullScreen>();
  alone->AddComponent<RectAutoSizePercent>();
  RectTransform* flat = nullptr;
  {
    Ref<GameObject> panel = GameObject::Create("Flat");
    panel->transform()->SetParent(canvasGo_->transform(), false);
    flat = RectTransform::Ensure(panel.raw());
    flat->set_sizeDelta({100, 0});
    panel->AddComponent<RectFullScreen>();
  }
  world_.StepFrames(1);
  EXPECT_FLOAT_EQ(rect->sizeDelta().x, 30);
  EXPECT_FLOAT_EQ(rect->sizeDelta().y, 40);
  EXPECT_FLOAT_EQ(flat->sizeDelta().x, 100);
  EXPECT_FLOAT_EQ(flat->sizeDelta().y, 0);
}

// The filter accepts a point when there is no toolkit stage, and also when a stage exists but
// nothing is pressed. Only a press that the toolkit has taken makes it refuse.
TEST(TouchIgnoreTest, RefusesTouchesOnlyWhileTheToolkitHoldsOne) {
  engine::World world;
  Ref<GameObject> go = GameObject::Create("Filter");
  auto* filter = go->AddComponent<TouchIgnore>();
  EXPECT_EQ(engine::ToolkitStage::current(), nullptr);
  EXPECT_TRUE(filter->IsRaycastLocationValid({10, 10}, nullptr));

  // Asking for the root also brings the stage into being: current() is null before this and set
  // afterwards.
  engine::GRoot* root = engine::GRoot::inst();
  Ref<engine::GGraph> box(new engine::GGraph());
  box->SetXY(0, 0);
  // The box covers the whole screen, so the press at (10, 10) is sure to land on a toolkit object.
  box->SetSize(static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height()));
  root->AddChild(box.raw());
  engine::ToolkitStage* stage = engine::ToolkitStage::current();
  ASSERT_NE(stage, nullptr);
  EXPECT_TRUE(filter->IsRaycastLocationValid({10, 10}, nullptr));
  engine::PointerEventData press;
  press.position = {10, 10};
  stage->OnPointerDown(press);
  EXPECT_FALSE(filter->IsRaycastLocationValid({10, 10}, nullptr));
  // The click ends the press, and the filter must accept points again at once.
  stage->OnPointerClick(press);
  EXPECT_TRUE(filter->IsRaycastLocationValid({10, 10}, nullptr));
}

TEST(SpecialColliderImageTest, AcceptsPointsInsideItsPolygonOnly) {
  engine::World world;
  engine::Screen::SetResolution(400, 400);
  Ref<GameObject> canvasGo = GameObject::Create("Canvas");
  RectTransform::Ensure(canvasGo.raw());
  canvasGo->AddComponent<engine::Canvas>();
  world.StepFrames(1);
  Ref<GameObject> go = GameObject::Create("Shape");
  go->transform()->SetParent(canvasGo->transform(), false);
  auto* image = go->AddComponent<SpecialColliderImage>();
  image->rectTransform()->set_sizeDelta({200, 200});
  world.StepFrames(1);
  // The rectangle spans 100..300 on screen; without points it is the area.
  EXPECT_TRUE(image->IsRaycastLocationValid({110, 110}, nullptr));
  EXPECT_FALSE(image->IsRaycastLocationValid({90, 200}, nullptr));
  // A triangle over the left half, corners in the rectangle's coordinates.
  image->colliderPoints = {{-100, -100}, {0, -100}, {-100, 100}};
  // Polygon points are relative to the rectangle's centre, which is at (200, 200) on screen. So
  // (110, 110) becomes (-90, -90), inside the corner of the triangle.
  EXPECT_TRUE(image->IsRaycastLocationValid({110, 110}, nullptr));
  EXPECT_FALSE(image->IsRaycastLocationValid({290, 110}, nullptr));
  // This is (-10, 90) in the rectangle: in the left half, but outside the triangle, whose slanted
  // edge is at x = -95 at that height. A check against the polygon's bounding box would wrongly
  // accept it.
  EXPECT_FALSE(image->IsRaycastLocationValid({190, 290}, nullptr));
  // With raycasts switched off, even a point inside the polygon is refused.
  image->set_raycastTarget(false);
  EXPECT_FALSE(image->IsRaycastLocationValid({110, 110}, nullptr));
}

TEST(SpriteAtlasBinderTest, FindsAtlasesByExactName) {
  engine::World world;
  Ref<GameObject> go = GameObject::Create("Binder");
  auto* binder = go->AddComponent<SpriteAtlasBinder>();
  // With no atlases bound the lookup gives null; once the list is filled, GetAtlas returns its
  // first entry.
  EXPECT_EQ(binder->GetAtlas(), nullptr);
  Ref<engine::SpriteAtlas> a(new engine::SpriteAtlas("Icons"));
  Ref<engine::SpriteAtlas> b(new engine::SpriteAtlas("Emoji"));
  binder->binderAtlas = {a, b};
  EXPECT_EQ(binder->GetAtlas(), a.raw());
  EXPECT_EQ(binder->GetAtlasByName("Emoji"), b.raw());
  // The comparison is case-sensitive.
  EXPECT_EQ(binder->GetAtlasByName("emoji"), nullptr);
  EXPECT_EQ(binder->GetAtlasByName(""), nullptr);
}

}  // namespace
