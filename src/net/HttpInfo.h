#pragma once
// HttpInfo: one SimpleHttp request description. `formData` is sent as the
// request's headers and `byteData` as its body (POST only); the callback gets
// the finished request, or null when the time-out (seconds of scaled frame
// time) ran out first.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/web/WebRequest.h"
#include "src/net/HTTP_TYPE.h"

using HttpCallback = std::function<void(std::shared_ptr<engine::WebRequest> www)>;

class HttpInfo {
 public:
  std::string url;
  HTTP_TYPE type = HTTP_TYPE::GET;
  std::map<std::string, std::string> formData;
  std::vector<uint8_t> byteData;
  float timeOut = 10.0f;
  HttpCallback callbackDel;
};
