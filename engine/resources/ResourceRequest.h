#pragma once
// ResourceRequest: an asynchronous load from the built-in resources
// (Resources::LoadAsync). The load finishes in step 3 of the next frame, or
// at once when `asset` is read first, as a caller that can't wait expects.
//
// Ownership: shared, like every AsyncOperation.
#include <string>

#include "engine/core/Object.h"
#include "engine/scene/AsyncOperation.h"

namespace engine {

class TypeInfo;

class ResourceRequest : public AsyncOperation {
 public:
  ResourceRequest(std::string path, const TypeInfo* type) : path_(std::move(path)), type_(type) {}

  // The loaded object (empty if there is none); finishes the load first if needed.
  Ref<Object> asset();
  // Loads now and completes the operation; does nothing once done.
  void Finish();

 private:
  std::string path_;
  const TypeInfo* type_;
  Ref<Object> asset_;
};

}  // namespace engine
