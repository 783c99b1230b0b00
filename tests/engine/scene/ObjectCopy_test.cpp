/*
 * Checks that ObjectCopy::Instantiate clones a whole object tree with its component values. The
 * tests build an original, copy it, and then compare the copy with it, looking hardest at
 * references: those pointing into the tree must follow the copy, those pointing out must stay. Two
 * further cases cover a value that is only derived from another, and a copy placed under the very
 * tree being copied. A World must exist before any object is created.
 */
#include "engine/scene/ObjectCopy.h"

#include <gtest/gtest.h>

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/ui/Image.h"
#include "engine/ui/Toggle.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "engine/world/World.h"

namespace {

using engine::GameObject;
using engine::Ref;
using engine::Transform;

TEST(ObjectCopyTest, CopiesTheTreeWithItsValuesAndInnerReferences) {
  engine::World world;
  Ref<GameObject> outside = GameObject::Create("Outside");
  auto* outsideText = outside->AddComponent<engine::Text>();
  Ref<GameObject> original = GameObject::Create("Row");
  original->set_layer(5);
  original->transform()->set_localPosition({1, 2, 3});
  engine::RectTransform::Ensure(original.raw())->set_sizeDelta({300, 80});
  auto* toggle = original->AddComponent<engine::Toggle>();
  Ref<GameObject> label = GameObject::Create("Label");
  label->transform()->SetParent(original->transform(), false);
  label->SetActive(false);
  auto* text = label->AddComponent<engine::Text>();
  text->set_text("hello");
  text->set_fontSize(22);
  // One reference inside the copied tree and one outside it, so both treatments show on a single
  // component.
  toggle->set_graphic(text);
  toggle->set_targetGraphic(outsideText);

  Ref<GameObject> parent = GameObject::Create("List");
  Ref<GameObject> copy = engine::ObjectCopy::Instantiate(original.raw(), parent->transform());
  ASSERT_TRUE(copy);
  EXPECT_EQ(copy->name(), "Row");
  EXPECT_EQ(copy->transform()->parent(), parent->transform());
  EXPECT_EQ(copy->layer(), 5);
  EXPECT_FLOAT_EQ(copy->transform()->localPosition().y, 2);
  EXPECT_FLOAT_EQ(copy->GetComponent<engine::RectTransform>()->sizeDelta().x, 300);
  // Guards against a second RectTransform, which would appear if one were added with the other
  // components and again when the values are copied.
  EXPECT_EQ(copy->GetComponents<engine::RectTransform>().size(), 1u);
  Transform* copiedLabel = copy->transform()->Find("Label");
  ASSERT_NE(copiedLabel, nullptr);
  EXPECT_FALSE(copiedLabel->gameObject()->activeSelf());
  auto* copiedText = copiedLabel->gameObject()->GetComponent<engine::Text>();
  ASSERT_NE(copiedText, nullptr);
  // Equal text alone wouldn't show a copy; the pointers must differ too.
  EXPECT_NE(copiedText, text);
  EXPECT_EQ(copiedText->text(), "hello");
  EXPECT_EQ(copiedText->fontSize(), 22);
  auto* copiedToggle = copy->GetComponent<engine::Toggle>();
  ASSERT_NE(copiedToggle, nullptr);
  EXPECT_EQ(copiedToggle->graphic(), copiedText) << "a reference inside the tree moves to the copy";
  EXPECT_EQ(copiedToggle->targetGraphic(), outsideText) << "one outside it is shared";
  // The original is untouched.
  EXPECT_EQ(toggle->graphic(), text);
  EXPECT_EQ(original->transform()->parent(), nullptr);

  // A null original gives an empty Ref instead of a crash.
  EXPECT_FALSE(engine::ObjectCopy::Instantiate(nullptr));
}

// An image's override sprite reads its sprite while none is set: the copy
// must not turn that reading into an override that hides later sprites.
TEST(ObjectCopyTest, DerivedValuesStayDerived) {
  engine::World world;
  std::string error;
  auto sprite = [&](const char* name) {
    return engine::Sprite::Create(Ref<engine::Texture2D>(new engine::Texture2D(2, 2)), {0, 0, 2, 2}, {0.5f, 0.5f}, 100,
                                  name, error);
  };
  Ref<engine::Sprite> first = sprite("first"), second = sprite("second");
  Ref<GameObject> original = GameObject::Create("Icon");
  original->AddComponent<engine::Image>()->set_sprite(first.raw());
  Ref<GameObject> copy = engine::ObjectCopy::Instantiate(original.raw());
  auto* image = copy->GetComponent<engine::Image>();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->sprite(), first.raw());
  // Changing the sprite after the copy exposes a wrongly stored override: overrideSprite would
  // then still answer with the first sprite.
  image->set_sprite(second.raw());
  EXPECT_EQ(image->overrideSprite(), second.raw());
}

// A copy placed inside its own original holds what the original held before
// the copy, not the copy again.
TEST(ObjectCopyTest, ACopyUnderItsOwnOriginalIsCopiedOnce) {
  engine::World world;
  Ref<GameObject> original = GameObject::Create("Row");
  Ref<GameObject> label = GameObject::Create("Label");
  label->transform()->SetParent(original->transform(), false);
  // In the first pass Row holds only Label, so the copy gets one child and Row ends with two. That
  // copy stays in the tree, so in the second pass Row holds two children and the copy placed under
  // Label must have two as well.
  for (Transform* parent : {original->transform(), label->transform()}) {
    SCOPED_TRACE(parent->gameObject()->name());
    // Both counts must be taken before the copy, since the copy itself adds a child under parent.
    const size_t before = parent->children().size();
    const size_t held = original->transform()->children().size();
    Ref<GameObject> copy = engine::ObjectCopy::Instantiate(original.raw(), parent);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->transform()->parent(), parent);
    EXPECT_EQ(parent->children().size(), before + 1);
    EXPECT_EQ(copy->transform()->children().size(), held);
    Transform* copiedLabel = copy->transform()->Find("Label");
    ASSERT_NE(copiedLabel, nullptr);
    EXPECT_EQ(copiedLabel->children().size(), 0u);  // the label held nothing before
  }
}

}  // namespace


