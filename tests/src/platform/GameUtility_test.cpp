/*
 * Checks the file helpers: path conversion, folder listing, reading and writing, and creating,
 * deleting, renaming and copying. The path tests work on text alone. The others build a small tree
 * in a temporary folder, call a helper, then check its result, what is left on disk and the error
 * lines captured in the log. Empty or missing paths are handled without logging, while a real
 * failure returns false or no value and logs one line whose exact text is compared. Cases that
 * need a special system file, a second file system or root run only where these exist.
 */
#include "src/platform/GameUtility.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <system_error>

#include "engine/app/Application.h"
#include "tests/support/LogCapture.h"
#include "tests/support/TempDir.h"

namespace fs = std::filesystem;
using tolva::test::LogCapture;

namespace {

// Gives each test a temporary folder of its own and helpers that work inside it. GoogleTest builds
// a new fixture object per test, so files from one test aren't seen by the next.
class GameUtilityTest : public ::testing::Test {
 protected:

  // Pass relative names only: joining an absolute path with the / operator would drop the root and
  // lead outside the temporary folder.
  std::string P(const std::string& rel) const { return (fs::path(root_) / rel).string(); }

  // An ofstream doesn't create folders, so the parents are made first. The stream is a temporary
  // that closes at the end of its statement, so the file is complete when Put returns. Binary mode
  // keeps line ends as given.
  void Put(const std::string& rel, const std::string& content) const {
    fs::create_directories(fs::path(P(rel)).parent_path());
    std::ofstream(P(rel), std::ios::binary) << content;
  }

  // Reads with the standard library instead of the helpers under test, so a write can be checked
  // on its own. A file that can't be opened gives an empty string, so a check for "" wouldn't
  // prove that the file exists.
  static std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // Names in a folder, to see that no temporary file was left behind.
  static std::vector<std::string> Names(const std::string& dir) {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    // A directory_iterator gives names in no fixed order, so they are sorted to compare with a
    // literal list.
    std::sort(out.begin(), out.end());
    return out;
  }

