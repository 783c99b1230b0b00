#pragma once
// AudioManager: music and sound players for the scripts.
#include "src/core/MonoSingleton.h"

class AudioManager : public MonoSingleton<AudioManager> {};
