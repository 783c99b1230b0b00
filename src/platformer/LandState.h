#pragma once
// LandState: where a character mover stands. ARISING and FALLING apply the
// vertical velocity; GROUNDED and LADDERING do not. Only scripts set
// LADDERING.
#include <cstdint>

enum class LandState : int32_t { ARISING = 0, FALLING = 1, GROUNDED = 2, LADDERING = 3 };