  tolva::test::TempDir dir_{"tolva-gameutility"};
  // Must stay below dir_: members are initialised in the order they are declared, and this one
  // reads dir_.
  const std::string root_ = dir_.path();
};

TEST(GameUtilityPathTest, SeparatorsAndExtensions) {
  EXPECT_EQ(GameUtility::FormatToOrrinPath("a\\b\\c.txt"), "a/b/c.txt");
  EXPECT_EQ(GameUtility::FormatToSysFilePath("a/b/c.txt"), "a\\b\\c.txt");

  // The last dot of the last path part counts, and the result is lower-cased. "a.tar.gz" gives
  // ".gz", while the dot in "dir.d/file" belongs to the folder and gives nothing. Unlike
  // std::filesystem, a lone leading dot counts, so ".bashrc" is its own extension, and a trailing
  // dot gives "" and not ".".
  const std::pair<std::string, std::string> cases[] = {
      {"dir/Image.PNG", ".png"}, {"a.tar.gz", ".gz"},      {"dir.d/file", ""},   {"file.", ""},
      {".bashrc", ".bashrc"},    {"dir\\Name.Txt", ".txt"}, {"", ""},             {"noext", ""},
  };
  for (const auto& [path, ext] : cases) EXPECT_EQ(GameUtility::GetFileExtension(path), ext) << path;
}

TEST(GameUtilityPathTest, FullPathToAssetPath) {
  // The data path is shared by the whole process, so it is put back at the end. The checks in
  // between are EXPECT and not ASSERT, since a failed ASSERT would return before the restore.
  const std::string saved = engine::Application::dataPath();
  engine::Application::SetDataPath("/proj/Assets");
  // The last folder of the data path stays in the result: only "/proj/" is cut off. The same path
  // with backslashes gives the same answer, and a path outside the data folder gives no value.
  EXPECT_EQ(GameUtility::FullPathToAssetPath("/proj/Assets/UI/a.png"), "Assets/UI/a.png");
  EXPECT_EQ(GameUtility::FullPathToAssetPath("\\proj\\Assets\\UI\\a.png"), "Assets/UI/a.png");
  EXPECT_EQ(GameUtility::FullPathToAssetPath("/other/UI/a.png"), std::nullopt);
  engine::Application::SetDataPath(saved);
}

TEST_F(GameUtilityTest, ListingFiltersAndDoesNotFollowFolderLinks) {
  Put("a.txt", "");
  Put("b.PNG", "");
  Put("noext", "");
  Put("sub/c.txt", "");
  Put("sub/deep/d.lua", "");
  fs::create_directory_symlink(root_, P("sub/loop"));  // would make a followed walk endless

  using List = std::vector<std::string>;
  // Lists are compared element by element, so the order of the results is checked too. The link
  // sub/loop isn't listed as a file.
  const List all = {P("a.txt"), P("b.PNG"), P("noext"), P("sub/c.txt"), P("sub/deep/d.lua")};
  EXPECT_EQ(GameUtility::GetAllFilesInFolder(root_), all);
  // "*.*" stands for every file here, including noext, which has no dot.
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(root_, "*.*"), all);

  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(root_, List{".txt"}), (List{P("a.txt"), P("sub/c.txt")}));
  // The file's extension is lower-cased before it is looked up, so b.PNG is found by ".png".
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(root_, List{".png", ".lua"}),
            (List{P("b.PNG"), P("sub/deep/d.lua")}));
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(root_, List{".PNG"}), List{});  // entries are not lower-cased
  // The last argument turns the list into one of extensions to leave out. The empty entry stands
  // for files without an extension, so noext goes as well as the .txt files.
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(root_, List{".txt", ""}, true),
            (List{P("b.PNG"), P("sub/deep/d.lua")}));

  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(root_, "*.txt"), (List{P("a.txt"), P("sub/c.txt")}));
  // The pattern is matched against the file name alone, not the path: "?" covers the single letter
  // of d.lua two folders down.
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(root_, "?.lua"), List{P("sub/deep/d.lua")});
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder(root_, "no*"), List{P("noext")});

  // The link is reported as a folder but not entered, or sub/loop/sub would follow it in the list.
  EXPECT_EQ(GameUtility::GetAllDirsInFolder(root_), (List{P("sub"), P("sub/deep"), P("sub/loop")}));

  // An empty path gives no value, while a missing folder gives an empty list, so a caller can tell
  // them apart.
  EXPECT_EQ(GameUtility::GetAllFilesInFolder(""), std::nullopt);
  EXPECT_EQ(GameUtility::GetSpecifyFilesInFolder("", "*.*"), std::nullopt);
  EXPECT_EQ(GameUtility::GetAllFilesInFolder(P("missing")), List{});
  EXPECT_EQ(GameUtility::GetAllDirsInFolder(P("missing")), List{});
}

