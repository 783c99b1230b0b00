#include "src/audio/AudioManager.h"
