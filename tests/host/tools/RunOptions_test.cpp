// The run options as the launcher script reads them.
#include "host/tools/RunOptions.h"

#include <gtest/gtest.h>

#include "src/lua/binding/LuaEnv.h"

namespace {

TEST(RunOptions, ServerGetsItsTrailingSlashAndScriptsReadBoth) {
  RunOptions::Set("http://127.0.0.1:8000", true);
  EXPECT_EQ(RunOptions::server(), "http://127.0.0.1:8000/");
  RunOptions::Set("http://127.0.0.1:8000/cdn/", false);
  EXPECT_EQ(RunOptions::server(), "http://127.0.0.1:8000/cdn/");

  LuaEnv env;
  LuaCallResult r = env.DoString("return RunOptions.server, RunOptions.yes", "options");
  ASSERT_TRUE(r.ok) << r.error.Text();
  EXPECT_EQ(r.first().AsString(), "http://127.0.0.1:8000/cdn/");
  // Read-only for scripts: the launcher can't change what the host was told.
  EXPECT_FALSE(env.DoString("RunOptions.server = 'x'", "write").ok);

  RunOptions::Set("", false);
  EXPECT_EQ(RunOptions::server(), "");
}

}  // namespace
