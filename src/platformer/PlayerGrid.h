#pragma once
// PlayerGrid: a marker the level's author puts on the player's grid object
// (see GridAttr.h).
#include "engine/scene/Behaviour.h"

class PlayerGrid : public engine::Behaviour {};
