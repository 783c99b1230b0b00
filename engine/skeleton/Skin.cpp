/*
 * Keeps a skin's attachments in a map keyed by slot index and name together, so one name can stand
 * for different attachments in different slots. Skins can be edited one entry at a time or merged.
 */
#include "engine/skeleton/Skin.h"

#include "engine/reflect/ClassBuilder.h"

namespace engine {

void Skin::SetAttachment(int slotIndex, const std::string& name, Ref<Attachment> attachment) {
  Key key{slotIndex, name};
  // Setting an empty attachment removes the entry, so lookups find no stored nulls.
  if (!attachment) {
    attachments_.erase(key);
    return;
  }
  attachments_[std::move(key)] = std::move(attachment);
}

Attachment* Skin::GetAttachment(int slotIndex, std::string_view name) const {
  // The map's key owns a string; a transparent lookup would need another comparator for little gain.
  auto it = attachments_.find(Key{slotIndex, std::string(name)});
  // The pointer is borrowed; callers who keep it need their own Ref.
  return it == attachments_.end() ? nullptr : it->second.get();
}

void Skin::AddAttachments(const Skin& other) {
  if (&other == this) return;
  // On a shared key the other skin's attachment wins; the rest stay. Attachments are shared, not
  // cloned.
  for (const auto& [key, attachment] : other.attachments_) attachments_[key] = attachment;
}

}  // namespace engine

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<Skin>("engine", "Skin")
      .Base<Object>()
      .Constructor([](std::string name) { return MakeRef<Skin>(std::move(name)); }, {"name"})
      .Method("SetAttachment",
              [](Skin& s, int slot, std::string name, Attachment* a) { s.SetAttachment(slot, name, Ref<Attachment>(a)); },
              {"slotIndex", "name", "attachment"})
      .Method("GetAttachment", [](const Skin& s, int slot, std::string name) { return s.GetAttachment(slot, name); },
              {"slotIndex", "name"})
      .Method("AddAttachments", [](Skin& s, Skin* other) { if (other) s.AddAttachments(*other); }, {"other"})
      .Method("Clear", &Skin::Clear);
}
