#include "src/ui/InputLengthLimit.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/InputField.h"
#include "engine/world/World.h"

namespace {

struct CutCase {
  const char* text;
  int limit;
  int rule;
  const char* cut;
};

// Weights: ASCII counts non-ASCII and '?' double, a surrogate pair as one
// double character; GB and UTF8 count every non-ASCII unit double; Unicode
// counts U+0000..U+00FF single.
TEST(InputLengthLimitTest, CutsByTheFourRules) {
  const CutCase cases[] = {
      {"ab中文", 4, 1, "ab中"},
      {"abcd?", 4, 1, "abcd"},
      {"ab?c", 3, 1, "ab"},
      {"éé", 2, 3, "éé"},
      {"中文", 2, 3, "中"},
      {"éé", 2, 1, "é"},
      {"éé", 2, 2, "é"},
      {"éé", 2, 4, "é"},
      {"a中b", 3, 2, "a中"},
      {"a中b", 3, 4, "a中"},
      {"?", 1, 4, "?"},
      {"hello", 0, 1, ""},
      {"hello", 3, 1, "hel"},
      {"", 5, 1, ""},
      {"abc", 5, 0, ""},
      {"abc", 5, 5, ""},
      {"abc", -2, 1, ""},
      // A pair weighs 2 under ASCII and 4 under the others, and is never cut in half.
      {"a\xF0\x9F\x98\x80", 3, 1, "a\xF0\x9F\x98\x80"},
      {"a\xF0\x9F\x98\x80", 3, 4, "a"},
      {"\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 2, 1, "\xF0\x9F\x98\x80"},
      {"\xF0\x9F\x98\x80", 4, 3, "\xF0\x9F\x98\x80"},
      {"\xF0\x9F\x98\x80", 2, 3, ""},
  };
  for (const CutCase& c : cases)
    EXPECT_EQ(InputLengthLimit::CutText(c.text, c.limit, c.rule), c.cut)
        << "\"" << c.text << "\" limit " << c.limit << " rule " << c.rule;
}

TEST(InputLengthLimitTest, CheckCutsTheFieldsTextToItsLimit) {
  engine::World world;
  auto go = engine::GameObject::Create("Input");
  auto* field = go->AddComponent<engine::InputField>();
  field->set_characterLimit(0);
  auto* limit = go->AddComponent<InputLengthLimit>();
  world.StepFrames(1);  // Start reads the limit
  EXPECT_EQ(limit->input, field);
  field->SetTextWithoutNotify("abc");
  limit->Check();
  EXPECT_EQ(field->text(), "");

  limit->limieCount = 4;
  limit->m_SplitType = InputLengthLimit::SplitType::ASCII;
  field->SetTextWithoutNotify("ab中文");
  limit->Check();
  EXPECT_EQ(field->text(), "ab中");
  EXPECT_EQ(limit->GetSplitName(9), "");
}

}  // namespace
