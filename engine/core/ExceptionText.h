#pragma once
// The message of the exception being handled; call only inside a catch block.
#include <exception>
#include <string>

namespace engine {

inline std::string CurrentExceptionText() {
  try {
    throw;
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown error";
  }
}

}  // namespace engine
