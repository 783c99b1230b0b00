/*
 * Writes whole buffers to descriptors and compares paths by component.
 */
#include "engine/core/FileIo.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace engine {

std::error_code WriteFully(int fd, const void* data, std::size_t size) {
  auto* p = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = ::write(fd, p, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return std::error_code(errno, std::generic_category());
    }
    // Zero progress counts as an error; retrying could loop forever.
    if (n == 0) return std::make_error_code(std::errc::io_error);
    p += n;
    size -= static_cast<std::size_t>(n);
  }
  return {};
}

bool PathIsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer) {
  // Whole components are compared, so "/a/bc" is not within "/a/b".
  auto [o, i] = std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return o == outer.end();
}

}  // namespace engine
