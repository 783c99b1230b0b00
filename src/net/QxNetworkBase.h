#pragma once
// QxNetworkBase: the game-server client's connection, threads and main-thread
// delivery; QxTcpNetwork adds the TCP socket, the send thread and the framing.
//
// Use (main thread):
//   client.SetHostPort(host, port); set OnConnect / OnClosed / ReceivePkgHandle;
//   client.Connect();                 // returns at once
//   every frame: client.UpdateNetwork();   // packets first, then handler calls
//   client.SendMessage(frame);        // a whole frame built by the caller; never blocks
//   client.Close() / client.Dispose();
//
// Threads: the caller's (main) thread; one connect thread per Connect, which
// runs the completion; per connection one receive thread and one send thread.
// Handlers are only ever called inside UpdateNetwork, on its thread. Worker
// threads hand their events over through a list of their own and never wait
// on the event lock, so a handler may call Connect, Close or StopAllThread
// (which join the workers) without deadlock; events that such a call queues
// on this thread are delivered in the same pass. Status and work flags are
// atomics; the handler fields lock themselves.
//
// Results (ESocketError) and texts:
//    0 OnConnect  connected                                  "Connect successfully"
//   -1 OnClosed   the asynchronous connect failed             "Connect failed"
//   -1 OnClosed   send thread: any error but a closed socket  the error text
//   -2 OnClosed   send thread: closed socket                  the error text
//   -3 OnClosed   receive thread: closed socket, or the server closed the
//                 stream ("receive from server 0 bytes,closed it")
//   -3 OnConnect  Connect: closed socket before the connect began
//   -4 OnClosed   receive thread: any other error, e.g. a frame longer than
//                 the receive buffer ("Receive from sever no enough buff size:" + fill)
//   -4 OnConnect  Connect: any other error before the connect began
//   -4 OnClosed   Close failed
//   -5 OnClosed   Close                                      "Disconnected!"
// Connect, Close, the threads and UpdateNetwork never throw to the caller.
//
// States: CLOSED -(Connect began)-> CONNECTING -(connected, threads started)->
// CONNECTED. A failed asynchronous connect leaves CONNECTING (and the socket,
// until Close or Connect). Close (also from Connect and Dispose) -> CLOSED. The
// end of either worker loop turns CONNECTED into CLOSED; the socket and the
// other thread stay until Close. Close while connecting cancels the connect
// without an event of its own (its -5 says it). A client can be connected
// again any number of times, also after Dispose.
//
// Ownership of bytes: a payload handed to ReceivePkgHandle is a view of the
// receive ring (ReceiveRing.h), where the receive thread cut it out of the
// stream; it is valid until the handler returns, and its bytes are read again
// by later packets, so a handler that keeps bytes copies them
// (PacketBytes::Keep). An array given to SendMessage belongs to the client: it
// goes to the pool once sent or discarded.
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "src/net/ByteArray.h"
#include "src/net/ESocketError.h"
#include "src/net/IMessageQueue.h"
#include "src/net/Message.h"
#include "src/net/PacketBytes.h"
#include "src/net/QxNetworkEvt.h"
#include "src/net/ReceiveRing.h"
#include "src/net/SOCKSTAT.h"
#include "src/net/StreamBuffer.h"

namespace Networks {

class QxNetworkBase {
 public:
  // One packet: (bytes, msgId, msgLen); bytes is null for the empty packet 20001.
  using PackageHandle = std::function<void(const CustomDataStruct::PacketBytes& bytes, int msgId, int msgLen)>;

  QxNetworkBase(int maxBytesOnceSent, int maxReceiveBuffer);
  virtual ~QxNetworkBase();
  QxNetworkBase(const QxNetworkBase&) = delete;
  QxNetworkBase& operator=(const QxNetworkBase&) = delete;

  // The handlers. An event is queued only if its handler is set when it happens.
  NetworkEvtHandle OnConnect() const;
  void SetOnConnect(NetworkEvtHandle handler);
  NetworkEvtHandle OnClosed() const;
  void SetOnClosed(NetworkEvtHandle handler);
  PackageHandle ReceivePkgHandle() const;
  void SetReceivePkgHandle(PackageHandle handler);

  void SetHostPort(const std::string& ip, int port);
  // Closes any connection, then begins a new one; only name resolution blocks.
  void Connect();
  bool IsConnect() const { return mStatus.load() == SOCKSTAT::CONNECTED; }
  // The socket's descriptor, or -1 when there is none.
  int ClientSocket() const { return mClientSocket.load(); }

  virtual void Dispose();

