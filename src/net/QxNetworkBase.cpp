/*
 * Runs a client socket with a connect thread and a receive thread, and calls the handlers on the
 * thread that calls UpdateNetwork. BeginConnect starts the connect thread, whose success starts
 * the receive thread; that one reads into the ring and calls DoReceive. Received packets wait in
 * the message queue, and worker events in a posted list, until UpdateNetwork takes them. Closing
 * wakes the threads, joins them and only then closes the descriptor. Where both event locks are
 * held, mNetworkEvtLock is taken before mPostedEvtLock.
 */
#include "engine/core/ExceptionText.h"
#include "src/net/QxNetworkBase.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <system_error>
#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "src/core/Logger.h"
#include "src/net/MessageQueue.h"
#include "src/net/StreamBufferPool.h"

namespace Networks {

using CustomDataStruct::ByteArray;
using CustomDataStruct::StreamBuffer;
using CustomDataStruct::StreamBufferPool;

QxNetworkBase::QxNetworkBase(int maxBytesOnceSent, int maxReceiveBuffer)
    : mMaxBytesOnceSent(maxBytesOnceSent),
      mMaxReceiveBuffer(maxReceiveBuffer),
      mReceiveRing(std::make_unique<ReceiveRing>(maxReceiveBuffer)),
      mReceiveMsgQueue(std::make_unique<MessageQueue>(10)) {
  mConnectCancelFd = MakeWakeFd();
  mReceiveWakeFd = MakeWakeFd();
}

QxNetworkBase::~QxNetworkBase() {
  // The derived class has closed already; this catches what a subclass left.
  CancelConnect();
  QxNetworkBase::StopAllThread();
  const int fd = mClientSocket.exchange(-1);
  if (fd >= 0) ::close(fd);
  ::close(mConnectCancelFd);
  ::close(mReceiveWakeFd);
}

// ---- handlers -----------------------------------------------------------------

NetworkEvtHandle QxNetworkBase::OnConnect() const {
  std::lock_guard<std::mutex> lock(mHandlerLock);
  return mOnConnect ? *mOnConnect : NetworkEvtHandle();
}

void QxNetworkBase::SetOnConnect(NetworkEvtHandle handler) {
  auto h = handler ? std::make_shared<const NetworkEvtHandle>(std::move(handler)) : nullptr;
  std::lock_guard<std::mutex> lock(mHandlerLock);
  mOnConnect = std::move(h);
}

NetworkEvtHandle QxNetworkBase::OnClosed() const {
  std::lock_guard<std::mutex> lock(mHandlerLock);
  return mOnClosed ? *mOnClosed : NetworkEvtHandle();
}

void QxNetworkBase::SetOnClosed(NetworkEvtHandle handler) {
  auto h = handler ? std::make_shared<const NetworkEvtHandle>(std::move(handler)) : nullptr;
  std::lock_guard<std::mutex> lock(mHandlerLock);
  mOnClosed = std::move(h);
}

QxNetworkBase::PackageHandle QxNetworkBase::ReceivePkgHandle() const {
  std::lock_guard<std::mutex> lock(mHandlerLock);
  return mReceivePkgHandle ? *mReceivePkgHandle : PackageHandle();
}

void QxNetworkBase::SetReceivePkgHandle(PackageHandle handler) {
  auto h = handler ? std::make_shared<const PackageHandle>(std::move(handler)) : nullptr;
  std::lock_guard<std::mutex> lock(mHandlerLock);
  mReceivePkgHandle = std::move(h);
  // DeliverPackets compares this count before each packet and takes the handler lock again only
  // when it has changed.
  mReceivePkgHandleVersion.fetch_add(1);
}

NetworkEvtHandle QxNetworkBase::Handler(Slot slot) const {
  std::lock_guard<std::mutex> lock(mHandlerLock);
  const auto& h = slot == Slot::Connect ? mOnConnect : mOnClosed;
  return h ? *h : NetworkEvtHandle();
}

// ---- events -------------------------------------------------------------------

void QxNetworkBase::AddNetworkEvt(Slot slot, int result, const std::string& msg) {
  // The handler is fixed when the event is queued, so replacing it later doesn't affect this
  // event. With none set, the event is dropped.
  NetworkEvtHandle handler = Handler(slot);
  if (!handler) return;
  // Recursive, because a handler called by DeliverEvents, which holds this lock, may call Close
  // and so queue an event on the same thread.
  std::lock_guard<std::recursive_mutex> lock(mNetworkEvtLock);
  // Worker events that happened before this one go first.
  TakePostedEvents();
  mNetworkEvtList.emplace_back(this, result, msg, std::move(handler));
  mHasEvts.store(true);
}

void QxNetworkBase::PostNetworkEvt(Slot slot, int result, const std::string& msg) {
  NetworkEvtHandle handler = Handler(slot);
  if (!handler) return;
  // Takes only the posted list's lock. mNetworkEvtLock is held while event handlers run, and a
  // handler may call Close, which joins the workers; a worker waiting here for that lock would
  // never end.
  std::lock_guard<std::mutex> lock(mPostedEvtLock);
  mPostedEvtList.emplace_back(this, result, msg, std::move(handler));
  mHasPostedEvts.store(true);
}

// The caller holds mNetworkEvtLock, since this appends to mNetworkEvtList.
void QxNetworkBase::TakePostedEvents() {
  if (!mHasPostedEvts.load()) return;  // the usual frame: nothing to take
  std::lock_guard<std::mutex> lock(mPostedEvtLock);
  for (QxNetworkEvt& evt : mPostedEvtList) mNetworkEvtList.push_back(std::move(evt));
  mPostedEvtList.clear();
  // Cleared under the same lock that PostNetworkEvt holds to set it, so no posted event is left
  // without its flag.
  mHasPostedEvts.store(false);
  mHasEvts.store(true);
}

void QxNetworkBase::UpdateNetwork() {
  if (mHasPostedEvts.load()) {
    // Events posted so far follow every packet queued before them, which the
    // packet step below takes in full.
    std::lock_guard<std::recursive_mutex> lock(mNetworkEvtLock);
    // An event posted after this point normally waits for the next update, because packets queued
    // ahead of it may have missed this update's MoveTo.
    TakePostedEvents();
  }
  DeliverPackets();
  DeliverEvents();
}

void QxNetworkBase::DeliverPackets() {
  // A nested call must not touch mTempMsgList, which the outer call is walking.
  if (mDeliveringPackets || mReceiveMsgQueue->Empty()) return;  // a handler calling UpdateNetwork
  mDeliveringPackets = true;
  // Takes the whole queue under one lock, so the handlers run without it and the receive thread
  // can go on adding.
  mReceiveMsgQueue->MoveTo(mTempMsgList);
  std::shared_ptr<const PackageHandle> handler;
  unsigned version = 0;
  // Copies the pointer, not the function, and keeps the handler in use alive if it is replaced
  // during its own call.
  auto refresh = [&] {
    std::lock_guard<std::mutex> lock(mHandlerLock);
    handler = mReceivePkgHandle;
    version = mReceivePkgHandleVersion.load();
  };
  refresh();
  try {
    for (const Message& m : mTempMsgList) {
      if (mReceivePkgHandleVersion.load() != version) refresh();  // a handler replaced the handler
      if (handler) (*handler)(m.payload(), m.msgId, m.msgLen);
    }
  } catch (...) {
    // The try surrounds the whole loop: a throw ends the calls for this batch, and the remaining
    // packets are only released.
    Logger::LogError("Got the fucking exception :" + engine::CurrentExceptionText());
  }
  // Every payload goes back, delivered or not: one release per run of
  // packets from the same chunk.
  ReceiveChunk* run = nullptr;
  // Packets from chunks A, A, B give A->Release(2) and B->Release(1), where Message::Release would
  // drop one hold at a time.
  int runLength = 0;
  for (Message& m : mTempMsgList) {
    if (m.chunk != run) {
      if (run) run->Release(runLength);
      run = m.chunk;
      runLength = 0;
    }
    if (m.chunk) {
      ++runLength;
      // Cleared so that m.Release() below can't drop this hold a second time.
      m.chunk = nullptr;
    }
    if (m.bytes) m.Release();
  }
  if (run) run->Release(runLength);
  mTempMsgList.clear();
  mDeliveringPackets = false;
}

void QxNetworkBase::DeliverEvents() {
  if (!mHasEvts.load()) return;  // the usual frame: nothing to deliver
  std::lock_guard<std::recursive_mutex> lock(mNetworkEvtLock);
  if (mDeliveringEvents) return;  // a handler calling UpdateNetwork: the outer pass delivers
  mDeliveringEvents = true;
  try {
    // The length is read again before each call: events queued by a handler
    // on this thread are delivered in this pass.
    for (size_t i = 0; i < mNetworkEvtList.size(); ++i) {
      // Moved out first, because a handler may append to the list, and growing it would invalidate
      // a reference into it.
      QxNetworkEvt evt = std::move(mNetworkEvtList[i]);
      if (evt.evtHandle) evt.evtHandle(evt.sender, evt.result, evt.msg);
    }
  } catch (...) {
    Logger::LogError("Got exception :" + engine::CurrentExceptionText());
  }
  // After a throw, this also discards the events not yet delivered.
  mNetworkEvtList.clear();
  mHasEvts.store(false);
  mDeliveringEvents = false;
}

// ---- connect and close --------------------------------------------------------

void QxNetworkBase::SetHostPort(const std::string& ip, int port) {
  mIp = ip;
  mPort = port;
}

// Ends an earlier connection before the new attempt. A failure thrown by DoConnect goes to the
// connect handler, whereas one met on the connect thread goes to the closed handler as ERROR_1.
void QxNetworkBase::Connect() {
  Close();
  try {
    DoConnect();
  } catch (const SocketClosedError& e) {
    mStatus = SOCKSTAT::CLOSED;
    AddNetworkEvt(Slot::Connect, ESocketError::ERROR_3, e.what());
  } catch (...) {
    mStatus = SOCKSTAT::CLOSED;
    AddNetworkEvt(Slot::Connect, ESocketError::ERROR_4, engine::CurrentExceptionText());
  }
}

void QxNetworkBase::BeginConnect(std::optional<ConnectTarget> target, std::string failure) {
  // Joins an earlier thread, as assigning to a joinable std::thread ends the program. The drain
  // then keeps an old signal from cancelling this attempt.
  CancelConnect();
  Drain(mConnectCancelFd);
  // Before the thread starts, so a fast completion isn't overwritten.
  mStatus = SOCKSTAT::CONNECTING;
  mConnectThread = std::thread(&QxNetworkBase::ConnectCompletion, this, mClientSocket.load(), target,
                               std::move(failure));
}

void QxNetworkBase::ConnectCompletion(int fd, std::optional<ConnectTarget> target, std::string failure) {
  try {
    // An empty target carries a failure found before the thread started, so it is reported the
    // same way as a refused connection.
    if (!target) throw std::runtime_error(failure);
    const int flags = ::fcntl(fd, F_GETFL);
    // Non-blocking, so that the waiting happens in WaitReady, where CancelConnect can interrupt
    // it. The original flags are put back once connected.
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0) RaiseSocketError(errno);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&target->address), target->length) != 0) {
      if (errno != EINPROGRESS) RaiseSocketError(errno);
      if (!WaitReady(fd, POLLOUT, mConnectCancelFd)) return;  // cancelled by Close
      int err = 0;
      socklen_t len = sizeof(err);
      // Being writable says only that the attempt has ended; SO_ERROR says whether it succeeded.
      if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) RaiseSocketError(errno);
      if (err != 0) RaiseSocketError(err);
    }
    if (::fcntl(fd, F_SETFL, flags) < 0) RaiseSocketError(errno);
    mSocketConnected = true;
    OnConnected();
  } catch (...) {
    const std::string text = engine::CurrentExceptionText();
    std::fprintf(stdout, "%s\n", text.c_str());
    std::fflush(stdout);
    PostNetworkEvt(Slot::Closed, ESocketError::ERROR_1, "Connect failed");
  }
}

