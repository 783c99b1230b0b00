#pragma once
// ReflectError: a call or conversion through the reflection registry went
// wrong (wrong value type, unknown member, no matching overload). The message
// names the member, the expected and the given type. The Lua boundary turns it
// into a Lua error; C++ callers that take outside input catch it.
#include <stdexcept>
#include <string>

namespace engine {

class ReflectError : public std::runtime_error {
 public:
  explicit ReflectError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
