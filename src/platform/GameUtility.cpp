/*
 * Reads, writes, copies, moves, lists and deletes files and folders, and describes these
 * operations to the script engine. The helpers in the unnamed namespace do the work and report
 * failure as error text, a ReadResult or an exception. The Safe methods turn that into a bool or
 * an optional plus a log line, while DeleteDirectory lets the exception through. Writes and copies
 * go through ReplaceFile, reads through ReadOrLog, listings through Walk and folder removal
 * through DeleteTree. Nothing is kept between calls; the only state is on disk.
 */
#include "src/platform/GameUtility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <system_error>
#include <utility>

#include "engine/app/Application.h"
#include "engine/core/FileIo.h"
#include "engine/text/Utf8.h"
#include "src/core/Logger.h"

namespace fs = std::filesystem;

namespace {

// Reads errno, so call it straight after the failed system call, before anything else can change
// the value.
std::error_code LastError() { return {errno, std::generic_category()}; }

std::string Failure(std::string_view step, const fs::path& p, std::error_code ec) {
  return std::string(step) + " " + p.string() + ": " + ec.message();
}

// Owns one file descriptor and closes it on every way out of a scope. Copying is disabled because
// two owners would close the same number twice, and by then it may belong to another file.
class Fd {
 public:
  explicit Fd(int fd = -1) : fd_(fd) {}
  ~Fd() {
    if (fd_ >= 0) ::close(fd_);
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  // Hands the descriptor to the caller and leaves -1 behind, so the destructor does nothing.
  int release() { return std::exchange(fd_, -1); }
  // Closes the old descriptor before taking the new one, so never pass the number it already
  // holds.
  void reset(int fd) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = fd;
  }

 private:
  int fd_;
};

// ENOTDIR counts as missing too: for "a.txt/b", where a.txt is a file, nothing can exist at that
// path.
bool IsMissing(int err) { return err == ENOENT || err == ENOTDIR; }

// Empty on success, else the error text.
std::string CreateFolder(const fs::path& dir) {
  // A bare file name such as "a.txt" has an empty parent path, which means the current folder, so
  // there is nothing to create.
  if (dir.empty()) return {};
  std::error_code ec;
  if (fs::is_directory(dir, ec)) return {};
  fs::create_directories(dir, ec);
  if (ec) return Failure("cannot create the folder", dir, ec);
  return {};
}

// Best effort: a failure is ignored here and the caller's next operation reports its own error.
// lstat keeps symbolic links out, because chmod would follow the link and change the file behind
// it. The mask 07777 drops the file type bits and keeps the permissions, so 0444 becomes 0644.
void GrantOwnerWrite(const fs::path& p) {
  struct stat st {};
  if (::lstat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) && !(st.st_mode & S_IWUSR))
    ::chmod(p.c_str(), (st.st_mode & 07777) | S_IWUSR);
}

// Makes a rename inside `dir` durable; best effort, the rename itself is
// already atomic.
void SyncFolder(const fs::path& dir) {
  Fd fd(::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() >= 0) ::fsync(fd.get());
}

// Fills a file descriptor; returns an empty text or the error text.
using Filler = std::function<std::string(int fd)>;