void QxNetworkBase::OnConnected() {
  // Connected before the workers start, so a worker that ends at once leaves CLOSED behind.
  mStatus = SOCKSTAT::CONNECTED;
  StartAllThread();
  PostNetworkEvt(Slot::Connect, ESocketError::NORMAL, "Connect successfully");
}

void QxNetworkBase::CancelConnect() {
  if (!mConnectThread.joinable()) return;
  // The signal stays readable until drained, so it works even if the thread hasn't reached its
  // wait yet.
  Signal(mConnectCancelFd);
  mConnectThread.join();
  Drain(mConnectCancelFd);
}

void QxNetworkBase::Close() {
  // Without a socket there is no event, so a second Close isn't reported again.
  if (mClientSocket.load() < 0) return;
  try {
    mStatus = SOCKSTAT::CLOSED;
    DoClose();
    // Queued once the threads have ended, so an ERROR_3 that the receive thread posted on its way
    // out comes ahead of it.
    AddNetworkEvt(Slot::Closed, ESocketError::ERROR_5, "Disconnected!");
  } catch (...) {
    AddNetworkEvt(Slot::Closed, ESocketError::ERROR_4, engine::CurrentExceptionText());
  }
}

void QxNetworkBase::DoClose() {
  const int fd = mClientSocket.load();
  if (fd < 0) return;
  // Comes first: until it is joined, the connect thread could still start the receive thread
  // through OnConnected.
  CancelConnect();
  // Wakes the workers' blocking calls; the descriptor itself is closed only
  // after they have ended, so they never touch a reused number.
  mSocketClosing = true;
  ::shutdown(fd, SHUT_RDWR);
  mSocketConnected = false;
  if (mSocketConnected.load()) throw std::runtime_error("Should close socket first!");
  mClientSocket = -1;
  StopAllThread();
  ::close(fd);
}

