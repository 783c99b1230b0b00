/*
 * Opens the TCP connection, writes queued frames from a send thread and turns received bytes into
 * messages. DoConnect creates the socket and resolves the host, then leaves the connecting to
 * BeginConnect. SendMessage and SendLoop meet at the queue and the semaphore: one adds a frame and
 * a unit, the other takes a unit and writes what the queue holds. DoReceive has the ring cut the
 * frames and passes them to the receive queue as one batch.
 */
#include "src/net/QxTcpNetwork.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "src/core/Logger.h"
#include "src/net/IPv6SupportMidleware.h"
#include "src/net/SendMessageQueue.h"
#include "src/net/StreamBufferPool.h"

namespace Networks {

using CustomDataStruct::ByteArray;
using CustomDataStruct::StreamBuffer;
using CustomDataStruct::StreamBufferPool;

namespace {

void RecycleAll(std::vector<ByteArray>& list) {
  for (auto& bytes : list) StreamBufferPool::RecycleBuffer(bytes);
  list.clear();
}

}  // namespace

QxTcpNetwork::QxTcpNetwork(int maxBytesOnceSent, int maxReceiveBuffer)
    : QxNetworkBase(maxBytesOnceSent, maxReceiveBuffer), mSendMsgQueue(std::make_unique<SendMessageQueue>(10)) {
  mSendWakeFd = MakeWakeFd();
}

QxTcpNetwork::~QxTcpNetwork() {
  // The send thread uses the queue, the semaphore and mSendWakeFd, so it has to be joined before
  // the descriptor is closed and the members are destroyed.
  QxTcpNetwork::Dispose();
  // Threads started by hand without a socket aren't ended by Close.
  QxTcpNetwork::StopAllThread();
  ::close(mSendWakeFd);
}

void QxTcpNetwork::Dispose() {
  mSendMsgQueue->Dispose();
  Close();
}

void QxTcpNetwork::DoClose() { QxNetworkBase::DoClose(); }

// ---- connect ------------------------------------------------------------------

void QxTcpNetwork::DoConnect() {
  int family = AF_INET;
  std::string newIp;
  // This can change both the address and the family, so it runs before the socket is created. The
  // changed address stays in mIp.
  IPv6SupportMidleware::getIPType(mIp, std::to_string(mPort), newIp, family);
  if (!newIp.empty()) mIp = newIp;

  mSocketClosing = false;
  mSocketConnected = false;
  const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
  if (fd < 0) RaiseSocketError(errno);
  mClientSocket = fd;

  // The socket is already in mClientSocket, so it stays with the client when this throws. Port
  // 65535 passes, 65536 doesn't.
  if (mPort < 0 || mPort > 65535) throw std::out_of_range("port " + std::to_string(mPort) + " is out of range");
  // Resolved here, on the caller's thread; a failure surfaces as the
  // asynchronous connect's failure.
  addrinfo hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string port = std::to_string(mPort);
  const int rc = ::getaddrinfo(mIp.c_str(), port.c_str(), &hints, &found);
  std::optional<ConnectTarget> target;
  std::string failure;
  // Only the first address found is used. It is copied because freeaddrinfo releases the list
  // while the connect thread still needs the target.
  if (rc == 0 && found && found->ai_addrlen <= sizeof(sockaddr_storage)) {
    target.emplace();
    std::memcpy(&target->address, found->ai_addr, found->ai_addrlen);
    target->length = found->ai_addrlen;
  } else {
    failure = "cannot resolve host '" + mIp + "': " + (rc != 0 ? ::gai_strerror(rc) : "no address");
  }
  if (found) ::freeaddrinfo(found);
  BeginConnect(target, std::move(failure));
}

// ---- threads ------------------------------------------------------------------

void QxTcpNetwork::StartAllThread() {
  QxNetworkBase::StartAllThread();
  std::lock_guard<std::mutex> lock(mThreadLock);
  // A loop that ended by itself leaves its thread joinable, so a new one starts only after
  // StopAllThread has joined the old one.
  if (mSendThread.joinable()) return;
  // A signal left from an earlier stop would make WaitReady return false and cut the first blocked
  // frame short.
  Drain(mSendWakeFd);
  mSendWork = true;
  mSendThread = std::thread(&QxTcpNetwork::SendLoop, this);
}

void QxTcpNetwork::StopAllThread() {
  QxNetworkBase::StopAllThread();
  mSendMsgQueue->Dispose();
  std::lock_guard<std::mutex> lock(mThreadLock);
  if (!mSendThread.joinable()) return;
  // The flag is cleared before either wake-up, so the loop sees it whichever wait it leaves: the
  // extra unit ends WaitResource, the signal ends WaitReady in SendWhole.
  mSendWork = false;
  mSendSemaphore.ProduceResrouce();
  Signal(mSendWakeFd);
  mSendThread.join();
  Drain(mSendWakeFd);
}

// ---- sending ------------------------------------------------------------------

void QxTcpNetwork::SendMessage(ByteArray msgObj) {
  if (!msgObj) {
    Logger::LogError("SendMessage: no bytes to send");
    return;
  }
  // The frame goes in before its unit. The other way round, the send thread could spend the unit
  // on an empty queue and leave the frame lying until the next unit.
  mSendMsgQueue->Add(std::move(msgObj));
  mSendSemaphore.ProduceResrouce();
}

void QxTcpNetwork::SendLoop() {
  std::vector<ByteArray> sendList;
  sendList.reserve(10);
  try {
    while (mSendWork.load()) {
      const int fd = mClientSocket.load();
      // No unit is taken while the socket is unusable, so frames queued meanwhile still have
      // theirs once it connects.
      if (fd < 0 || !mSocketConnected.load()) {
        std::this_thread::sleep_for(kIdleWait);
        continue;
      }
      mSendSemaphore.WaitResource(1);
      // The count can run ahead of the queue (one unit per frame, one wake-up
      // may send many), so an empty queue simply loops.
      if (mSendMsgQueue->Empty()) continue;
      mSendMsgQueue->MoveTo(sendList);
      try {
        for (const ByteArray& bytes : sendList) {
          if (!mSendWork.load()) break;
          if (!SendWhole(fd, bytes)) break;
        }
      } catch (...) {
        // The outer handlers report the error, but the arrays go back to the pool first, sent or
        // not.
        RecycleAll(sendList);
        throw;
      }
      RecycleAll(sendList);
    }
  } catch (const SocketClosedError& e) {
    // SocketClosedError derives from std::runtime_error, so its handler has to come before the
    // general one.
    PostNetworkEvt(Slot::Closed, ESocketError::ERROR_2, e.what());
  } catch (const std::exception& e) {
    PostNetworkEvt(Slot::Closed, ESocketError::ERROR_1, e.what());
  }
  // Only CONNECTED becomes CLOSED; a CONNECTING set by a newer attempt is left as it is.
  SOCKSTAT connected = SOCKSTAT::CONNECTED;
  mStatus.compare_exchange_strong(connected, SOCKSTAT::CLOSED);
}

bool QxTcpNetwork::SendWhole(int fd, const ByteArray& bytes) {
  const uint8_t* data = bytes->data();
  size_t left = bytes->size();
  // The socket may accept part of a frame: if 600 of 1000 bytes go out, the next call starts at
  // byte 600 with 400 left.
  while (left > 0) {
    // Never raises SIGPIPE: a peer that went away is an error result, not the end of the process.
    const ssize_t n = ::send(fd, data, left, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (n >= 0) {
      data += n;
      left -= static_cast<size_t>(n);
      continue;
    }
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) {
      // The socket's buffer is full. Waiting here rather than in send lets a stop interrupt it,
      // possibly in mid-frame.
      if (!WaitReady(fd, POLLOUT, mSendWakeFd)) return false;
      continue;
    }
    const int err = errno;
    mSocketConnected = false;
    RaiseSocketError(err);
  }
  return true;
}

// ---- framing ------------------------------------------------------------------

void QxTcpNetwork::DoReceive(ReceiveRing& ring, int bytesRead) {
  // The receive thread's scratch list: it trades capacities with the queue,
  // so a steady flow allocates nothing.
  thread_local std::vector<Message> batch;
  try {
    mFramesCut = ring.Commit(bytesRead, batch);
    mReceiveMsgQueue->AddRange(batch);
  } catch (const std::exception& e) {
    // Commit takes back its own messages when it throws, so those found here are from a failed
    // AddRange.
    for (Message& m : batch) m.Release();
    batch.clear();
    // Native code has no stack trace to give, so that part stays empty.
    Logger::LogError("Tcp receive package err : {0}\n {1}", std::string(e.what()), std::string());
  }
}

}  // namespace Networks

// Script description (the members of the base come with it).
TOLVA_REFLECT {
  using namespace engine;
  using Networks::QxNetworkBase;
  using Networks::QxTcpNetwork;
  ClassBuilder<QxTcpNetwork>("Networks", "QxTcpNetwork")
      .Base<QxNetworkBase>()
      .Constructor<int, int>({"maxBytesOnceSent", "maxReceiveBuffer"});
}
