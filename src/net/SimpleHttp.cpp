/*
 * Runs each HTTP request on a component made for it alone. A static call packs its arguments into
 * an HttpInfo and passes it to a new instance, whose coroutine sends the request and waits while
 * Update adds up frame time against the limit. Whichever of the two gets there first runs the
 * callback and destroys the object, which also stops the other. m_info and m_www mark a request in
 * progress: both are set before the wait and null again before the object is destroyed from here.
 */
#include "engine/core/ExceptionText.h"
#include "src/net/SimpleHttp.h"

#include <exception>
#include <utility>

#include "engine/reflect/ClassBuilder.h"
#include "engine/scene/GameObject.h"
#include "engine/time/Time.h"
#include "src/core/Logger.h"

namespace {

// Runs the callback once (it is cleared first); what it throws is logged after `prefix`.
void RunCallback(HttpInfo& info, const std::shared_ptr<engine::WebRequest>& www, const char* prefix) {
  if (!info.callbackDel) return;
  // Taken out and cleared before the call, so a second run on the same info, even one started from
  // inside the callback, stops at the check above.
  HttpCallback callback = std::move(info.callbackDel);
  info.callbackDel = nullptr;
  try {
    callback(www);
  } catch (...) {
    // Message, line feed, stack trace (native code has none to give).
    Logger::LogError(std::string(prefix) + engine::CurrentExceptionText() + "\n");
  }
}

std::shared_ptr<engine::WebRequest> MakeRequest(const HttpInfo& info) {
  std::shared_ptr<engine::WebRequest> www;
  if (info.type == HTTP_TYPE::POST)
    www = engine::WebRequest::Post(info.url, std::string(info.byteData.begin(), info.byteData.end()));
  else
    www = engine::WebRequest::Get(info.url);
  // The pairs in formData become request headers, so they have to be set before Send starts the
  // transfer.
  for (const auto& [name, value] : info.formData) www->SetRequestHeader(name, value);
  www->Send();
  return www;
}

}  // namespace

SimpleHttp* SimpleHttp::newInstance() {
  engine::Ref<engine::GameObject> go = engine::GameObject::Create("SimpleHttp");
  engine::Object::DontDestroyOnLoad(go.raw());
  return go->AddComponent<SimpleHttp>();
}

void SimpleHttp::Start(HTTP_TYPE type, const std::string& url, const std::map<std::string, std::string>& formData,
                       const std::vector<uint8_t>& byteData, HttpCallback callback, float timeOut) {
  // The arguments are copied into a shared info because the request goes on after this call
  // returns, when the caller's references may be gone.
  auto info = std::make_shared<HttpInfo>();
  info->url = url;
  info->type = type;
  info->formData = formData;
  info->byteData = byteData;
  info->timeOut = timeOut;
  info->callbackDel = std::move(callback);
  newInstance()->StartHttp(std::move(info));
}

void SimpleHttp::HttpPost(const std::string& url, const std::map<std::string, std::string>& formData,
                          const std::vector<uint8_t>& byteData, HttpCallback callback, float timeOut) {
  Start(HTTP_TYPE::POST, url, formData, byteData, std::move(callback), timeOut);
}

void SimpleHttp::HttpGet(const std::string& url, const std::map<std::string, std::string>& formData,
                         const std::vector<uint8_t>& byteData, HttpCallback callback, float timeOut) {
  Start(HTTP_TYPE::GET, url, formData, byteData, std::move(callback), timeOut);
}

void SimpleHttp::StartHttp(std::shared_ptr<HttpInfo> info) {
  if (!info) return;
  StartCoroutine(Send(engine::Ref<SimpleHttp>(this), std::move(info)));
}

// Both parameters are taken by value so that they live in the coroutine's frame across the wait,
// after StartHttp has returned.
engine::Routine SimpleHttp::Send(engine::Ref<SimpleHttp> self, std::shared_ptr<HttpInfo> info) {
  m_info = info;
  std::shared_ptr<engine::WebRequest> www = MakeRequest(*info);
  m_www = www;

  // Waits on the request itself: GCC 12 destroys a lambda temporary inside a
  // co_await operand twice, so none is built here.
  co_await *www;

  // A time-out destroys the object, which ends this routine, so this runs only for a finished request.
  RunCallback(*info, www, "http complete callback got exception ");
  // Cleared before the object is destroyed, so OnDestroy finds no request to abort.
  m_info = nullptr;
  m_www = nullptr;
  engine::Object::DestroyImmediate(self->gameObject());
}

void SimpleHttp::Update() {
  if (!m_info || !m_www) return;
  // With a timeOut of 10 and frames of 0.5 s, the sum reaches 10 in the twentieth frame and the
  // request ends there.
  m_during += engine::Time::deltaTime();
  if (m_during < m_info->timeOut) return;
  m_www->Abort();
  m_www = nullptr;
  // The local pointer keeps the info alive while its callback runs, although the member is already
  // empty.
  std::shared_ptr<HttpInfo> info = std::move(m_info);
  m_info = nullptr;
  RunCallback(*info, nullptr, "http timeout callback got exception ");
  engine::Object::DestroyImmediate(gameObject());
}

void SimpleHttp::OnDestroy() {
  // Destroyed from outside while waiting: the transfer isn't needed any more.
  if (m_www) m_www->Abort();
  m_www = nullptr;
  m_info = nullptr;
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<HTTP_TYPE>("", "HTTP_TYPE").Member("GET", HTTP_TYPE::GET).Member("POST", HTTP_TYPE::POST);
  ClassBuilder<HttpInfo>("", "HttpInfo")
      .Constructor<>()
      .Field("url", &HttpInfo::url)
      .Field("type", &HttpInfo::type)
      .Field("formData", &HttpInfo::formData)
      .Field("byteData", &HttpInfo::byteData)
      .Field("timeOut", &HttpInfo::timeOut)
      .Field("callbackDel", &HttpInfo::callbackDel);
  ClassBuilder<SimpleHttp>("", "SimpleHttp")
      .Base<Behaviour>()
      .StaticProperty("newInstance", [] { return SimpleHttp::newInstance(); })
      .Method("HttpPost", &SimpleHttp::HttpPost, {"url", "formData", "byteData", "callback", Arg("timeOut", 10.0)})
      .Method("HttpGet", &SimpleHttp::HttpGet, {"url", "formData", "byteData", "callback", Arg("timeOut", 10.0)})
      .Method("StartHttp", &SimpleHttp::StartHttp, {"info"});
}