TEST_F(GameUtilityTest, WritersCreateFoldersAndReadersRoundTrip) {
  LogCapture log;
  // Zeros, a line feed and bytes above 0x7F would show up a writer or reader that treats the data
  // as text or stops at a zero.
  const std::vector<uint8_t> bytes = {0, 1, 0xFF, 0, '\n', 0x80};
  ASSERT_TRUE(GameUtility::SafeWriteAllBytes(P("x/y/data.bin"), bytes));
  EXPECT_EQ(GameUtility::SafeReadAllBytes(P("x/y/data.bin")), bytes);

  const std::string chinese = "资源更新：第一行";
  ASSERT_TRUE(GameUtility::SafeWriteAllLines(P("lines/a.txt"), {"one", chinese, ""}));
  // Each line, the last one too, is followed by a line feed. That is why the empty third line adds
  // a second "\n" and is still there when the lines are read back.
  EXPECT_EQ(Slurp(P("lines/a.txt")), "one\n" + chinese + "\n\n");
  EXPECT_EQ(GameUtility::SafeReadAllLines(P("lines/a.txt")), (std::vector<std::string>{"one", chinese, ""}));

  ASSERT_TRUE(GameUtility::SafeWriteAllText(P("new/folder/t.txt"), chinese));
  EXPECT_EQ(Slurp(P("new/folder/t.txt")), chinese);  // no byte-order mark
  EXPECT_EQ(GameUtility::SafeReadAllText(P("new/folder/t.txt")), chinese);

  ASSERT_TRUE(GameUtility::SafeWriteAllText(P("empty.txt"), ""));
  EXPECT_EQ(GameUtility::SafeReadAllText(P("empty.txt")), "");
  // An empty file has no lines at all, but it still gives a value; only a file that can't be read
  // gives none.
  EXPECT_EQ(GameUtility::SafeReadAllLines(P("empty.txt")), std::vector<std::string>{});
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(GameUtilityTest, ReadersSplitLineEndsAndHonourByteOrderMarks) {
  using Lines = std::vector<std::string>;
  // "\r\n", "\n" and "\r" each end a line, even mixed in one file. A line end at the very end
  // starts no further line: "a\n" is one line, "a\n\n" is two. A UTF-8 byte-order mark isn't part
  // of the first line.
  const std::pair<std::string, Lines> lineCases[] = {
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"\r\n", {""}},
      {"\xEF\xBB\xBFx\ny", {"x", "y"}},
  };
  for (const auto& [content, lines] : lineCases) {
    Put("l.txt", content);
    EXPECT_EQ(GameUtility::SafeReadAllLines(P("l.txt")), lines) << content;
  }

  // The byte-order mark picks the encoding, and the result is UTF-8 without the mark. The UTF-16
  // strings are built with an explicit length because some hold zero bytes, which would cut them
  // short. Half a surrogate pair becomes the replacement character instead of failing the read.
  const std::pair<std::string, std::string> textCases[] = {
      {"\xEF\xBB\xBF中文", "中文"},
      {std::string("\xFF\xFE\x2D\x4E\x41\x00", 6), "中A"},        // UTF-16 little-endian
      {std::string("\xFE\xFF\x4E\x2D\x00\x41", 6), "中A"},        // UTF-16 big-endian
      {std::string("\xFF\xFE\x3D\xD8\x00\xDE", 6), "\xF0\x9F\x98\x80"},  // surrogate pair
      {std::string("\xFF\xFE\x00\xD8", 4), "\xEF\xBF\xBD"},       // lone surrogate
      {"plain", "plain"},
  };
  for (const auto& [content, text] : textCases) {
    Put("t.txt", content);
    EXPECT_EQ(GameUtility::SafeReadAllText(P("t.txt")), text);
  }
}

TEST_F(GameUtilityTest, WriteReplacesReadOnlyFileAtomically) {
  Put("dir/ro.txt", "old content");
  ::chmod(P("dir/ro.txt").c_str(), 0444);
  // Opening a file of mode 0444 for writing is refused to an ordinary user, so the write has to
  // replace the file.
  ASSERT_TRUE(GameUtility::SafeWriteAllText(P("dir/ro.txt"), "new"));
  EXPECT_EQ(Slurp(P("dir/ro.txt")), "new");
  struct stat st {};
  ASSERT_EQ(::stat(P("dir/ro.txt").c_str(), &st), 0);
  // 0444 | 0200 = 0644; the mask removes the file type bits that st_mode also holds.
  EXPECT_EQ(st.st_mode & 0777, 0644u);  // the old bits plus owner write
  EXPECT_EQ(Names(P("dir")), std::vector<std::string>{"ro.txt"});
}