// Replaces `target` with what `fill` writes, through a flushed temporary file
// in the same folder. `mode`: permission bits for a new file (an existing
// target's bits win); none means the process default.
std::string ReplaceFile(fs::path target, std::optional<mode_t> mode, const Filler& fill) {
  if (target.empty()) return "the path is empty";
  std::error_code ec;
  // Writing through a symbolic link updates the file it names.
  if (fs::is_symlink(target, ec)) {
    // This has to happen before the parent folder is taken below, so that the temporary file lands
    // beside the real file and the rename replaces that file, not the link. If resolving fails,
    // the path stays as given.
    fs::path real = fs::weakly_canonical(target, ec);
    if (!ec) target = real;
  }
  // A path ending in "/" names a folder and leaves no file name to build the temporary name from.
  if (!target.has_filename())
    return Failure("cannot write", target, std::make_error_code(std::errc::is_a_directory));
  const fs::path dir = target.parent_path();
  if (std::string err = CreateFolder(dir); !err.empty()) return err;

  struct stat st {};
  // An existing file's bits override the caller's mode, with owner write added: a 0444 file comes
  // back as 0644. A folder is left out here and makes the rename below fail instead.
  if (::stat(target.c_str(), &st) == 0 && !S_ISDIR(st.st_mode)) mode = (st.st_mode & 07777) | S_IWUSR;

  std::random_device random;
  // Cutting the name to 64 bytes keeps the temporary name short even for a very long target: 1 for
  // the dot, up to 64, and 13 for the suffix make at most 78 bytes.
  const std::string stem = "." + target.filename().string().substr(0, 64);
  fs::path tmp;
  Fd fd;
  std::error_code openError;
  for (int attempt = 0; attempt < 16; ++attempt) {
    char suffix[24];
    std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
    tmp = dir / (stem + suffix);
    // O_EXCL makes the open fail if the name is taken, so another writer's temporary file is never
    // reused. The process umask reduces 0666, which gives the default mode when no other is set.
    fd.reset(::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd.get() >= 0) break;
    openError = LastError();
    // Only a name collision is worth another random suffix; a full disk or a missing permission
    // would fail the same way again.
    if (openError.value() != EEXIST) break;
  }
  if (fd.get() < 0) return Failure("cannot create a temporary file in", dir.empty() ? "." : dir, openError);

  std::string err = fill(fd.get());
  // fchmod ignores the umask, so the file gets exactly these bits. It runs before the flush, and
  // on the temporary file, so the target never appears under its name with the wrong mode.
  if (err.empty() && mode && ::fchmod(fd.get(), *mode) != 0) err = Failure("cannot write", target, LastError());
  // The data must reach the disk before the rename; otherwise a crash could leave the new name
  // pointing at incomplete content.
  if (err.empty() && ::fsync(fd.get()) != 0) err = Failure("cannot flush", target, LastError());
  // close can report a late write error, so its result counts, but an earlier error text is kept.
  // release runs even after a failure, which closes the file here and stops the destructor from
  // closing it again.
  if (::close(fd.release()) != 0 && err.empty()) err = Failure("cannot write", target, LastError());
  // Both names are in the same folder, so the rename is atomic: a reader opening the target gets
  // the old file or the new one.
  if (err.empty() && ::rename(tmp.c_str(), target.c_str()) != 0) err = Failure("cannot replace", target, LastError());
  if (!err.empty()) {
    ::unlink(tmp.c_str());
    // Each failure after the temporary file was created ends here, with that file removed and the
    // target untouched.
    return err;
  }
  SyncFolder(dir);
  return {};
}

// Passes no mode, so a new file gets the process default and an existing one keeps its own bits.
std::string ReplaceWithData(const fs::path& target, const void* data, size_t size) {
  return ReplaceFile(target, std::nullopt, [&](int fd) -> std::string {
    if (std::error_code ec = engine::WriteFully(fd, data, size)) return Failure("cannot write", target, ec);
    return {};
  });
}

// Shared end of the Safe writers. An empty path is refused without a log line; any other failure
// logs the operation's name, the path and the error text.
bool WriteData(std::string_view op, const std::string& path, const void* data, size_t size) {
  if (path.empty()) return false;
  std::string err = ReplaceWithData(path, data, size);
  if (err.empty()) return true;
  Logger::LogError(std::string(op) + " failed! path = {0} with err = {1}", path, err);
  return false;
}

// Missing is kept apart from Failed so that ReadOrLog can stay silent about a file that isn't
// there.
enum class ReadResult { Ok, Missing, Failed };

