#pragma once
// GameHelp: a launch-scene component without behaviour; scenes may carry it.
#include "engine/scene/Behaviour.h"

class GameHelp : public engine::Behaviour {};