TEST_F(GameUtilityTest, WriteThroughLinkUpdatesTheLinkedFile) {
  Put("real/target.txt", "old");
  fs::create_symlink(P("real/target.txt"), P("link.txt"));
  // Moving a new file onto link.txt would replace the link itself and leave the target old. The
  // link must survive and the target must have the new text.
  ASSERT_TRUE(GameUtility::SafeWriteAllText(P("link.txt"), "new"));
  EXPECT_TRUE(fs::is_symlink(P("link.txt")));
  EXPECT_EQ(Slurp(P("real/target.txt")), "new");
}

// A file that isn't there is an ordinary answer for a reader, not an error: no value comes back
// and nothing is logged, even when its folder is missing too.
TEST_F(GameUtilityTest, MissingOrEmptyPathsAreQuiet) {
  LogCapture log;
  EXPECT_EQ(GameUtility::SafeReadAllText(P("missing.txt")), std::nullopt);
  EXPECT_EQ(GameUtility::SafeReadAllBytes(P("missing/deeper.bin")), std::nullopt);
  EXPECT_EQ(GameUtility::SafeReadAllLines(P("missing.txt")), std::nullopt);
  EXPECT_EQ(GameUtility::SafeReadAllText(""), std::nullopt);
  EXPECT_FALSE(GameUtility::SafeWriteAllText("", "x"));
  EXPECT_FALSE(GameUtility::SafeWriteAllBytes("", {1}));
  EXPECT_FALSE(GameUtility::SafeWriteAllLines("", {"x"}));
  EXPECT_TRUE(log.Errors().empty());
}

TEST_F(GameUtilityTest, UnwritableTargetsLogTheirLineAndKeepWhatWasThere) {
  // A file in the place of a folder makes the write fail for root as well, which permission bits
  // alone wouldn't do.
  Put("blocker", "a file where a folder is expected");
  // The second bad target is a folder with something in it, which a write must neither replace nor
  // empty.
  fs::create_directories(P("folder/inner"));
  const std::string blocked = P("blocker/sub/f.txt");
  const std::string folderErr = "cannot create the folder " + P("blocker/sub") + ": Not a directory";
  const std::string dirErr = "cannot replace " + P("folder") + ": Is a directory";

  // Gives the three writers one signature, so they go through the same two failures. op is the
  // name that must start the log line.
  struct Case {
    std::function<bool(const std::string&)> write;
    std::string op;
  };
  const Case cases[] = {
      {[](const std::string& p) { return GameUtility::SafeWriteAllBytes(p, {1, 2}); }, "SafeWriteAllBytes"},
      {[](const std::string& p) { return GameUtility::SafeWriteAllLines(p, {"a"}); }, "SafeWriteAllLines"},
      {[](const std::string& p) { return GameUtility::SafeWriteAllText(p, "a"); }, "SafeWriteAllText"},
  };
  for (const Case& c : cases) {
    // Made anew in each round, so the list below holds the two lines of this writer only, in the
    // order of the calls.
    LogCapture log;
    EXPECT_FALSE(c.write(blocked));
    EXPECT_FALSE(c.write(P("folder")));
    EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                                c.op + " failed! path = " + blocked + " with err = " + folderErr,
                                c.op + " failed! path = " + P("folder") + " with err = " + dirErr,
                            }));
  }
  EXPECT_EQ(Slurp(P("blocker")), "a file where a folder is expected");
  EXPECT_TRUE(fs::is_directory(P("folder/inner")));
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"blocker", "folder"}));  // no temporary left behind
}

