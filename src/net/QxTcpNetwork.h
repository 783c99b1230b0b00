#pragma once
// QxTcpNetwork: the TCP client for the game server (see QxNetworkBase.h for
// the threads, the handlers, the results and the states).
//
// Wire format, frames back to back with no other delimiter:
//   offset 0  u16 big-endian  message id
//   offset 2  u16 big-endian  payload length N
//   offset 4  2 bytes         not interpreted
//   offset 6  N bytes         payload
// Received frames are cut in place out of the receive ring's buffers of
// maxReceiveBuffer bytes (ReceiveRing.h), which must hold the largest frame
// the server sends (6 + N); a longer frame can never complete and ends the
// receive thread with -4. A frame with N > 0 becomes a packet whose payload
// is a view into the ring; a frame with N = 0 becomes a packet with null
// bytes if its id is 20001 and is skipped otherwise. Outgoing frames are written exactly as given to
// SendMessage, whole and in call order; the client adds nothing.
#include <thread>
#include <vector>

#include "src/net/ISendMessageQueue.h"
#include "src/net/QxNetworkBase.h"
#include "src/net/QxSemaphore.h"

namespace Networks {

// A subclass's destructor calls Dispose() first: the worker threads call
// virtual members, so they must end before the subclass's part is destroyed.
class QxTcpNetwork : public QxNetworkBase {
 public:
  QxTcpNetwork(int maxBytesOnceSent, int maxReceiveBuffer);
  ~QxTcpNetwork() override;

  // Disposes the send queue (discarding what it holds, the first time), then Close().
  void Dispose() override;
  void StartAllThread() override;
  void StopAllThread() override;
  void DoClose() override;
  // Queues the whole frame and wakes the send thread; works in any state
  // (frames queued without a send thread wait for the next one). Null is
  // refused with an error log.
  void SendMessage(CustomDataStruct::ByteArray msgObj) override;

 protected:
  void DoConnect() override;
  // Cuts the frames the ring holds now (ReceiveRing::Commit) and queues them in one go.
  void DoReceive(ReceiveRing& ring, int bytesRead) override;

  std::thread mSendThread;
  std::atomic<bool> mSendWork{false};
  QxSemaphore mSendSemaphore;
  std::unique_ptr<ISendMessageQueue> mSendMsgQueue;

 private:
  void SendLoop();
  // Writes all of `bytes`; false if stopped (StopAllThread) before the end.
  bool SendWhole(int fd, const CustomDataStruct::ByteArray& bytes);

  int mSendWakeFd = -1;
};

}  // namespace Networks
