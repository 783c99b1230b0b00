/*
 * Supplies the fallback answers for channels that override none of these hooks.
 */
#include "src/core/BaseChannel.h"

bool BaseChannel::IsInternalChannel() { return false; }

void BaseChannel::DataTrackInit() {}

bool BaseChannel::IsGooglePlay() { return false; }
