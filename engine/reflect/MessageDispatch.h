#pragma once
// Delivery of a named one-string message to a component's public method.
#include <string>
#include <string_view>

namespace engine {

class Component;

// Calls the public method `method` of `target`'s reflected type that takes one
// string (passing `arg`) or nothing. Returns false if the type has no such method.
bool DispatchMessage(Component* target, std::string_view method, const std::string& arg);

}  // namespace engine
