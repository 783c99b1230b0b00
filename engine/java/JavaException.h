#pragma once
// JavaException: what the Java bridge raises for a missing class, method or
// field, a result of the wrong type, or an error thrown by a Java stand-in.
#include <stdexcept>
#include <string>

namespace engine {

class JavaException : public std::runtime_error {
 public:
  explicit JavaException(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace engine
