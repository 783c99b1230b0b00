#pragma once
// SOCKSTAT: the network client's connection state (see QxNetworkBase.h for
// the transitions).
#include <cstdint>

namespace Networks {

enum class SOCKSTAT : int32_t {
  CLOSED = 0,
  CONNECTING = 1,
  CONNECTED = 2,
};

}  // namespace Networks
