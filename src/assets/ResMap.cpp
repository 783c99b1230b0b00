/*
 * Keeps items in a vector for their order and each name's position in an index for lookup.
 */
#include "src/assets/ResMap.h"

#include <utility>

bool ResMap::Add(DownloadItem item) {
  // The size before push_back is the slot the item will take; the name is used here, before the
  // item is moved.
  if (!index_.emplace(item.name, items_.size()).second) return false;
  items_.push_back(std::move(item));
  return true;
}

const DownloadItem* ResMap::Find(const std::string& name) const {
  auto it = index_.find(name);
  return it == index_.end() ? nullptr : &items_[it->second];
}

void ResMap::Clear() {
  items_.clear();
  index_.clear();
}
