#pragma once
// QxNetworkEvt: one handler call queued for the main thread (see
// QxNetworkBase::UpdateNetwork). The handler is taken from the client's
// field when the event happens; an event is queued only if one is set.
#include <functional>
#include <string>
#include <utility>

namespace Networks {

class QxNetworkBase;

// A connect or closed handler: (sender, result, msg); `result` is one of
// ESocketError. `sender` is the client, valid for the duration of the call.
using NetworkEvtHandle = std::function<void(QxNetworkBase* sender, int result, const std::string& msg)>;

struct QxNetworkEvt {
  QxNetworkEvt(QxNetworkBase* s, int r, std::string m, NetworkEvtHandle h)
      : sender(s), result(r), msg(std::move(m)), evtHandle(std::move(h)) {}

  QxNetworkBase* sender;
  int result;
  std::string msg;
  NetworkEvtHandle evtHandle;
};

}  // namespace Networks