void QxNetworkBase::Dispose() { Close(); }

// The base class sends nothing and ignores the array.
void QxNetworkBase::SendMessage(ByteArray /*msgObj*/) {}

// ---- threads ------------------------------------------------------------------

void QxNetworkBase::StartAllThread() {
  std::lock_guard<std::mutex> lock(mThreadLock);
  // A thread that ended by itself stays joinable, so a new one starts only after StopAllThread has
  // joined the old one.
  if (mReceiveThread.joinable()) return;
  Drain(mReceiveWakeFd);
  mReceiveWork = true;
  mReceiveThread = std::thread(&QxNetworkBase::ReceiveLoop, this);
}

void QxNetworkBase::StopAllThread() {
  mReceiveMsgQueue->Dispose();
  std::lock_guard<std::mutex> lock(mThreadLock);
  if (!mReceiveThread.joinable()) return;
  // Cleared before the signal, so the woken thread finds it false when it tests its loop.
  mReceiveWork = false;
  Signal(mReceiveWakeFd);
  mReceiveThread.join();
  Drain(mReceiveWakeFd);
}

void QxNetworkBase::ReceiveLoop() {
  ReceiveRing& ring = *mReceiveRing;
  try {
    ring.Begin();
    while (mReceiveWork.load()) {
      const int fd = mClientSocket.load();
      if (fd < 0) {
        // DoClose sets the descriptor to -1 before it stops this thread, so the loop may idle here
        // until mReceiveWork turns false.
        std::this_thread::sleep_for(kIdleWait);
        continue;
      }
      int room = 0;
      uint8_t* at = ring.Space(&room);
      if (room == 0) {
        // The buffered bytes fill the whole buffer: a frame longer than it.
        Logger::LogError("MMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMMM");
        throw std::runtime_error("Receive from sever no enough buff size:" + std::to_string(ring.buffered()));
      }
      // A blocking receive that StopAllThread can interrupt: read what is
      // there, else wait for data or for the wake-up.
      const ssize_t n = ::recv(fd, at, static_cast<size_t>(room), MSG_DONTWAIT);
      // Zero bytes mean that the stream has ended, through the shutdown in DoClose or from the
      // server's side. Both are posted as ERROR_3, with different texts.
      if (n == 0) {
        if (mSocketClosing.load()) throw SocketClosedError("the socket was closed", "Socket");
        throw SocketClosedError("receive from server 0 bytes,closed it", "DisposeEX");
      }
      if (n < 0) {
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
          // The result isn't needed: after a wake-up the loop tests mReceiveWork, and otherwise
          // recv tries again.
          WaitReady(fd, POLLIN, mReceiveWakeFd);
          continue;
        }
        if (errno == EINTR) continue;
        const int err = errno;
        mSocketConnected = false;
        RaiseSocketError(err);
      }
      mFramesCut = 0;
      DoReceive(ring, static_cast<int>(n));
    }
  } catch (const SocketClosedError& e) {
    // Closed before the event is posted: a handler of OnClosed sees the client closed.
    MarkReceiveEnded();
    PostNetworkEvt(Slot::Closed, ESocketError::ERROR_3, e.what());
  } catch (...) {
    MarkReceiveEnded();
    PostNetworkEvt(Slot::Closed, ESocketError::ERROR_4, engine::CurrentExceptionText());
  }
  ring.End();
  MarkReceiveEnded();
}

