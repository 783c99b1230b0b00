#pragma once
// SimpleHttp: one HTTP request per call, each on a scene object of its own
// that survives scene loads and is destroyed as soon as the request ends.
//
//   SimpleHttp::HttpPost(url, headers, body, [](std::shared_ptr<engine::WebRequest> www) {
//     if (!www) { /* timed out */ } else if (!www->error().empty()) { ... } else { www->text(); }
//   }, 10);
//
// A request ends in one of two ways, and its callback runs at most once:
//  - finished: the callback gets the finished request (HTTP errors included;
//    it reads error() itself), then the object is destroyed at once;
//  - timed out: once the scaled frame time spent waiting reaches timeOut
//    (checked in Update, so a time-out of 0 ends it in the first frame after
//    the start, and a time scale of 0 holds it), the request is aborted, the
//    callback gets null and the object is destroyed at once.
// A callback that throws is logged ("http complete callback got exception " or
// "http timeout callback got exception ", the message, a line feed and the
// stack trace, which native code doesn't have) and the object is destroyed
// all the same. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Ref.h"
#include "engine/routine/Routine.h"
#include "engine/scene/Behaviour.h"
#include "engine/web/WebRequest.h"
#include "src/net/HttpInfo.h"

class SimpleHttp : public engine::Behaviour {
 public:
  SimpleHttp() = default;

  // A new SimpleHttp on a new scene object that survives scene loads.
  static SimpleHttp* newInstance();
  static void HttpPost(const std::string& url, const std::map<std::string, std::string>& formData,
                       const std::vector<uint8_t>& byteData, HttpCallback callback, float timeOut);
  // A real GET with formData as headers (byteData isn't sent); it ends like a POST.
  static void HttpGet(const std::string& url, const std::map<std::string, std::string>& formData,
                      const std::vector<uint8_t>& byteData, HttpCallback callback, float timeOut);

  // Nothing for null; otherwise sends the request and waits for it.
  void StartHttp(std::shared_ptr<HttpInfo> info);

  void Update() override;
  void OnDestroy() override;

 private:
  static void Start(HTTP_TYPE type, const std::string& url, const std::map<std::string, std::string>& formData,
                    const std::vector<uint8_t>& byteData, HttpCallback callback, float timeOut);
  engine::Routine Send(engine::Ref<SimpleHttp> self, std::shared_ptr<HttpInfo> info);

  std::shared_ptr<HttpInfo> m_info;
  std::shared_ptr<engine::WebRequest> m_www;
  float m_during = 0;
};
