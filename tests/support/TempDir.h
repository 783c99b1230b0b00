#pragma once
// A fresh folder under /tmp for one test, removed with everything in it when
// the test ends.
#include <string>

namespace tolva::test {

class TempDir {
 public:
  explicit TempDir(const std::string& tag = "tolva");
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + rel
  std::string Path(const std::string& rel) const;
  // Writes `content` at `rel`, creating folders; returns the full path.
  std::string Write(const std::string& rel, const std::string& content) const;
  // The file's bytes, or empty if it can't be read.
  std::string Read(const std::string& rel) const;

 private:
  std::string path_;
};

}  // namespace tolva::test
