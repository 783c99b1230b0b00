// Resource maps come from the content server: any bytes must parse without
// a crash, and whatever the parser keeps must be usable as a file name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "src/assets/DownloadItem.h"
#include "src/assets/ResMap.h"
#include "src/assets/SafePath.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  ResMap map;
  DownloadItem::ParseResMap(text, map);

  size_t lines = 1;
  for (char c : text) lines += c == '\n';
  if (map.size() > lines) std::abort();
  for (const DownloadItem& item : map) {
    if (!SafePath::IsSafeRelativePath(item.name)) std::abort();
    if (item.name.find(',') != std::string::npos || item.md5.find(',') != std::string::npos) std::abort();
    if (item.name.find('\r') != std::string::npos || item.md5.find('\r') != std::string::npos) std::abort();
    if (map.Find(item.name) != &item) std::abort();
  }
  return 0;
}
