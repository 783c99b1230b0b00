#pragma once
// InputLengthLimit: cuts the text of the input field on its object to a
// weighted length, wide characters counting double, by one of four rules.
// Check() is meant for the field's value-changed event.
//
// Lengths are counted in 16-bit text units, as the field's character limit
// is. A character outside the basic plane (two units) is never cut in half:
// a cut that would keep only its first unit drops it. Under rule ASCII it
// weighs 2 as a whole (the ASCII encoder turns the pair into one question
// mark); the other rules weigh each of its two units 2, so 4.
#include <string>
#include <string_view>

#include "engine/scene/Behaviour.h"

namespace engine {
class InputField;
}

class InputLengthLimit : public engine::Behaviour {
 public:
  enum class SplitType { ASCII = 1, GB = 2, Unicode = 3, UTF8 = 4 };

  SplitType m_SplitType = SplitType::ASCII;

  void Start() override;

  // Sets the field's text to its cut by m_SplitType.
  void Check();
  // The field's current text cut by `checkType` (1..4); empty for any other
  // rule or without a field.
  std::string GetSplitName(int checkType) const;

  // The cut itself: `text` (UTF-8) to at most `limit` + 1 units, then to the
  // longest start whose weights add up to at most `limit`. Empty for a rule
  // outside 1..4.
  static std::string CutText(std::string_view text, int limit, int checkType);

  engine::InputField* input = nullptr;
  int limieCount = 0;
};
