#pragma once
// Small POSIX file helpers shared by the writers of the engine, the shell and
// the tooling.
#include <cstddef>
#include <filesystem>
#include <system_error>

namespace engine {

// Writes all `size` bytes to `fd`, resuming after interrupted and short
// writes. Empty on success, else the error of the write that failed.
std::error_code WriteFully(int fd, const void* data, std::size_t size);

// True when `inner` is `outer` or lies below it, comparing the paths as they
// are written (normalise both first where links or ".." matter).
bool PathIsWithin(const std::filesystem::path& inner, const std::filesystem::path& outer);

}  // namespace engine