// Appends the whole file to `out`, which can be any byte container with clear, reserve and insert.
// `err` is set only for Failed, and `out` may then hold part of the file, so use it only after Ok.
template <typename Buffer>
ReadResult ReadFile(const std::string& path, Buffer& out, std::string& err) {
  // Non-blocking open so a FIFO in place of a file can't stall the caller.
  Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (fd.get() < 0) {
    std::error_code ec = LastError();
    if (IsMissing(ec.value())) return ReadResult::Missing;
    err = Failure("cannot open", path, ec);
    return ReadResult::Failed;
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) {
    err = Failure("cannot read", path, LastError());
    return ReadResult::Failed;
  }
  // Opening a folder read-only succeeds, so it has to be turned away here to give a clear error.
  if (S_ISDIR(st.st_mode)) {
    err = Failure("cannot read", path, std::make_error_code(std::errc::is_a_directory));
    return ReadResult::Failed;
  }
  // A FIFO or device that passed the non-blocking open is rejected before the first read.
  if (!S_ISREG(st.st_mode)) {
    err = "cannot read " + path + ": not a regular file";
    return ReadResult::Failed;
  }
  out.clear();
  // The size is only a hint for the allocation. The loop reads until end of file, so a file that
  // grows or shrinks meanwhile, or reports size 0 as those in /proc do, is still read to its end.
  if (st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char block[65536];
  for (;;) {
    ssize_t n = ::read(fd.get(), block, sizeof block);
    if (n < 0) {
      // A signal interrupted the read before any data arrived; trying again loses nothing.
      if (errno == EINTR) continue;
      err = Failure("cannot read", path, LastError());
      return ReadResult::Failed;
    }
    if (n == 0) break;
    out.insert(out.end(), block, block + n);
  }
  return ReadResult::Ok;
}

// Turns the three outcomes of ReadFile into an optional: the data, or no value, with a log line
// only for Failed. An existing empty file gives an empty buffer, not a missing value.
template <typename Buffer>
std::optional<Buffer> ReadOrLog(std::string_view op, const std::string& path) {
  if (path.empty()) return std::nullopt;
  Buffer data;
  std::string err;
  switch (ReadFile(path, data, err)) {
    case ReadResult::Ok:
      return data;
    case ReadResult::Missing:
      return std::nullopt;
    case ReadResult::Failed:
      break;
  }
  Logger::LogError(std::string(op) + " failed! path = {0} with err = {1}", path, err);
  return std::nullopt;
}


// UTF-16 or UTF-32 text after its byte-order mark, as UTF-8; broken units
// become U+FFFD.
std::string WideToUtf8(std::string_view bytes, size_t unit, bool bigEndian) {
  // Joins `unit` bytes at offset `i`, most significant first. For U+20AC the bytes 20 AC in
  // big-endian order and AC 20 in little-endian order both give 0x20AC. The caller must make sure
  // that `i + unit` stays within the text.
  auto at = [&](size_t i) {
    char32_t v = 0;
    for (size_t b = 0; b < unit; ++b) {
      // Without the unsigned cast, bytes from 0x80 up could be sign-extended and spoil the higher
      // bits.
      auto byte = static_cast<unsigned char>(bytes[i + (bigEndian ? b : unit - 1 - b)]);
      v = (v << 8) | byte;
    }
    return v;
  };
  std::string out;
  size_t i = 0;
  for (; i + unit <= bytes.size(); i += unit) {
    char32_t c = at(i);
    // Only UTF-16 has surrogate pairs, and the size check keeps the second read inside the text.
    if (unit == 2 && c >= 0xD800 && c <= 0xDBFF && i + 2 * unit <= bytes.size()) {
      char32_t low = at(i + unit);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        // The pair D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The extra step over
        // the low half adds to the loop's own step.
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += unit;
      }
    }
    engine::AppendUtf8(out, c);
  }
  // Leftover bytes too few for a whole unit, such as the last one of an odd-length UTF-16 text,
  // become one replacement character.
  if (i < bytes.size()) engine::AppendUtf8(out, engine::kReplacementCharacter);
  return out;
}

