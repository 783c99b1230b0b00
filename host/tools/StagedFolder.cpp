/*
 * Replaces a folder as a whole by filling a hidden sibling and swapping it in with renames. Begin
 * clears leftovers and creates the stage, the write and copy methods fill it, and Commit does the
 * swap. The flag begun_ ties them together: they refuse to work without it, Commit clears it, and
 * the destructor deletes the stage only while it is set.
 */
#include "host/tools/StagedFolder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "src/assets/SafePath.h"
#include "src/platform/GameUtility.h"

namespace fs = std::filesystem;

namespace {

// "app/out" gives "app/.out.staging". Sharing the parent folder keeps the renames in Commit within
// one directory.
std::string Sibling(const fs::path& target, std::string_view suffix) {
  return (target.parent_path() / ("." + target.filename().string() + std::string(suffix))).string();
}

}  // namespace

StagedFolder::StagedFolder(std::string target) {
  // "out/" and "out" name the same folder; the siblings need its own name.
  fs::path path = fs::path(std::move(target)).lexically_normal();
  // A trailing slash leaves an empty filename after normalising, so "out/" is cut back to "out".
  if (path.filename().empty()) path = path.parent_path();
  target_ = path.string();
  stage_ = Sibling(path, ".staging");
  old_ = Sibling(path, ".old");
}

StagedFolder::~StagedFolder() {
  if (begun_) GameUtility::SafeDeleteDir(stage_);
}

bool StagedFolder::Begin(std::string& error) {
  // These targets have no name to build siblings from: "/" and empty text lack a filename, and
  // "a/.." normalises to ".".
  if (fs::path(target_).filename().empty() || target_ == "." || target_ == "..") {
    error = "cannot replace the folder " + target_;
    return false;
  }
  // The old copy must go too, since Commit can't rename the target onto a folder that still has
  // content.
  if (!GameUtility::SafeDeleteDir(stage_) || !GameUtility::SafeDeleteDir(old_) ||
      !GameUtility::CheckDirAndCreateWhenNeeded(stage_)) {
    error = "cannot prepare the folder " + stage_;
    return false;
  }
  begun_ = true;
  return true;
}

bool StagedFolder::Write(const std::string& relativePath, const std::vector<uint8_t>& bytes, std::string& error) {
  if (!begun_ || !SafePath::IsSafeRelativePath(relativePath)) {
    error = "cannot write " + SafePath::Printable(relativePath) + " in " + target_;
    return false;
  }
  const std::string path = stage_ + "/" + relativePath;
  if (!GameUtility::SafeWriteAllBytes(path, bytes)) {
    error = "cannot write " + path;
    return false;
  }
  return true;
}

bool StagedFolder::Write(const std::string& relativePath, std::string_view text, std::string& error) {
  return Write(relativePath, std::vector<uint8_t>(text.begin(), text.end()), error);
}

bool StagedFolder::WriteStream(const std::string& relativePath, const std::function<bool(const Append&)>& produce,
                               std::string& error) {
  if (!begun_ || !SafePath::IsSafeRelativePath(relativePath)) {
    error = "cannot write " + SafePath::Printable(relativePath) + " in " + target_;
    return false;
  }
  // Straight into the stage, which readers only ever see whole; flushed like
  // the safe writes, so a committed folder never holds a file still in the cache.
  const std::string path = StagedPath(relativePath);
  // Stays -1 if the parent folder or the file can't be created; `produce` is then never called.
  int fd = -1;
  if (GameUtility::CheckDirAndCreateWhenNeeded(fs::path(path).parent_path().string()))
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
  bool ok = fd >= 0 && produce([fd](std::span<const uint8_t> piece) {
    // write may take less than it was given: if 4096 of 10000 bytes go out, the next round offers
    // the remaining 5904.
    for (size_t done = 0; done < piece.size();) {
      const ssize_t n = ::write(fd, piece.data() + done, piece.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return true;
  });
  ok = ok && ::fsync(fd) == 0;
  // Closes on failure as well, and counts a close error, because a delayed write error may only
  // show up here.
  if (fd >= 0 && ::close(fd) != 0) ok = false;
  if (!ok) {
    std::error_code ec;
    // Removes the partial file, so a caller that carries on can't commit it.
    fs::remove(path, ec);
    if (error.empty()) error = "cannot write " + path;  // else `produce` said why
    return false;
  }
  return true;
}

bool StagedFolder::CopyIn(const std::string& relativePath, const std::string& sourceFile, std::string& error) {
  const std::string path = StagedPath(relativePath);
  // The checks stand before the copy in the chain, so an unsafe path is used for the message only.
  if (!begun_ || !SafePath::IsSafeRelativePath(relativePath) || !GameUtility::SafeCopyFile(sourceFile, path)) {
    error = "cannot copy " + sourceFile + " to " + path;
    return false;
  }
  return true;
}

bool StagedFolder::Commit(std::string& error) {
  if (!begun_) {
    error = "nothing staged for " + target_;
    return false;
  }
  std::error_code ec;
  // Looks at the link itself, so a target that is a symbolic link is moved aside as a link.
  const bool hadTarget = fs::exists(fs::symlink_status(target_, ec));
  if (hadTarget) {
    fs::rename(target_, old_, ec);
    if (ec) {
      error = "cannot move " + target_ + " aside: " + ec.message();
      return false;
    }
  }
  fs::rename(stage_, target_, ec);
  if (ec) {
    error = "cannot move " + stage_ + " to " + target_ + ": " + ec.message();
    std::error_code restore;
    // Puts the old folder back. begun_ stays set, so the destructor still deletes the stage.
    if (hadTarget) fs::rename(old_, target_, restore);
    return false;
  }
  // The stage path no longer exists under its name; further writes need a new Begin.
  begun_ = false;
  // The new folder is in place; an old copy that can't be deleted is cleared by the next Begin.
  if (hadTarget) GameUtility::SafeDeleteDir(old_);
  return true;
}
