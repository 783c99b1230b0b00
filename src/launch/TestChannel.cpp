/*
 * Reports SDK initialisation as complete without starting any SDK.
 */
#include "src/launch/TestChannel.h"

#include "src/launch/ChannelManager.h"

// InitSDKComplete runs before Init returns.
void TestChannel::Init() { GameChannel::ChannelManager::instance().InitSDKComplete(""); }

void TestChannel::ShowUserCenter(int, std::string) {}