 protected:
  // How long a worker waits before re-testing its flag while there is no usable socket.
  static constexpr std::chrono::milliseconds kIdleWait{1};
  // The receive loop has ended: a connected client is closed now.
  void MarkReceiveEnded();

  virtual void DoConnect() = 0;
  // Connect completion, on the connect thread: threads, status, OnConnect(0).
  virtual void OnConnected();

 public:
  virtual void StartAllThread();
  virtual void StopAllThread();
  virtual void DoClose();
  virtual void Close();

 protected:
  // `bytesRead` more bytes are in the ring: cuts the frames and queues them (receive thread).
  virtual void DoReceive(ReceiveRing& ring, int bytesRead) = 0;

 public:
  virtual void UpdateNetwork();
  virtual void SendMessage(CustomDataStruct::ByteArray msgObj);

 protected:
  // The kind of error that the socket was closed or destroyed under an operation.
  class SocketClosedError : public std::runtime_error {
   public:
    SocketClosedError(const std::string& message, std::string objectName)
        : std::runtime_error(message), objectName_(std::move(objectName)) {}
    const std::string& objectName() const { return objectName_; }

   private:
    std::string objectName_;
  };

  struct ConnectTarget {
    sockaddr_storage address{};
    socklen_t length = 0;
  };

  // Throws the error of a failed socket call: a SocketClosedError if the
  // socket was closed under it, else std::runtime_error with the system's text.
  [[noreturn]] void RaiseSocketError(int err) const;
  // Starts the connect thread for the socket in mClientSocket; with no target
  // it fails at once with `failure` as its error.
  void BeginConnect(std::optional<ConnectTarget> target, std::string failure);
  // Waits until `fd` is ready for `events` (true) or `wakeFd` is signalled (false).
  static bool WaitReady(int fd, short events, int wakeFd);
  static void Signal(int wakeFd);
  static void Drain(int wakeFd);
  static int MakeWakeFd();

  // Queue an event for the main thread: AddNetworkEvt on the caller's thread,
  // PostNetworkEvt on worker threads.
  enum class Slot { Connect, Closed };
  void AddNetworkEvt(Slot slot, int result, const std::string& msg);
  void PostNetworkEvt(Slot slot, int result, const std::string& msg);

  std::vector<QxNetworkEvt> mNetworkEvtList;  // main thread, under mNetworkEvtLock
  std::recursive_mutex mNetworkEvtLock;
  int mMaxBytesOnceSent;  // kept; frames are never split
  int mMaxReceiveBuffer;
  std::atomic<int> mClientSocket{-1};
  std::string mIp;
  int mPort = 0;
  std::atomic<SOCKSTAT> mStatus{SOCKSTAT::CLOSED};
  std::thread mReceiveThread;
  std::atomic<bool> mReceiveWork{false};
  std::vector<Message> mTempMsgList;
  // Declared before the queue, so it outlives the packets that point into it.
  std::unique_ptr<ReceiveRing> mReceiveRing;
  std::unique_ptr<IMessageQueue> mReceiveMsgQueue;

  // Socket state: connected as of the last operation, and closing under Close.
  std::atomic<bool> mSocketConnected{false};
  std::atomic<bool> mSocketClosing{false};
  // Guards starting and stopping the worker threads.
  std::mutex mThreadLock;
  // Set by DoReceive (receive thread): the frames it cut from the buffer.
  int mFramesCut = 0;

 private:
  void ReceiveLoop();
  void ConnectCompletion(int fd, std::optional<ConnectTarget> target, std::string failure);
  // Ends the connect thread, if any, without an event.
  void CancelConnect();
  void TakePostedEvents();
  void DeliverPackets();
  void DeliverEvents();
  NetworkEvtHandle Handler(Slot slot) const;

  mutable std::mutex mHandlerLock;
  std::shared_ptr<const NetworkEvtHandle> mOnConnect;
  std::shared_ptr<const NetworkEvtHandle> mOnClosed;
  std::shared_ptr<const PackageHandle> mReceivePkgHandle;
  std::atomic<unsigned> mReceivePkgHandleVersion{0};


  std::mutex mPostedEvtLock;
  std::vector<QxNetworkEvt> mPostedEvtList;  // from worker threads, under mPostedEvtLock
  std::atomic<bool> mHasPostedEvts{false};
  std::atomic<bool> mHasEvts{false};  // mNetworkEvtList may hold events

  std::thread mConnectThread;
  int mConnectCancelFd = -1;
  int mReceiveWakeFd = -1;
  bool mDeliveringPackets = false;
  bool mDeliveringEvents = false;
};

}  // namespace Networks
