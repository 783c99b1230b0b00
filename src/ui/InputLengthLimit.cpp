#include "src/ui/InputLengthLimit.h"

#include <string>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/text/Utf8.h"
#include "engine/ui/InputField.h"

namespace {

// The weight of one character under a rule.
int LimitWeight(char32_t c, InputLengthLimit::SplitType rule) {
  const bool pair = c > 0xFFFF;
  switch (rule) {
    case InputLengthLimit::SplitType::ASCII:
      // ASCII encodes itself; everything else (and '?', which an unknown
      // character turns into) counts double, a surrogate pair as one character.
      return c < 0x80 && c != U'?' ? 1 : 2;
    case InputLengthLimit::SplitType::GB:  // the default encoding is UTF-8 here
    case InputLengthLimit::SplitType::UTF8:
      return c < 0x80 ? 1 : (pair ? 4 : 2);
    case InputLengthLimit::SplitType::Unicode:
      return c <= 0xFF ? 1 : (pair ? 4 : 2);
  }
  return 2;
}

}  // namespace

std::string InputLengthLimit::CutText(std::string_view text, int limit, int checkType) {
  if (checkType < 1 || checkType > 4) return {};
  const auto rule = static_cast<SplitType>(checkType);
  // Only the first limit + 1 units are looked at; a character that doesn't
  // fit in them whole ends the walk.
  const long maxUnits = static_cast<long>(limit) + 1;
  std::string out;
  long units = 0;
  long sum = 0;
  size_t i = 0;
  while (i < text.size()) {
    const char32_t c = engine::NextCodepoint(text, i);
    const int width = c > 0xFFFF ? 2 : 1;
    if (units + width > maxUnits) break;  // past the cut, or only half a pair inside it
    units += width;
    sum += LimitWeight(c, rule);
    if (sum > limit) break;
    engine::AppendUtf8(out, c);
  }
  return out;
}

void InputLengthLimit::Start() {
  input = GetComponent<engine::InputField>();
  if (input) limieCount = input->characterLimit();
}

std::string InputLengthLimit::GetSplitName(int checkType) const {
  if (!input) return {};
  return CutText(input->text(), limieCount, checkType);
}

void InputLengthLimit::Check() {
  if (!input) return;
  std::string cut = GetSplitName(static_cast<int>(m_SplitType));
  if (cut != input->text()) input->set_text(std::move(cut));
}

// Script and content description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<InputLengthLimit::SplitType>("InputLengthLimit", "SplitType")
      .Member("ASCII", InputLengthLimit::SplitType::ASCII)
      .Member("GB", InputLengthLimit::SplitType::GB)
      .Member("Unicode", InputLengthLimit::SplitType::Unicode)
      .Member("UTF8", InputLengthLimit::SplitType::UTF8);
  ClassBuilder<InputLengthLimit>("", "InputLengthLimit")
      .Base<Behaviour>()
      .Field("m_SplitType", &InputLengthLimit::m_SplitType)
      .Field("input", &InputLengthLimit::input)
      .Field("limieCount", &InputLengthLimit::limieCount)
      .Method("Check", &InputLengthLimit::Check)
      .Method("GetSplitName", &InputLengthLimit::GetSplitName, {"checkType"});
}
