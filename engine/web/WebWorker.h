#pragma once
// The thread that runs web requests. It owns one curl multi handle and drives
// every transfer from that single thread; it sleeps in curl's poll until a
// socket, a time-out or new work (a Send or an Abort wakes it) needs it.
// Local file reads run on the same thread.
//
// A world owns one worker and installs it with SetCurrent; WebRequest::Send()
// uses Current(). Destroying a worker ends its unfinished requests as failed
// ("aborted") and joins the thread promptly.
#include <memory>

namespace engine {

class WebRequest;

class WebWorker {
 public:
  WebWorker();
  ~WebWorker();
  WebWorker(const WebWorker&) = delete;
  WebWorker& operator=(const WebWorker&) = delete;

  // The installed worker, or a process-wide one created on first use.
  static WebWorker& Current();
  // Installs `worker` (nullptr goes back to the process-wide one). A worker
  // that is destroyed while installed uninstalls itself.
  static void SetCurrent(WebWorker* worker);

 private:
  friend class WebRequest;
  // Takes the request over; if the worker is shutting down it ends at once as aborted.
  void Enqueue(std::shared_ptr<WebRequest> request);
  // Makes the thread look at its requests again (an Abort happened).
  void Wake();

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace engine
