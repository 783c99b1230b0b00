/*
 * Exercises the toolkit's root object: point conversion between global and local space, adding and
 * removing children, disposal along with a world, and the package registry. GRoot::inst() gives
 * the root of the world that is current at the time, so a nested World has its own. Objects are
 * watched through Ref, which tests false once its object is disposed, even while raw() still
 * returns the pointer.
 */
#include "engine/toolkit/GRoot.h"

#include <gtest/gtest.h>

#include "engine/toolkit/UIPackage.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace engine {
namespace {

void ExpectNear(Vector2 actual, Vector2 expected) {
  EXPECT_NEAR(actual.x, expected.x, 1e-4f);
  EXPECT_NEAR(actual.y, expected.y, 1e-4f);
}

class GRootTest : public ::testing::Test {
 protected:
  // The returned Ref outlasts the object's stay in the root, so a test can tell a child that was
  // disposed from one that was merely removed.
  Ref<GObject> Child(const char* name) {
    Ref<GObject> g = MakeRef<GObject>();
    g->set_name(name);
    GRoot::inst()->AddChild(g.raw());
    return g;
  }
  World world;
};

TEST_F(GRootTest, GlobalToLocalUndoesPositionAndScale) {
  GRoot* root = GRoot::inst();
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(GRoot::inst(), root);
  ExpectNear(root->GlobalToLocal({100, 50}), {100, 50});
  root->SetXY(10, 20);
  root->SetScale(2, 0.5f);
  // Position comes off first, then scale: (110 - 10) / 2 = 50 and (30 - 20) / 0.5 = 20.
  ExpectNear(root->GlobalToLocal({110, 30}), {50, 20});

  Ref<GObject> child = Child("Item");
  child->SetXY(5, 5);
  child->SetScale(4, 4);
  // Built backwards from the answer: local (1, 2) times the child's scale 4 plus its position 5 is
  // (9, 13) in the root, which the root then scales by (2, 0.5) and shifts by (10, 20).
  ExpectNear(child->GlobalToLocal({10 + 2 * 9, 20 + 0.5f * 13}), {1, 2});
  for (Vector2 p : {Vector2{0, 0}, Vector2{-3, 7.5f}, Vector2{1280, 720}})
    ExpectNear(child->LocalToGlobal(child->GlobalToLocal(p)), p);

  root->SetScale(0, 1);  // no division by zero: the flat axis maps to 0
  EXPECT_EQ(root->GlobalToLocal({110, 30}).x, 0);
}

TEST_F(GRootTest, RemoveChildrenKeepsOrDisposesThem) {
  GRoot* root = GRoot::inst();
  Ref<GObject> a = Child("A"), b = Child("B"), c = Child("C"), d = Child("D");
  EXPECT_EQ(root->numChildren(), 4);
  EXPECT_EQ(root->GetChild("C"), c.raw());
  EXPECT_EQ(c->parent(), root);

  // Both indices are inclusive, and without the third argument the children are not disposed.
  root->RemoveChildren(1, 2);  // B and C leave, alive
  EXPECT_EQ(root->numChildren(), 2);
  EXPECT_TRUE(b && c);
  EXPECT_EQ(b->parent(), nullptr);
  EXPECT_EQ(root->GetChildAt(1), d.raw());

  root->AddChildAt(b.raw(), 0);
  // An end index of -1 means up to the last child.
  root->RemoveChildren(0, -1, true);
  EXPECT_EQ(root->numChildren(), 0);
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_FALSE(d);
  EXPECT_TRUE(c);  // it had left already

  tolva::test::LogCapture log;
  EXPECT_FALSE(root->AddChild(a.raw()));  // disposed
  EXPECT_FALSE(root->AddChild(nullptr));
  EXPECT_EQ(log.Count(LogType::Error), 2u);
  root->RemoveChildren(5, -1, true);  // out of range: nothing
  EXPECT_EQ(root->RemoveChildAt(3).raw(), nullptr);
}

TEST_F(GRootTest, ChildrenLeaveWhenDisposedAndGoWithTheWorld) {
  Ref<GObject> kept;
  {
    World inner;
    EXPECT_NE(GRoot::inst(), nullptr);
    kept = Child("Inner");
    // Disposing a child also takes it out of its parent.
    kept->Dispose();
    EXPECT_EQ(GRoot::inst()->numChildren(), 0);
    kept = Child("Inner2");
    EXPECT_TRUE(kept);
  }
  EXPECT_FALSE(kept);  // the inner world's root disposed its children
  EXPECT_EQ(GRoot::inst()->numChildren(), 0);
}

TEST_F(GRootTest, PackagesAreRegisteredByPathAndRemovedByNameOrPath) {
  UIPackage* login = UIPackage::AddPackage("UI/Login");
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login->name(), "Login");
  EXPECT_EQ(UIPackage::AddPackage("UI/Login"), login);
  Ref<UIPackage> held(login);
  Ref<UIPackage> common(UIPackage::AddPackage("UI/Common"));
  Ref<UIPackage> bag(UIPackage::AddPackage("Bag"));
  EXPECT_EQ(UIPackage::GetPackages().size(), 3u);
  EXPECT_EQ(UIPackage::GetByName("Common"), common.raw());

  // Login goes by its name, Common by its full path.
  UIPackage::RemovePackage("Login");
  EXPECT_FALSE(held);
  UIPackage::RemovePackage("UI/Common");
  EXPECT_FALSE(common);
  EXPECT_EQ(UIPackage::GetByName("Common"), nullptr);

  tolva::test::LogCapture log;
  UIPackage::RemovePackage("Login");
  EXPECT_EQ(UIPackage::AddPackage(""), nullptr);
  EXPECT_EQ(log.Count(LogType::Error), 2u);

  UIPackage::RemoveAllPackages();
  EXPECT_FALSE(bag);
  EXPECT_TRUE(UIPackage::GetPackages().empty());
}

}  // namespace
}  // namespace engine
