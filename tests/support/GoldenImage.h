#pragma once
// Pictures checked as pictures: an image compared with a stored golden PNG
// under tests/fixtures/golden/, pixel by pixel with a threshold.
//
// An image matches when it has the golden's size and no channel of any
// pixel differs from the golden's by more than `threshold` (0..255). On a
// mismatch the actual image is written to golden-actual/<name>.png below the
// folder the test runs in (the build's test folder), and the failure says
// where. With TOLVA_UPDATE_GOLDEN=1 in the environment the golden is
// rewritten from the actual image instead (look at it before committing).
#include <gtest/gtest.h>

#include <string>

#include "engine/assets/Texture2D.h"

namespace tolva::test {

// The golden file of `name`: tests/fixtures/golden/<name>.png in the source tree.
std::string GoldenPath(const std::string& name);

::testing::AssertionResult MatchesGolden(const engine::Texture2D& actual, const std::string& name, int threshold = 2);

}  // namespace tolva::test
