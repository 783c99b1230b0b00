#include "engine/scene/Component.h"

#include "engine/reflect/MessageDispatch.h"
#include "engine/scene/GameObject.h"

namespace engine {

Component::Component() = default;
Component::~Component() = default;

Transform* Component::transform() const { return gameObject_ ? gameObject_->transform() : nullptr; }

bool Component::ReceiveMessage(std::string_view method, const std::string& arg) {
  return DispatchMessage(this, method, arg);
}

void Component::OnObjectDestroy() {
  OnComponentDestroy();
  if (gameObject_) gameObject_->RemoveComponent(this);
}

void Component::OnDontDestroyOnLoad() {
  if (gameObject_) Object::DontDestroyOnLoad(gameObject_.raw());
}

}  // namespace engine
