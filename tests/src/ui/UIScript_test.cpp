// A small UI built from Lua, and a link clicked through the event system.
#include <gtest/gtest.h>

#include "tests/src/lua/binding/LuaBindingFixture.h"

namespace {

class UIScriptTest : public tolva::test::LuaBindingTest {};

TEST_F(UIScriptTest, AScriptBuildsAnEmojiTextAndClicksItsLink) {
  // The names events, label and clicked are globals on purpose: the later Run and Eval calls are
  // separate chunks and could not see locals. The callback stores "none" for a nil id, because
  // assigning nil would not lengthen the table and the click would go uncounted.
  Run(R"(
    engine.Screen.SetResolution(400, 300)
    local root = engine.GameObject("Canvas")
    root:AddComponent(engine.Canvas)
    root:AddComponent(engine.GraphicRaycaster)
    events = engine.GameObject("EventSystem"):AddComponent(engine.EventSystem)
    local go = engine.GameObject("Label")
    go.transform:SetParent(root.transform, false)
    label = go:AddComponent(EmojiText)
    go:GetComponent(engine.RectTransform).sizeDelta = engine.Vector2(300, 60)
    label.font = "DejaVu Sans"
    label.fontSize = 20
    label.emojiData = engine.TextAsset("name\tkey\tfile\tx\ty\tsize\nsmile\t#1\t-\t0\t0\t0.5\n")
    label.text = "<a href=shop>shop</a> [#1 16] or <a href=bag>bag</a>"
    clicked = {}
    label:SetOnHrefClick(function(id) clicked[#clicked + 1] = id or "none" end)
  )");
  world.Step();  // the canvas lays out and builds the mesh
  // The label is 300 x 60 around the screen's centre (200, 150), so it spans x 50 to 350 and y 120
  // to 180, with y up. The link point is (58, 168), the centre is inside the label but off its
  // links, and (200, 20) is outside it.
  Run(R"(
    -- The link starts the text: just inside the rectangle's top-left corner; then far below it.
    local onLink = engine.Vector2(200 - 150 + 8, 150 + 30 - 12)
    local below = engine.Vector2(200, 20)
    events:Click(events:RaycastTopmost(onLink), onLink)
    events:Click(events:RaycastTopmost(engine.Vector2(200, 150)), engine.Vector2(200, 150))
    events:Click(events:RaycastTopmost(below), below)
  )");
  world.Step();
  // Three clicks leave two entries, since the one below the label does not reach its callback.
  EXPECT_EQ(Eval("#clicked").AsInteger(), 2);
  EXPECT_EQ(Eval("clicked[1]").AsString(), "shop");
  EXPECT_EQ(Eval("clicked[2]").AsString(), "none");  // on the text, off its links
  EXPECT_EQ(Eval("label:GetTextWidth() > 100").AsBool(), true);
  EXPECT_TRUE(log.Errors().empty());
}

}  // namespace
