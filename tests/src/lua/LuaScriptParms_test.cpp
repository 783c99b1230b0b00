/*
 * Checks typed lookup in a component's list of name and value strings. Each reader goes through
 * the entries in order and takes the first one with the exact name whose text fits the wanted
 * type, or returns the given default. The same list is read from C++ and then from Lua.
 */
#include "src/lua/LuaScriptParms.h"

#include <gtest/gtest.h>

#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaEnv.h"

namespace {

class LuaScriptParmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    go_ = engine::GameObject::Create("Parms");
    parms_ = go_->AddComponent<LuaScriptParms>();
    // Repeated names are intended: getNumber("speed") passes over "fast", returns 2.5 and doesn't
    // reach "3". Bools and numbers ignore surrounding spaces, and bools ignore case, so "  tRUE "
    // reads as true after "maybe" is skipped.
    parms_->parms = {{"speed", "fast"}, {"speed", "2.5"}, {"speed", "3"}, {"on", "maybe"},
                     {"on", "  tRUE "},  {"off", "False"}, {"count", " 7 "}, {"Speed", "9"}};
  }
  engine::World world_;
  engine::Ref<engine::GameObject> go_;
  LuaScriptParms* parms_ = nullptr;
};

TEST_F(LuaScriptParmsTest, EachReaderTakesTheFirstEntryOfItsKind) {
  EXPECT_DOUBLE_EQ(parms_->getNumber("speed", -1), 2.5);
  EXPECT_EQ(parms_->getString("speed", "none"), "fast");
  EXPECT_DOUBLE_EQ(parms_->getNumber("count", -1), 7);
  EXPECT_DOUBLE_EQ(parms_->getNumber("Speed", -1), 9);
  EXPECT_TRUE(parms_->getBool("on", false));
  EXPECT_FALSE(parms_->getBool("off", true));
}

TEST_F(LuaScriptParmsTest, DefaultsWhenNothingFits) {
  EXPECT_DOUBLE_EQ(parms_->getNumber("missing", 4.5), 4.5);
  // The name exists, but neither of its values is a number, so the default is returned just as for
  // a missing name.
  EXPECT_DOUBLE_EQ(parms_->getNumber("on", 4.5), 4.5);
  EXPECT_TRUE(parms_->getBool("speed", true));
  EXPECT_EQ(parms_->getString("SPEED", "none"), "none");
}

TEST_F(LuaScriptParmsTest, ScriptsReadTheSameValues) {
  LuaEnv env;
  env.SetGlobal("parms", engine::Value(engine::Ref<engine::Object>(parms_)));
  // Lua counts from 1, so parms[2] is the second entry, "2.5", and the length is 8.
  LuaCallResult r = env.DoString(
      "return parms:getNumber('speed', -1), parms:getString('speed', ''), parms:getBool('on', false),"
      " #parms.parms, parms.parms[2].value");
  ASSERT_TRUE(r.ok) << r.error.Text();
  ASSERT_EQ(r.values.size(), 5u);
  EXPECT_DOUBLE_EQ(r.values[0].AsNumber(), 2.5);
  EXPECT_EQ(r.values[1].ToString(), "fast");
  EXPECT_TRUE(r.values[2].AsBool());
  EXPECT_EQ(r.values[3].ToString(), "8");
  EXPECT_EQ(r.values[4].ToString(), "2.5");
}

}  // namespace
