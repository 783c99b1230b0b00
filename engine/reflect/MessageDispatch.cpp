#include "engine/reflect/MessageDispatch.h"

namespace engine {

// Replaced by the reflection registry's lookup.
bool DispatchMessage(Component*, std::string_view, const std::string&) { return false; }

}  // namespace engine
