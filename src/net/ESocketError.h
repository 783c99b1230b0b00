#pragma once
// ESocketError: the `result` values of the network client's connect and
// closed handlers. Where each arises is listed in QxNetworkBase.h.
#include <cstdint>

class ESocketError {
 public:
  static constexpr int32_t NORMAL = 0;    // connected
  static constexpr int32_t ERROR_1 = -1;  // the connect failed, or sending failed
  static constexpr int32_t ERROR_2 = -2;  // sending hit a closed socket
  static constexpr int32_t ERROR_3 = -3;  // receiving hit a closed socket (or the server closed the stream)
  static constexpr int32_t ERROR_4 = -4;  // any other receive, connect or close failure
  static constexpr int32_t ERROR_5 = -5;  // closed by Close()

  ESocketError() = delete;
};
