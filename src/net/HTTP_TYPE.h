#pragma once
// HTTP_TYPE: the method of a SimpleHttp request.
#include <cstdint>

enum class HTTP_TYPE : int32_t {
  GET = 0,
  POST = 1,
};
