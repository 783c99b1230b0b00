/*
 * Makes a uniquely named folder, resolves relative paths under it for Write and Read, and deletes
 * it on destruction.
 */
#include "tests/support/TempDir.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace tolva::test {

TempDir::TempDir(const std::string& tag) {
  std::string tmpl = "/tmp/" + tag + "-XXXXXX";
  // mkdtemp replaces the six X's in place, so tmpl then holds the real folder name.
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed for " + tmpl);
  path_ = tmpl;
}

TempDir::~TempDir() {
  std::error_code ec;
  // With ec passed, a failed removal doesn't throw out of the destructor.
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::Path(const std::string& rel) const { return rel.empty() ? path_ : path_ + "/" + rel; }

std::string TempDir::Write(const std::string& rel, const std::string& content) const {
  std::string full = Path(rel);
  std::filesystem::create_directories(std::filesystem::path(full).parent_path());
  // The temporary stream closes at the end of this statement, so the content is flushed before the
  // path is returned.
  std::ofstream(full, std::ios::binary) << content;
  return full;
}

std::string TempDir::Read(const std::string& rel) const {
  std::ifstream in(Path(rel), std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

}  // namespace tolva::test
