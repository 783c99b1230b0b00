#pragma once
// Delivery of a named one-string message to a component's public method.
#include <string>
#include <string_view>

namespace engine {

class Component;

// Calls the public method `method` of `target`'s reflected type (or a base)
// that takes one string (passing `arg`) or, failing that, nothing. Returns
// false if there is none; what the method throws reaches the caller.
bool DispatchMessage(Component* target, std::string_view method, const std::string& arg);

}  // namespace engine