void QxNetworkBase::MarkReceiveEnded() {
  SOCKSTAT connected = SOCKSTAT::CONNECTED;
  // Changes only CONNECTED, so a CONNECTING or CLOSED set by another thread isn't overwritten.
  mStatus.compare_exchange_strong(connected, SOCKSTAT::CLOSED);
}

// ---- socket helpers -----------------------------------------------------------

void QxNetworkBase::RaiseSocketError(int err) const {
  const std::string text = std::generic_category().message(err);
  // Separates a closed descriptor, or a close in progress, from other errors: in ReceiveLoop the
  // first gives ERROR_3, the second ERROR_4.
  if (mSocketClosing.load() || err == EBADF || err == ENOTSOCK) throw SocketClosedError(text, "Socket");
  throw std::runtime_error(text);
}

bool QxNetworkBase::WaitReady(int fd, short events, int wakeFd) {
  pollfd fds[2] = {{fd, events, 0}, {wakeFd, POLLIN, 0}};
  while (true) {
    const int rc = ::poll(fds, 2, -1);
    if (rc < 0) {
      if (errno == EINTR) continue;
      throw std::system_error(errno, std::generic_category(), "poll");
    }
    // The wake-up is tested first, so a cancel wins when the socket is ready too. It is the only
    // way out while the socket stays quiet, as poll has no time limit.
    if (fds[1].revents != 0) return false;
    if (fds[0].revents & POLLNVAL) throw SocketClosedError("the socket was closed", "Socket");
    // Readiness, an error or a hang-up: the next call on the socket tells which.
    if (fds[0].revents != 0) return true;
  }
}