// Picks the encoding from the byte-order mark and removes the mark. Text without one is returned
// unchanged and unchecked, taken to be UTF-8.
std::string DecodeText(std::string bytes) {
  auto starts = [&](std::string_view mark) { return std::string_view(bytes).starts_with(mark); };
  using namespace std::string_view_literals;
  if (starts("\xEF\xBB\xBF"sv)) return bytes.substr(3);
  // The four-byte marks must be tested before the two-byte ones, because FF FE is also the start
  // of this mark. The sv suffix keeps the zero bytes, which a plain C string would end at.
  if (starts("\xFF\xFE\x00\x00"sv)) return WideToUtf8(std::string_view(bytes).substr(4), 4, false);
  if (starts("\x00\x00\xFE\xFF"sv)) return WideToUtf8(std::string_view(bytes).substr(4), 4, true);
  if (starts("\xFF\xFE"sv)) return WideToUtf8(std::string_view(bytes).substr(2), 2, false);
  if (starts("\xFE\xFF"sv)) return WideToUtf8(std::string_view(bytes).substr(2), 2, true);
  return bytes;
}

// For "a\r\n\nb" the result is "a", "" and "b": the pair "\r\n" ends one line, and the second "\n"
// ends an empty one. Empty text gives an empty list.
std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.emplace_back(text.substr(start, i - start));
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  // Text after the last line end is a line of its own; if the text finished with a line end,
  // nothing is left to add.
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// "*" matches any run, "?" one character; nothing else is special.
bool MatchName(std::string_view pattern, std::string_view name) {
  size_t p = 0, n = 0, starP = std::string_view::npos, starN = 0;
  while (n < name.size()) {
    if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
      ++p;
      ++n;
    } else if (p < pattern.size() && pattern[p] == '*') {
      starP = p++;
      starN = n;
    } else if (starP != std::string_view::npos) {
      // On a mismatch, lets the last "*" take one more character and tries again from there.
      // Matching "*ab" against "aab" fails at the second "a", restarts with the star holding the
      // first "a", and then succeeds.
      p = starP + 1;
      n = ++starN;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

// Entries below `path` (links to folders not followed) that `keep` accepts,
// sorted. A missing folder or an unreadable branch just contributes nothing.
std::vector<std::string> Walk(const std::string& path, bool wantDirs,
                              const std::function<bool(const fs::path&)>& keep) {
  std::vector<std::string> out;
  std::error_code ec;
  // The default options don't descend into links to folders, and folders without read permission
  // are skipped instead of ending the walk.
  fs::recursive_directory_iterator it(path, fs::directory_options::skip_permission_denied, ec);
  for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    // Kept apart from `ec`, so an entry whose type can't be read, such as a dangling link, is left
    // out without stopping the loop.
    std::error_code typeError;
    // This follows links, so a link to a folder counts as a folder and is listed when `wantDirs`
    // is set, though the walk doesn't enter it.
    bool isDir = it->is_directory(typeError);
    bool isFile = !isDir && it->is_regular_file(typeError);
    if ((wantDirs ? isDir : isFile) && keep(it->path())) out.push_back(it->path().string());
  }
  // The file system returns entries in no fixed order; sorting makes the result repeatable.
  std::sort(out.begin(), out.end());
  return out;
}

void DeleteTree(const fs::path& dir) {
  std::error_code ec;
  // A link to a folder must be caught first, because listing it would reach the contents of the
  // folder it points to.
  if (fs::is_symlink(dir, ec)) {
    if (::unlink(dir.c_str()) != 0) {
      std::error_code e = LastError();
      throw std::system_error(e, "cannot remove " + dir.string());
    }
    return;
  }
  // The entries are collected before anything is deleted, since removing files during the
  // iteration could make it miss some. symlink_status doesn't follow links, so a link to a folder
  // lands in `files` and is only unlinked.
  std::vector<fs::path> files, dirs;
  fs::directory_iterator it(dir, ec);
  for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    (fs::is_directory(it->symlink_status(typeError)) ? dirs : files).push_back(it->path());
  }
  if (ec) throw std::system_error(ec, "cannot list " + dir.string());
  for (const fs::path& f : files) {
    GrantOwnerWrite(f);
    // A file that vanished after the listing is already gone as wanted, so ENOENT is no error.
    if (::unlink(f.c_str()) != 0 && errno != ENOENT) {
      // The error is saved before the message is built, because building the string could change
      // errno.
      std::error_code e = LastError();
      throw std::system_error(e, "cannot remove " + f.string());
    }
  }
  for (const fs::path& d : dirs) DeleteTree(d);
  // rmdir removes only an empty folder, so this comes last, and it throws if something new
  // appeared in the meantime.
  if (::rmdir(dir.c_str()) != 0) {
    std::error_code e = LastError();
    throw std::system_error(e, "cannot remove " + dir.string());
  }
}

