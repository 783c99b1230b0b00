// Script description of the log facade (the class itself is header-only).
#include "engine/log/Debug.h"

#include "engine/reflect/ClassBuilder.h"

// Scripts log any value; it is written as its display text.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Debug>("engine", "Debug")
      .Static()
      .StaticMethod("Log", [](const Value& message) { Debug::Log(message.ToString()); })
      .StaticMethod("LogWarning", [](const Value& message) { Debug::LogWarning(message.ToString()); })
      .StaticMethod("LogError", [](const Value& message) { Debug::LogError(message.ToString()); })
      .StaticMethod("LogException", [](const Value& exception) { Debug::LogException(exception.ToString()); });
}
