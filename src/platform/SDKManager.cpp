/*
 * Supplies a start-up coroutine that finishes without doing work and an empty Restart.
 */
#include "src/platform/SDKManager.h"

namespace SDK {

engine::Routine SDKManager::Initialize() { co_return; }

void SDKManager::Restart() {}

}  // namespace SDK