bool IsDirectory(const std::string& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// lstat with "missing" folded in: 0 = exists, ENOENT = missing, else errno.
int Probe(const std::string& path, struct stat& st) {
  // lstat looks at the link itself, so a dangling link counts as existing.
  if (::lstat(path.c_str(), &st) == 0) return 0;
  return IsMissing(errno) ? ENOENT : errno;
}

// Copies through a temporary file; empty on success. `noSource` is set when
// there is no file to copy (missing, or a folder).
std::string CopyFile(const std::string& from, const std::string& to, bool& noSource) {
  Fd src(::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat st {};
  if (src.get() < 0) {
    std::error_code ec = LastError();
    // Only a missing source sets the flag; one that exists but can't be opened, for example for
    // lack of permission, stays an ordinary error.
    noSource = IsMissing(ec.value());
    return Failure("cannot open", from, ec);
  }
  if (::fstat(src.get(), &st) != 0) return Failure("cannot read", from, LastError());
  if (S_ISDIR(st.st_mode)) {
    noSource = true;
    return Failure("cannot read", from, std::make_error_code(std::errc::is_a_directory));
  }
  if (!S_ISREG(st.st_mode)) return "cannot read " + from + ": not a regular file";
  // The source is opened and checked before this point, so a bad source never touches the
  // destination. A new destination gets the source's permission bits plus owner write. A read
  // error returned from the lambda makes ReplaceFile drop the temporary file.
  return ReplaceFile(to, (st.st_mode & 07777) | S_IWUSR, [&](int out) -> std::string {
    char block[65536];
    for (;;) {
      ssize_t n = ::read(src.get(), block, sizeof block);
      if (n < 0) {
        if (errno == EINTR) continue;
        return Failure("cannot read", from, LastError());
      }
      if (n == 0) return {};
      if (std::error_code ec = engine::WriteFully(out, block, static_cast<size_t>(n))) return Failure("cannot write", to, ec);
    }
  });
}

// Empty on success or when there is no file to move.
std::string MoveFile(const std::string& from, const std::string& to) {
  struct stat st {};
  int probe = Probe(from, st);
  // Callers can't tell this from a real move: a missing source or a folder gives the same empty
  // text.
  if (probe == ENOENT || (probe == 0 && S_ISDIR(st.st_mode))) return {};
  if (probe != 0) return Failure("cannot move", from, {probe, std::generic_category()});
  struct stat dest {};
  if (Probe(to, dest) == 0) {
    // Equal device and inode numbers mean that both paths lead to the same file, so this isn't a
    // conflict.
    if (dest.st_dev == st.st_dev && dest.st_ino == st.st_ino) return {};  // already there
    // Moving never replaces: the destination may be something the caller still needs.
    return Failure("cannot move to", to, std::make_error_code(std::errc::file_exists));
  }
  GrantOwnerWrite(from);
  // rename creates no folders, so the destination's folder must already exist.
  if (::rename(from.c_str(), to.c_str()) == 0) return {};
  if (errno != EXDEV) return Failure("cannot move to", to, LastError());
  // Another file system: copy, then remove the original.
  bool noSource = false;
  if (std::string err = CopyFile(from, to, noSource); !err.empty()) return err;
  // The original goes only after the copy is flushed and in place. If removing it fails, both
  // files remain and the error is returned.
  if (::unlink(from.c_str()) != 0) return Failure("cannot remove", from, LastError());
  return {};
}

}  // namespace

std::string GameUtility::FormatToOrrinPath(std::string_view path) {
  std::string s(path);
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string GameUtility::FormatToSysFilePath(std::string_view path) {
  std::string s(path);
  std::replace(s.begin(), s.end(), '/', '\\');
  return s;
}

std::optional<std::string> GameUtility::FullPathToAssetPath(std::string_view full_path) {
  std::string p = FormatToOrrinPath(full_path);
  const std::string& dataPath = engine::Application::dataPath();
  if (!p.starts_with(dataPath)) return std::nullopt;
  return "Assets" + p.substr(dataPath.size());
}

std::string GameUtility::GetFileExtension(std::string_view path) {
  // Searching for dots and separators together finds whichever comes last: in "a.b/c" that is the
  // slash, so there is no extension, while "ui/Icon.PNG" gives ".png". A name like ".cache" counts
  // as an extension as a whole.
  size_t cut = path.find_last_of("./\\");
  if (cut == std::string_view::npos || path[cut] != '.' || cut + 1 == path.size()) return {};
  std::string ext(path.substr(cut));
  // Only A to Z are changed, so the result doesn't depend on the locale.
  for (char& c : ext)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return ext;
}

std::optional<std::vector<std::string>> GameUtility::GetSpecifyFilesInFolder(
    const std::string& path, const std::optional<std::vector<std::string>>& extensions, bool exclude) {
  if (path.empty()) return std::nullopt;
  return Walk(path, false, [&](const fs::path& file) {
    if (!extensions) return true;
    // Entries must be lower-case and include the dot: ".png" can match, but "png" and ".PNG"
    // can't. A file without an extension is compared as an empty string.
    std::string ext = GetFileExtension(file.string());
    bool listed = std::find(extensions->begin(), extensions->end(), ext) != extensions->end();
    // A listed extension is kept when `exclude` is false, an unlisted one when it is true.
    return listed != exclude;
  });
}

std::optional<std::vector<std::string>> GameUtility::GetSpecifyFilesInFolder(const std::string& path,
                                                                             const std::string& pattern) {
  if (path.empty()) return std::nullopt;
  // "*.*" needs its own case because MatchName would demand a dot and leave out a name like
  // "README".
  bool all = pattern == "*" || pattern == "*.*";
  return Walk(path, false, [&](const fs::path& file) {
    return all || MatchName(pattern, file.filename().string());
  });
}

std::optional<std::vector<std::string>> GameUtility::GetAllFilesInFolder(const std::string& path) {
  return GetSpecifyFilesInFolder(path);
}

std::vector<std::string> GameUtility::GetAllDirsInFolder(const std::string& path) {
  if (path.empty()) return {};
  return Walk(path, true, [](const fs::path&) { return true; });
}

// Drops the error text without logging, so a caller that needs a trace of the failure must log it
// itself.
bool GameUtility::CheckFileAndCreateDirWhenNeeded(const std::string& filePath) {
  if (filePath.empty()) return true;
  return CreateFolder(fs::path(filePath).parent_path()).empty();
}

bool GameUtility::CheckDirAndCreateWhenNeeded(const std::string& folderPath) {
  if (folderPath.empty()) return true;
  return CreateFolder(folderPath).empty();
}

bool GameUtility::SafeWriteAllBytes(const std::string& outFile, const std::vector<uint8_t>& outBytes) {
  return WriteData("SafeWriteAllBytes", outFile, outBytes.data(), outBytes.size());
}

// The text is built in full first, so the file is replaced once: "a" and "b" give "a\nb\n", and an
// empty list gives an empty file.
bool GameUtility::SafeWriteAllLines(const std::string& outFile, const std::vector<std::string>& outLines) {
  std::string text;
  for (const std::string& line : outLines) {
    text += line;
    text += '\n';
  }
  return WriteData("SafeWriteAllLines", outFile, text.data(), text.size());
}

bool GameUtility::SafeWriteAllText(const std::string& outFile, std::string_view text) {
  return WriteData("SafeWriteAllText", outFile, text.data(), text.size());
}

std::optional<std::vector<uint8_t>> GameUtility::SafeReadAllBytes(const std::string& inFile) {
  return ReadOrLog<std::vector<uint8_t>>("SafeReadAllBytes", inFile);
}

std::optional<std::vector<std::string>> GameUtility::SafeReadAllLines(const std::string& inFile) {
  auto bytes = ReadOrLog<std::string>("SafeReadAllLines", inFile);
  if (!bytes) return std::nullopt;
  return SplitLines(DecodeText(std::move(*bytes)));
}

std::optional<std::string> GameUtility::SafeReadAllText(const std::string& inFile) {
  auto bytes = ReadOrLog<std::string>("SafeReadAllText", inFile);
  if (!bytes) return std::nullopt;
  return DecodeText(std::move(*bytes));
}

void GameUtility::DeleteDirectory(const std::string& dirPath) { DeleteTree(dirPath); }

bool GameUtility::SafeClearDir(const std::string& folderPath) {
  if (folderPath.empty()) return true;
  try {
    // The check follows links but the deletion doesn't: for a link to a folder, only the link
    // goes, and a real folder is created in its place below.
    if (IsDirectory(folderPath)) DeleteDirectory(folderPath);
    std::error_code ec;
    fs::create_directories(folderPath, ec);
    // Thrown so that a failed creation reaches the same log line as a failed deletion.
    if (ec) throw std::system_error(ec, "cannot create the folder " + folderPath);
    return true;
  } catch (const std::exception& e) {
    Logger::LogError("SafeClearDir failed! path = {0} with err = {1}", folderPath, e.what());
    return false;
  }
}

bool GameUtility::SafeDeleteDir(const std::string& folderPath) {
  // A missing path or one that names a file counts as done, and the file stays.
  if (folderPath.empty() || !IsDirectory(folderPath)) return true;
  try {
    DeleteDirectory(folderPath);
    return true;
  } catch (const std::exception& e) {
    Logger::LogError("SafeDeleteDir failed! path = {0} with err: {1}", folderPath, e.what());
    return false;
  }
}

bool GameUtility::SafeDeleteFile(const std::string& filePath) {
  if (filePath.empty()) return true;
  struct stat st {};
  int probe = Probe(filePath, st);
  // A missing file is success, and so is a folder, which this method leaves alone.
  if (probe == ENOENT || (probe == 0 && S_ISDIR(st.st_mode))) return true;
  // A probe of 0 makes `ec` empty and lets the deletion go ahead; any other value skips it and is
  // logged below.
  std::error_code ec{probe, std::generic_category()};
  if (!ec) {
    GrantOwnerWrite(filePath);
    if (::unlink(filePath.c_str()) == 0) return true;
    ec = LastError();
  }
  Logger::LogError("SafeDeleteFile failed! path = {0} with err: {1}", filePath,
                   Failure("cannot remove", filePath, ec));
  return false;
}

bool GameUtility::SafeRenameFile(const std::string& sourceFileName, const std::string& destFileName) {
  if (sourceFileName.empty()) return false;
  // MoveFile returns an empty text when there is no file to move, so this method then returns
  // true, unlike SafeCopyFile, which returns false.
  std::string err = MoveFile(sourceFileName, destFileName);
  if (err.empty()) return true;
  Logger::LogError("SafeRenameFile failed! path = {0} with err: {1}", sourceFileName, err);
  return false;
}

bool GameUtility::SafeCopyFile(const std::string& fromFile, const std::string& toFile) {
  if (fromFile.empty()) return false;
  bool noSource = false;
  std::string err = CopyFile(fromFile, toFile, noSource);
  // A missing source or a folder is refused without a log line, so this check has to come before
  // the logging.
  if (noSource) return false;
  if (err.empty()) return true;
  Logger::LogError("SafeCopyFile failed! formFile = {0}, toFile = {1}, with err = {2}", fromFile, toFile, err);
  return false;
}

// Script description: a missing result (an optional without value) reaches
// the scripts as nil.
#include "engine/reflect/ClassBuilder.h"

namespace {
template <typename T>
engine::Value OrNil(const std::optional<T>& v) {
  // Only a missing value becomes nil; an empty list or text is still converted as a value.
  return v ? engine::ValueTraits<T>::To(*v) : engine::Value();
}
}  // namespace

// Lambdas adapt the methods that take a string_view, return an optional, are overloaded or need
// nil handled; the rest are bound by address. DeleteDirectory is bound that way with no catch
// around it, so its std::system_error leaves the method here too.
TOLVA_REFLECT {
  using namespace engine;
  using Strings = std::vector<std::string>;
  ClassBuilder<GameUtility>("", "GameUtility")
      .Static()
      .StaticMethod("FormatToOrrinPath", [](std::string p) { return GameUtility::FormatToOrrinPath(p); }, {"path"})
      .StaticMethod("FormatToSysFilePath", [](std::string p) { return GameUtility::FormatToSysFilePath(p); },
                    {"path"})
      .StaticMethod("FullPathToAssetPath", [](std::string p) { return OrNil(GameUtility::FullPathToAssetPath(p)); },
                    {"full_path"})
      .StaticMethod("GetFileExtension", [](std::string p) { return GameUtility::GetFileExtension(p); }, {"path"})
      .StaticMethod("GetSpecifyFilesInFolder",
                    [](std::string path, Value extensions, bool exclude) {
                      std::optional<Strings> ext;
                      // Nil means no filter, which differs from an empty list: with an empty list
                      // and `exclude` false, no file is kept.
                      if (!extensions.IsNil()) ext = ValueTraits<Strings>::From(extensions);
                      return OrNil(GameUtility::GetSpecifyFilesInFolder(path, ext, exclude));
                    },
                    {"path", Arg("extensions", Value()), Arg("exclude", false)})
      .StaticMethod("GetSpecifyFilesInFolder",
                    [](std::string path, std::string pattern) {
                      return OrNil(GameUtility::GetSpecifyFilesInFolder(path, pattern));
                    },
                    {"path", "pattern"})
      .StaticMethod("GetAllFilesInFolder", [](std::string p) { return OrNil(GameUtility::GetAllFilesInFolder(p)); },
                    {"path"})
      .StaticMethod("GetAllDirsInFolder", &GameUtility::GetAllDirsInFolder, {"path"})
      .StaticMethod("CheckFileAndCreateDirWhenNeeded", &GameUtility::CheckFileAndCreateDirWhenNeeded, {"filePath"})
      .StaticMethod("CheckDirAndCreateWhenNeeded", &GameUtility::CheckDirAndCreateWhenNeeded, {"folderPath"})
      // No bytes (nil) is an error, not an empty file: the file keeps its content.
      .StaticMethod("SafeWriteAllBytes",
                    [](std::string f, std::optional<std::vector<uint8_t>> bytes) {
                      if (bytes) return GameUtility::SafeWriteAllBytes(f, *bytes);
                      // An empty path fails without a log line, as it does in WriteData.
                      if (!f.empty()) Logger::LogError("SafeWriteAllBytes failed! path = {0} with err = {1}", f,
                                                       "the bytes are nil");
                      return false;
                    },
                    {"outFile", "outBytes"})
      .StaticMethod("SafeWriteAllLines", &GameUtility::SafeWriteAllLines, {"outFile", "outLines"})
      .StaticMethod("SafeWriteAllText",
                    [](std::string f, std::string text) { return GameUtility::SafeWriteAllText(f, text); },
                    {"outFile", "text"})
      .StaticMethod("SafeReadAllBytes", [](std::string f) { return OrNil(GameUtility::SafeReadAllBytes(f)); },
                    {"inFile"})
      .StaticMethod("SafeReadAllLines", [](std::string f) { return OrNil(GameUtility::SafeReadAllLines(f)); },
                    {"inFile"})
      .StaticMethod("SafeReadAllText", [](std::string f) { return OrNil(GameUtility::SafeReadAllText(f)); },
                    {"inFile"})
      .StaticMethod("DeleteDirectory", &GameUtility::DeleteDirectory, {"dirPath"})
      .StaticMethod("SafeClearDir", &GameUtility::SafeClearDir, {"folderPath"})
      .StaticMethod("SafeDeleteDir", &GameUtility::SafeDeleteDir, {"folderPath"})
      .StaticMethod("SafeDeleteFile", &GameUtility::SafeDeleteFile, {"filePath"})
      .StaticMethod("SafeRenameFile", &GameUtility::SafeRenameFile, {"sourceFileName", "destFileName"})
      .StaticMethod("SafeCopyFile", &GameUtility::SafeCopyFile, {"fromFile", "toFile"});
}