TEST_F(GameUtilityTest, UnreadableSourcesLogTheirLine) {
  // The folder exists, so reading it isn't the quiet case of a missing file and must be logged.
  fs::create_directories(P("folder"));
  // has_value() brings the three different return types down to one bool, so a single table can
  // hold all readers.
  struct Case {
    std::function<bool(const std::string&)> read;  // true if a value came back
    std::string op;
  };
  const Case cases[] = {
      {[](const std::string& p) { return GameUtility::SafeReadAllBytes(p).has_value(); }, "SafeReadAllBytes"},
      {[](const std::string& p) { return GameUtility::SafeReadAllLines(p).has_value(); }, "SafeReadAllLines"},
      {[](const std::string& p) { return GameUtility::SafeReadAllText(p).has_value(); }, "SafeReadAllText"},
  };
  // /proc/self/mem is a regular file that can't be read from offset 0, even as root.
  const bool haveMem = fs::exists("/proc/self/mem");
  for (const Case& c : cases) {
    LogCapture log;
    EXPECT_FALSE(c.read(P("folder")));
    std::vector<std::string> expected = {c.op + " failed! path = " + P("folder") + " with err = cannot read " +
                                         P("folder") + ": Is a directory"};
    if (haveMem) {
      // The file opens, but nothing is mapped at address 0, so its first read fails. This shows
      // that an error while reading is reported too.
      EXPECT_FALSE(c.read("/proc/self/mem"));
      expected.push_back(c.op +
                         " failed! path = /proc/self/mem with err = cannot read /proc/self/mem: Input/output error");
    }
    EXPECT_EQ(log.Errors(), expected);
  }
}

TEST_F(GameUtilityTest, CreateFolderHelpers) {
  // Only the folder part of the path is created; the last part is taken as a file name and left
  // alone. The Dir form below creates the whole path.
  EXPECT_TRUE(GameUtility::CheckFileAndCreateDirWhenNeeded(P("a/b/file.txt")));
  EXPECT_TRUE(fs::is_directory(P("a/b")));
  EXPECT_FALSE(fs::exists(P("a/b/file.txt")));
  EXPECT_TRUE(GameUtility::CheckDirAndCreateWhenNeeded(P("c/d")));
  EXPECT_TRUE(fs::is_directory(P("c/d")));
  // With an empty path there is nothing to create, which counts as success.
  EXPECT_TRUE(GameUtility::CheckDirAndCreateWhenNeeded(""));
  EXPECT_TRUE(GameUtility::CheckFileAndCreateDirWhenNeeded(""));
  Put("blocker", "x");
  EXPECT_FALSE(GameUtility::CheckDirAndCreateWhenNeeded(P("blocker/sub")));
}

TEST_F(GameUtilityTest, DeleteDirectoryRemovesTreeButNotLinkedFolders) {
  Put("tree/a.txt", "a");
  Put("tree/sub/deep/b.txt", "b");
  ::chmod(P("tree/sub/deep/b.txt").c_str(), 0444);
  Put("outside/keep.txt", "keep");
  // This link leads out of the tree. Deleting must remove the link itself and not go through it,
  // or keep.txt would be lost.
  fs::create_directory_symlink(P("outside"), P("tree/sub/link"));

  LogCapture log;
  EXPECT_TRUE(GameUtility::SafeDeleteDir(P("tree")));
  EXPECT_FALSE(fs::exists(P("tree")));
  EXPECT_EQ(Slurp(P("outside/keep.txt")), "keep");

  // The folder is already gone, so the wanted state holds and the answer is true. DeleteDirectory,
  // checked at the end, throws for the same path.
  EXPECT_TRUE(GameUtility::SafeDeleteDir(P("missing")));
  EXPECT_TRUE(GameUtility::SafeDeleteDir(""));
  EXPECT_TRUE(GameUtility::SafeDeleteDir(P("outside/keep.txt")));  // not a folder: nothing to do
  EXPECT_TRUE(fs::exists(P("outside/keep.txt")));
  EXPECT_TRUE(log.Errors().empty());

  EXPECT_THROW(GameUtility::DeleteDirectory(P("missing")), std::system_error);
}

