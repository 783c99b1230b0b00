#pragma once
// Skin: attachments by (slot index, attachment name). A skeleton wears one
// skin at a time; what it lacks is looked up in the data's default skin.
//
// Ownership: an engine object (Ref); it shares its attachments with other
// skins that hold the same ones.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/skeleton/Attachment.h"

namespace engine {

class Skin : public Object {
 public:
  explicit Skin(std::string name) : Object(std::move(name)) {}

  struct Key {
    int slotIndex;
    std::string name;
    friend bool operator<(const Key& a, const Key& b) {
      return a.slotIndex != b.slotIndex ? a.slotIndex < b.slotIndex : a.name < b.name;
    }
  };

  // A null attachment removes the entry.
  void SetAttachment(int slotIndex, const std::string& name, Ref<Attachment> attachment);
  // None when the skin has no such entry.
  Attachment* GetAttachment(int slotIndex, std::string_view name) const;
  // Every entry of `other`; entries with the same key are replaced.
  void AddAttachments(const Skin& other);
  void Clear() { attachments_.clear(); }
  size_t size() const { return attachments_.size(); }
  const std::map<Key, Ref<Attachment>>& attachments() const { return attachments_; }

 private:
  std::map<Key, Ref<Attachment>> attachments_;
};

}  // namespace engine
