/*
 * Completes initialisation synchronously: Init calls back into ChannelManager before it returns.
 */
#include "src/core/TestChannel.h"

#include "src/core/ChannelManager.h"

void TestChannel::Init() { GameChannel::ChannelManager::instance().InitSDKComplete(""); }

void TestChannel::ShowUserCenter(int, std::string) {}