TEST_F(GameUtilityTest, ClearDir) {
  Put("cache/a.txt", "a");
  Put("cache/sub/b.txt", "b");
  LogCapture log;
  // The contents go, nested folders included, but the folder itself must be there afterwards.
  EXPECT_TRUE(GameUtility::SafeClearDir(P("cache")));
  EXPECT_TRUE(fs::is_directory(P("cache")));
  EXPECT_TRUE(fs::is_empty(P("cache")));
  // A missing folder is created with its parents, so after true the caller has an empty folder
  // either way.
  EXPECT_TRUE(GameUtility::SafeClearDir(P("fresh/one")));
  EXPECT_TRUE(fs::is_directory(P("fresh/one")));
  EXPECT_TRUE(GameUtility::SafeClearDir(""));
  EXPECT_TRUE(log.Errors().empty());

  Put("file", "data");
  // SafeDeleteDir lets a plain file pass, but here a folder must exist at the end, so a file in
  // its place is a failure. The file keeps its content.
  EXPECT_FALSE(GameUtility::SafeClearDir(P("file")));
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"SafeClearDir failed! path = " + P("file") +
                                                   " with err = cannot create the folder " + P("file") +
                                                   ": Not a directory"});
  EXPECT_EQ(Slurp(P("file")), "data");
}

TEST_F(GameUtilityTest, DeleteFile) {
  Put("ro.txt", "x");
  ::chmod(P("ro.txt").c_str(), 0444);
  fs::create_directories(P("folder"));
  LogCapture log;
  // On POSIX systems, removing a file needs write permission on its folder and not on the file, so
  // mode 0444 doesn't stop it.
  EXPECT_TRUE(GameUtility::SafeDeleteFile(P("ro.txt")));
  EXPECT_FALSE(fs::exists(P("ro.txt")));
  // The second call finds the file already gone, which is success as well.
  EXPECT_TRUE(GameUtility::SafeDeleteFile(P("ro.txt")));
  EXPECT_TRUE(GameUtility::SafeDeleteFile(""));
  EXPECT_TRUE(GameUtility::SafeDeleteFile(P("folder")));  // a folder is no file of that name
  EXPECT_TRUE(fs::is_directory(P("folder")));
  EXPECT_TRUE(log.Errors().empty());

  // Tried only as root because the expected text is the error root gets; another user may be
  // refused with a different one.
  if (::geteuid() == 0 && fs::exists("/proc/version")) {  // can't be removed, even by root
    EXPECT_FALSE(GameUtility::SafeDeleteFile("/proc/version"));
    EXPECT_EQ(log.Errors(), std::vector<std::string>{"SafeDeleteFile failed! path = /proc/version with err: "
                                                     "cannot remove /proc/version: Operation not permitted"});
  }
}

TEST_F(GameUtilityTest, RenameFile) {
  Put("src.txt", "source");
  Put("other.txt", "other");
  ::chmod(P("src.txt").c_str(), 0444);
  LogCapture log;

  // An empty source is refused, but a missing one counts as success with nothing moved. True
  // therefore doesn't prove that the destination exists.
  EXPECT_FALSE(GameUtility::SafeRenameFile("", P("x.txt")));
  EXPECT_TRUE(GameUtility::SafeRenameFile(P("missing.txt"), P("x.txt")));
  EXPECT_FALSE(fs::exists(P("x.txt")));
  EXPECT_TRUE(log.Errors().empty());

  // A plain POSIX rename would replace the destination without asking; this helper refuses and
  // keeps both files.
  EXPECT_FALSE(GameUtility::SafeRenameFile(P("src.txt"), P("other.txt")));
  // The destination's folder isn't created here, unlike in the writers and SafeCopyFile.
  EXPECT_FALSE(GameUtility::SafeRenameFile(P("src.txt"), P("no/such/dir.txt")));
  EXPECT_EQ(log.Errors(), (std::vector<std::string>{
                              "SafeRenameFile failed! path = " + P("src.txt") + " with err: cannot move to " +
                                  P("other.txt") + ": File exists",
                              "SafeRenameFile failed! path = " + P("src.txt") + " with err: cannot move to " +
                                  P("no/such/dir.txt") + ": No such file or directory",
                          }));
  EXPECT_EQ(Slurp(P("other.txt")), "other");

  // A file moved onto itself is no conflict, although the destination exists. It must still be
  // there for the real move that follows.
  EXPECT_TRUE(GameUtility::SafeRenameFile(P("src.txt"), P("src.txt")));
  EXPECT_TRUE(GameUtility::SafeRenameFile(P("src.txt"), P("moved.txt")));
  EXPECT_FALSE(fs::exists(P("src.txt")));
  EXPECT_EQ(Slurp(P("moved.txt")), "source");
}

