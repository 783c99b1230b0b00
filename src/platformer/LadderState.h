#pragma once
// LadderState: the player's relation to a ladder, kept by PlayerCollider
// for the scripts (the collider itself never reads it).
#include <cstdint>

enum class LadderState : int32_t { NONE = 0, UP_LADDER = 1, DOWN_LADDER = 2, BOTH_LADDER = 3, LADDERING = 4 };
