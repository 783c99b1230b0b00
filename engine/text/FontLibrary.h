#pragma once
// FontLibrary: turns the font family names that the launch and the toolkit
// use ("SimHei", "Source Han Serif CN", and the resource names "simhei",
// "SOURCEHANSERIFCN-BOLD") into fonts found on the system.
//
// Each known family lists font files in order of preference (the font
// itself where a system has it, then the CJK fonts of the distribution's
// font packages, e.g. WenQuanYi Micro Hei) and fallback files behind them
// (DejaVu, for symbols the CJK fonts lack). Files are looked up by name in
// the search folders: those in the environment variable TOLVA_FONT_DIR
// (separated by ':'), then ~/.local/share/fonts, ~/.fonts,
// /usr/local/share/fonts and /usr/share/fonts, each searched with its
// subfolders. SetFamilyFile overrides a family's file.
//
// Names match without regard to case, spaces, '-' and '_'. An unknown
// family gets the default family ("SimHei") and one warning. A family none
// of whose files is found gives null and one error line naming the files
// and folders tried; the result (found or not) is kept, so the line is not
// repeated for every text.
//
// Ownership: plain value; the fonts it returns are shared. Main thread only.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/text/TextFont.h"

namespace engine {

class FontLibrary {
 public:
  static constexpr const char* kDefaultFamily = "SimHei";
  static constexpr const char* kFolderVariable = "TOLVA_FONT_DIR";

  struct FontFile {
    std::string file;  // a file name to search for, or a path (holding a '/')
    int faceIndex = 0;
    bool syntheticBold = false;  // a regular weight standing in for a bold one
  };
  struct Family {
    std::vector<std::string> names;
    std::vector<FontFile> files;      // the first one found is the primary face
    std::vector<FontFile> fallbacks;  // every one found is added behind it
  };
  static const std::vector<Family>& KnownFamilies();

  FontLibrary();

  // Replaces the folders searched (TOLVA_FONT_DIR and the standard folders by default).
  void SetSearchFolders(std::vector<std::string> folders);
  const std::vector<std::string>& searchFolders() const { return folders_; }
  // Makes `path` the family's primary file, ahead of the files it lists. A
  // family that is not known becomes known with this file and the default
  // family's fallbacks.
  void SetFamilyFile(std::string_view family, std::string path, int faceIndex = 0, bool syntheticBold = false);

  // The font of a family; null (after one error line) if no file is found.
  std::shared_ptr<TextFont> Get(std::string_view family);
  std::shared_ptr<TextFont> Default() { return Get(kDefaultFamily); }
  // A font with `path` as its primary face and the family's faces behind it
  // (the toolkit's fonts shipped among the resources); the family's font
  // alone if `path` can't be opened.
  std::shared_ptr<TextFont> GetWithFile(std::string_view family, const std::string& path);

  // Where a file name is found in the search folders (a path: whether it is a
  // file); empty if nowhere.
  std::string FindFile(std::string_view fileName);

  static std::string NormalizeFamilyName(std::string_view name);
  static std::vector<std::string> StandardFolders();

 private:
  const Family* FindFamily(const std::string& key) const;
  std::shared_ptr<FontFace> OpenFace(const FontFile& file);
  std::shared_ptr<FontFace> OpenFaceAt(const std::string& path, int faceIndex);
  void BuildIndex();

  std::vector<std::string> folders_;
  std::vector<Family> overrides_;
  bool indexed_ = false;
  std::map<std::string, std::string> index_;  // lower-case file name -> path
  std::map<std::string, std::shared_ptr<FontFace>> faces_;  // path#face -> face (null: failed)
  std::map<std::string, std::shared_ptr<TextFont>> fonts_;  // normalized family (or path) -> font
  std::map<std::string, bool> warnedUnknown_;
};

}  // namespace engine