TEST_F(GameUtilityTest, RenameAcrossFileSystemsCopiesThenRemoves) {
  struct stat here {}, shm {};
  // A rename can't cross file systems, and st_dev tells whether the two folders are on different
  // ones. If either can't be queried, or they share a device, the copying path wouldn't be reached
  // and the test is skipped.
  if (::stat(root_.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system to move to";
  // mkdtemp writes the final name over the X's, so this must be a writable array and not a pointer
  // to a literal.
  char tmpl[] = "/dev/shm/tolva-gameutility-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dest = std::string(tmpl) + "/moved.txt";
  Put("src.txt", "across");
  EXPECT_TRUE(GameUtility::SafeRenameFile(P("src.txt"), dest));
  EXPECT_FALSE(fs::exists(P("src.txt")));
  EXPECT_EQ(Slurp(dest), "across");
  // This folder lies outside the fixture's temporary folder, so it is removed here by hand.
  fs::remove_all(tmpl);
}

TEST_F(GameUtilityTest, CopyFile) {
  // The length is given because the content starts with a zero byte, at which a plain C string
  // would end: two control bytes and six letters make 8.
  Put("from.bin", std::string("\0\1binary", 8));
  Put("to/ro.bin", "old");
  ::chmod(P("to/ro.bin").c_str(), 0444);
  fs::create_directories(P("folder"));
  LogCapture log;

  EXPECT_FALSE(GameUtility::SafeCopyFile("", P("x")));
  // Unlike SafeRenameFile, a missing source is a failure here, but still a quiet one that creates
  // no destination.
  EXPECT_FALSE(GameUtility::SafeCopyFile(P("missing"), P("x")));
  EXPECT_FALSE(fs::exists(P("x")));
  EXPECT_TRUE(log.Errors().empty());

  EXPECT_TRUE(GameUtility::SafeCopyFile(P("from.bin"), P("new/nested/copy.bin")));
  EXPECT_EQ(Slurp(P("new/nested/copy.bin")), std::string("\0\1binary", 8));
  EXPECT_TRUE(GameUtility::SafeCopyFile(P("from.bin"), P("to/ro.bin")));
  EXPECT_EQ(Slurp(P("to/ro.bin")), std::string("\0\1binary", 8));
  // Copying a file onto itself must keep its content. Emptying the destination before reading the
  // source would lose it.
  EXPECT_TRUE(GameUtility::SafeCopyFile(P("from.bin"), P("from.bin")));
  EXPECT_EQ(Slurp(P("from.bin")), std::string("\0\1binary", 8));

  EXPECT_FALSE(GameUtility::SafeCopyFile(P("from.bin"), P("folder")));
  EXPECT_EQ(log.Errors(), std::vector<std::string>{"SafeCopyFile failed! formFile = " + P("from.bin") +
                                                   ", toFile = " + P("folder") + ", with err = cannot replace " +
                                                   P("folder") + ": Is a directory"});
  EXPECT_TRUE(fs::is_directory(P("folder")));
  // Only the expected names are left, so the refused copy onto a folder left no temporary file
  // beside it.
  EXPECT_EQ(Names(root_), (std::vector<std::string>{"folder", "from.bin", "new", "to"}));
}

}  // namespace
