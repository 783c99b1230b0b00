#pragma once
// A fresh engine world and Lua environment per test, with helpers to run
// script text and read what it returns.
#include <gtest/gtest.h>

#include <string>

#include "engine/reflect/Value.h"
#include "engine/world/World.h"
#include "src/lua/binding/LuaEnv.h"
#include "tests/support/LogCapture.h"

namespace tolva::test {

class LuaBindingTest : public ::testing::Test {
 protected:
  // Runs `code`; fails the test with the script error if it raises one.
  LuaCallResult Run(const std::string& code) {
    LuaCallResult r = env.DoString(code, "@test.lua");
    EXPECT_TRUE(r.ok) << r.error.Text();
    return r;
  }
  // The first value `return <expr>` gives.
  engine::Value Eval(const std::string& expr) { return Run("return " + expr).first(); }
  // The error text of `code`, which must fail.
  std::string ErrorOf(const std::string& code) {
    LuaCallResult r = env.DoString(code, "@test.lua");
    EXPECT_FALSE(r.ok) << "expected an error from: " << code;
    return r.error.message;
  }

  static constexpr double kDt = 0.125;  // exact in binary, so waits land on frames
  engine::World world;
  LogCapture log;
  LuaEnv env;
};

}  // namespace tolva::test
