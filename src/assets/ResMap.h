#pragma once
// A resource map: DownloadItems keyed by file name, iterated in the order
// they were added, which for a parsed map is the order of the file's lines
// (the updaters visit the server's files in that order).
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

#include "src/assets/DownloadItem.h"

class ResMap {
 public:
  using const_iterator = std::vector<DownloadItem>::const_iterator;

  // Adds `item` under its name; false, leaving the map as it was, when the
  // name is already there.
  bool Add(DownloadItem item);
  // The entry of `name`, or null. The pointer is valid until the map changes.
  const DownloadItem* Find(const std::string& name) const;
  bool Contains(const std::string& name) const { return index_.count(name) != 0; }
  void Clear();

  size_t size() const { return items_.size(); }
  bool empty() const { return items_.empty(); }
  const_iterator begin() const { return items_.begin(); }
  const_iterator end() const { return items_.end(); }

 private:
  std::vector<DownloadItem> items_;
  std::unordered_map<std::string, size_t> index_;
};
