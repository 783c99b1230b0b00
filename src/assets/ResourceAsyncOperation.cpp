#include "src/assets/ResourceAsyncOperation.h"

#include "engine/reflect/ClassBuilder.h"

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<ResourceAsyncOperation>("", "ResourceAsyncOperation")
      .Property("isDone", &ResourceAsyncOperation::isDone)
      .Property("progress", &ResourceAsyncOperation::progress)
      .Property("Current", &ResourceAsyncOperation::Current)
      .Method("MoveNext", &ResourceAsyncOperation::MoveNext)
      .Method("Reset", &ResourceAsyncOperation::Reset)
      .Method("Dispose", &ResourceAsyncOperation::Dispose)
      .Method("Update", &ResourceAsyncOperation::Update)
      .Method("IsDone", &ResourceAsyncOperation::IsDone)
      .Method("Progress", &ResourceAsyncOperation::Progress);
}
