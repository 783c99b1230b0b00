#pragma once
// File and folder helpers for the launch sequence, the updaters, the packer
// and the scripts. The "Safe" operations never throw: on failure they write
// one error line ("<Operation> failed! path = ... with err ...") and return
// false (writers, clear, delete, rename, copy) or no value (readers). A reader
// asked for a missing file returns no value without logging, since "not there
// yet" is an ordinary answer for resource files.
//
// Writers replace their target atomically: the data goes to a temporary file
// in the same folder, is flushed to disk and renamed over the target, so a
// crash or a full disk leaves either the old file or the new one, never a torn
// one. On Linux "clearing the read-only attribute" means granting the owner
// write permission; the replaced file keeps the old file's permission bits
// plus owner write.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class GameUtility {
 public:
  // Every "\\" replaced by "/".
  static std::string FormatToOrrinPath(std::string_view path);
  // Every "/" replaced by "\\".
  static std::string FormatToSysFilePath(std::string_view path);
  // "Assets" + the rest of `full_path` when it starts with the application's
  // data folder (after FormatToOrrinPath); no value otherwise.
  static std::optional<std::string> FullPathToAssetPath(std::string_view full_path);
  // The extension with its dot, lower-cased; empty when the last path
  // component has no dot or ends with one. "/" and "\\" both end a component.
  static std::string GetFileExtension(std::string_view path);

  // All files below `path`, sorted. No value for an empty path; an empty list
  // for a missing folder. With `extensions`, only files whose lower-cased
  // extension equals an entry exactly (with `exclude`, equals none).
  // Symbolic links to folders are not followed, so a link loop can't make
  // the walk endless.
  static std::optional<std::vector<std::string>> GetSpecifyFilesInFolder(
      const std::string& path,
      const std::optional<std::vector<std::string>>& extensions = std::nullopt,
      bool exclude = false);
  // Files below `path` whose name matches `pattern` ("*" any run, "?" one
  // character; "*" and "*.*" match every name).
  static std::optional<std::vector<std::string>> GetSpecifyFilesInFolder(const std::string& path,
                                                                        const std::string& pattern);
  static std::optional<std::vector<std::string>> GetAllFilesInFolder(const std::string& path);
  // All folders below `path`, all levels, sorted; empty for an empty or
  // missing path. A link to a folder is listed, not entered.
  static std::vector<std::string> GetAllDirsInFolder(const std::string& path);

  // Create the folder that will hold `filePath` / the folder itself, with all
  // missing parents. True when the folder exists afterwards (and for an empty
  // path, where there is nothing to do).
  static bool CheckFileAndCreateDirWhenNeeded(const std::string& filePath);
  static bool CheckDirAndCreateWhenNeeded(const std::string& folderPath);

  static bool SafeWriteAllBytes(const std::string& outFile, const std::vector<uint8_t>& outBytes);
  // Each line followed by "\n".
  static bool SafeWriteAllLines(const std::string& outFile, const std::vector<std::string>& outLines);
  // UTF-8 without a byte-order mark.
  static bool SafeWriteAllText(const std::string& outFile, std::string_view text);

  static std::optional<std::vector<uint8_t>> SafeReadAllBytes(const std::string& inFile);
  // Lines split at "\r\n", "\n" or "\r"; a final line end adds no empty line.
  static std::optional<std::vector<std::string>> SafeReadAllLines(const std::string& inFile);
  // The text as UTF-8; a UTF-8, UTF-16 or UTF-32 byte-order mark is honoured.
  static std::optional<std::string> SafeReadAllText(const std::string& inFile);

  // Deletes the files directly in the folder, then each sub-folder the same
  // way, then the folder. A symbolic link is removed itself, never followed.
  // Not safe: throws std::system_error.
  static void DeleteDirectory(const std::string& dirPath);
  static bool SafeClearDir(const std::string& folderPath);
  static bool SafeDeleteDir(const std::string& folderPath);
  static bool SafeDeleteFile(const std::string& filePath);
  // Never replaces an existing destination; a move across file systems is a
  // copy followed by removing the source.
  static bool SafeRenameFile(const std::string& sourceFileName, const std::string& destFileName);
  static bool SafeCopyFile(const std::string& fromFile, const std::string& toFile);
};