void QxNetworkBase::Signal(int wakeFd) {
  const uint64_t one = 1;
  while (::write(wakeFd, &one, sizeof(one)) < 0 && errno == EINTR) {
  }
}

void QxNetworkBase::Drain(int wakeFd) {
  uint64_t value = 0;
  // One read returns the whole count and resets it: after two signals it gives 2, and the next
  // read fails because the descriptor is non-blocking, which ends the loop.
  while (::read(wakeFd, &value, sizeof(value)) > 0) {
  }
}

int QxNetworkBase::MakeWakeFd() {
  const int fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (fd < 0) throw std::system_error(errno, std::generic_category(), "eventfd");
  return fd;
}

}  // namespace Networks

// Script description. The handlers take script functions; the result codes
// and states are exported with the client.
TOLVA_REFLECT {
  using namespace engine;
  using Networks::QxNetworkBase;
  using Networks::SOCKSTAT;
  EnumBuilder<SOCKSTAT>("Networks", "SOCKSTAT")
      .Member("CLOSED", SOCKSTAT::CLOSED)
      .Member("CONNECTING", SOCKSTAT::CONNECTING)
      .Member("CONNECTED", SOCKSTAT::CONNECTED);
  ClassBuilder<ESocketError>("", "ESocketError")
      .Static()
      .Constant("NORMAL", ESocketError::NORMAL)
      .Constant("ERROR_1", ESocketError::ERROR_1)
      .Constant("ERROR_2", ESocketError::ERROR_2)
      .Constant("ERROR_3", ESocketError::ERROR_3)
      .Constant("ERROR_4", ESocketError::ERROR_4)
      .Constant("ERROR_5", ESocketError::ERROR_5);
  ClassBuilder<QxNetworkBase>("Networks", "QxNetworkBase")
      .Property("OnConnect", &QxNetworkBase::OnConnect, &QxNetworkBase::SetOnConnect)
      .Property("OnClosed", &QxNetworkBase::OnClosed, &QxNetworkBase::SetOnClosed)
      .Property("ReceivePkgHandle", &QxNetworkBase::ReceivePkgHandle, &QxNetworkBase::SetReceivePkgHandle)
      .Property("ClientSocket", &QxNetworkBase::ClientSocket)
      .Method("SetHostPort", &QxNetworkBase::SetHostPort, {"ip", "port"})
      .Method("Connect", &QxNetworkBase::Connect)
      .Method("IsConnect", &QxNetworkBase::IsConnect)
      .Method("SendMessage", &QxNetworkBase::SendMessage, {"msgObj"})
      .Method("UpdateNetwork", &QxNetworkBase::UpdateNetwork)
      .Method("Close", &QxNetworkBase::Close)
      .Method("DoClose", &QxNetworkBase::DoClose)
      .Method("StartAllThread", &QxNetworkBase::StartAllThread)
      .Method("StopAllThread", &QxNetworkBase::StopAllThread)
      .Method("Dispose", &QxNetworkBase::Dispose);
}
