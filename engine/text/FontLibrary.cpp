/*
 * Finds the font files for a family name and builds a TextFont from them. Get reduces the name to
 * a key, looks it up in the overrides and then in the built-in table, opens the first listed file
 * that works and adds the fallbacks behind it. File names are resolved through an index of the
 * search folders, which is built when first needed. Opened faces are cached by path and finished
 * fonts by key; new folders or overrides empty the finished fonts but leave the faces, which can
 * be reused.
 */
#include "engine/text/FontLibrary.h"

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "engine/core/Format.h"
#include "engine/core/StringUtil.h"
#include "engine/log/Debug.h"

namespace engine {

namespace {

// Bounds of the folder walk, so a huge or looping tree can't stall start-up.
constexpr int kFontSearchDepth = 8;
constexpr size_t kFontSearchEntries = 200000;

// The index keeps the faces of one collection file apart, as in "a.ttc#0" and "a.ttc#1".
std::string FontFaceKey(const std::string& path, int faceIndex) { return path + "#" + std::to_string(faceIndex); }

std::string JoinFontNames(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

}  // namespace

// Each entry lists its names, then its files in order of preference, then its fallbacks. Of the
// files only the first that opens is used; of the fallbacks, every one that opens. The true marks
// files that need synthetic bold.
const std::vector<FontLibrary::Family>& FontLibrary::KnownFamilies() {
  static const std::vector<Family> families = {
      {{"SimHei", "simhei"},
       {{"simhei.ttf"},
        {"wqy-microhei.ttc"},
        {"wqy-zenhei.ttc"},
        {"NotoSansCJK-Regular.ttc"},
        {"NotoSansCJKsc-Regular.otf"},
        {"DroidSansFallbackFull.ttf"}},
       {{"DejaVuSans.ttf"}}},
      {{"Source Han Serif CN", "SOURCEHANSERIFCN-BOLD"},
       {{"SourceHanSerifCN-Bold.otf"},
        {"SourceHanSerifSC-Bold.otf"},
        {"NotoSerifCJK-Bold.ttc"},
        {"NotoSerifCJKsc-Bold.otf"},
        {"NotoSerifCJK-Regular.ttc", 0, true},
        {"wqy-microhei.ttc", 0, true},
        {"wqy-zenhei.ttc", 0, true}},
       {{"DejaVuSerif-Bold.ttf"}}},
      {{"WenQuanYi Micro Hei"}, {{"wqy-microhei.ttc"}}, {{"DejaVuSans.ttf"}}},
      {{"DejaVu Sans"}, {{"DejaVuSans.ttf"}}, {{"wqy-microhei.ttc"}}},
      {{"DejaVu Serif"}, {{"DejaVuSerif.ttf"}}, {{"wqy-microhei.ttc"}}},
  };
  return families;
}

// "Source Han Serif CN" becomes "sourcehanserifcn". A name with "-BOLD" at its end yields another
// key, so an entry has to list both spellings.
std::string FontLibrary::NormalizeFamilyName(std::string_view name) {
  std::string out;
  for (char c : name) {
    if (c == ' ' || c == '-' || c == '_') continue;
    out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return out;
}

// The order sets priority, because the index keeps the first file found under a name: folders from
// the environment variable, then the user's, then the system's.
std::vector<std::string> FontLibrary::StandardFolders() {
  std::vector<std::string> folders;
  if (const char* extra = std::getenv(kFolderVariable))
    for (std::string_view part : SplitString(extra, ":"))
      if (!part.empty()) folders.emplace_back(part);
  if (const char* home = std::getenv("HOME"); home && *home) {
    folders.push_back(std::string(home) + "/.local/share/fonts");
    folders.push_back(std::string(home) + "/.fonts");
  }
  folders.emplace_back("/usr/local/share/fonts");
  folders.emplace_back("/usr/share/fonts");
  return folders;
}

FontLibrary::FontLibrary() : folders_(StandardFolders()) {}

// faces_ can stay, because its keys are full paths and not names that depend on the folders.
void FontLibrary::SetSearchFolders(std::vector<std::string> folders) {
  folders_ = std::move(folders);
  indexed_ = false;
  index_.clear();
  fonts_.clear();
}

void FontLibrary::BuildIndex() {
  // Set before the walk, so a walk cut short is not repeated. Files added to the folders later are
  // not seen until SetSearchFolders resets the index.
  indexed_ = true;
  size_t entries = 0;
  for (const std::string& folder : folders_) {
    std::error_code ec;
    std::filesystem::recursive_directory_iterator it(folder, std::filesystem::directory_options::skip_permission_denied,
                                                     ec);
    // A folder that is missing or fails midway sets ec, which ends its own walk; the next folder
    // is still searched.
    for (; !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
      // Counts entries of all folders together. Reaching the limit ends the whole walk and keeps
      // what was indexed so far.
      if (++entries > kFontSearchEntries) return;
      if (it.depth() > kFontSearchDepth) {
        it.disable_recursion_pending();
        continue;
      }
      std::error_code typeError;
      if (!it->is_regular_file(typeError)) continue;
      // The first folder that holds a name wins, as the folder order says.
      index_.emplace(ToLowerAscii(it->path().filename().string()), it->path().string());
    }
  }
}

// Returns an empty string when nothing is found. Names match without regard to ASCII case.
std::string FontLibrary::FindFile(std::string_view fileName) {
  if (fileName.find('/') != std::string_view::npos) {  // a path, not a name to search for
    std::error_code ec;
    return std::filesystem::is_regular_file(std::string(fileName), ec) ? std::string(fileName) : std::string();
  }
  if (!indexed_) BuildIndex();
  auto it = index_.find(ToLowerAscii(std::string(fileName)));
  return it == index_.end() ? std::string() : it->second;
}

// Expects a normalised key. Overrides come first, so they hide a built-in entry of the same name.
// The pointer may lead into overrides_ and doesn't survive an insertion there.
const FontLibrary::Family* FontLibrary::FindFamily(const std::string& key) const {
  for (const Family& f : overrides_)
    for (const std::string& n : f.names)
      if (NormalizeFamilyName(n) == key) return &f;
  for (const Family& f : KnownFamilies())
    for (const std::string& n : f.names)
      if (NormalizeFamilyName(n) == key) return &f;
  return nullptr;
}

// Puts the file ahead of those the family already has, so the newest call wins and the earlier
// files remain as later choices. The first override of a built-in family works on a copy, leaving
// the table unchanged.
void FontLibrary::SetFamilyFile(std::string_view family, std::string path, int faceIndex, bool syntheticBold) {
  const std::string key = NormalizeFamilyName(family);
  Family* target = nullptr;
  for (Family& f : overrides_)
    for (const std::string& n : f.names)
      if (NormalizeFamilyName(n) == key) target = &f;
  if (!target) {
    Family copy;
    if (const Family* known = FindFamily(key)) {
      copy = *known;
    } else {
      copy.names = {std::string(family)};
      // kDefaultFamily has to be a name in the table: the result is used here and in Get without a
      // null test.
      copy.fallbacks = FindFamily(NormalizeFamilyName(kDefaultFamily))->fallbacks;
    }
    overrides_.push_back(std::move(copy));
    // Taken after the insertion, which may move the elements.
    target = &overrides_.back();
  }
  target->files.insert(target->files.begin(), FontFile{std::move(path), faceIndex, syntheticBold});
  fonts_.clear();
}

std::shared_ptr<FontFace> FontLibrary::OpenFace(const FontFile& file) {
  const std::string path = FindFile(file.file);
  return path.empty() ? nullptr : OpenFaceAt(path, file.faceIndex);
}

std::shared_ptr<FontFace> FontLibrary::OpenFaceAt(const std::string& path, int faceIndex) {
  const std::string key = FontFaceKey(path, faceIndex);
  auto it = faces_.find(key);
  if (it != faces_.end()) return it->second;
  // A file that fails to open says so once (FontFace logs it) and is not retried.
  std::shared_ptr<FontFace> face = FontFace::LoadFile(path, faceIndex);
  faces_[key] = face;
  return face;
}

// Null when none of the family's own files opens; its fallbacks alone don't make a font.
std::shared_ptr<TextFont> FontLibrary::Get(std::string_view family) {
  std::string key = NormalizeFamilyName(family);
  const Family* entry = FindFamily(key);
  if (!entry) {
    if (!warnedUnknown_[key])
      Debug::LogWarning(Format("Font family '{0}' is not known; '{1}' stands in", family, kDefaultFamily));
    warnedUnknown_[key] = true;
    // From here on the default's key is used, so all unknown names share one cached font.
    key = NormalizeFamilyName(kDefaultFamily);
    entry = FindFamily(key);
  }
  auto cached = fonts_.find(key);
  // The cached value may be null, so a family without files logs its error once until fonts_ is
  // emptied.
  if (cached != fonts_.end()) return cached->second;

  std::vector<std::shared_ptr<FontFace>> faces;
  bool syntheticBold = false;
  for (const FontFile& file : entry->files) {
    if (std::shared_ptr<FontFace> face = OpenFace(file)) {
      faces.push_back(std::move(face));
      // The flag belongs to the file that was chosen, not to the family: a real bold file leaves
      // it false, a regular one standing in sets it.
      syntheticBold = file.syntheticBold;
      break;
    }
  }
  std::shared_ptr<TextFont> font;
  if (faces.empty()) {
    std::vector<std::string> tried;
    for (const FontFile& file : entry->files) tried.push_back(file.file);
    Debug::LogError(Format("No font file for the family '{0}': none of {1} is in {2} (add a folder with {3})",
                           entry->names.front(), JoinFontNames(tried), JoinFontNames(folders_), kFolderVariable));
  } else {
    for (const FontFile& file : entry->fallbacks)
      if (std::shared_ptr<FontFace> face = OpenFace(file)) faces.push_back(std::move(face));
    font = std::make_shared<TextFont>(entry->names.front(), std::move(faces), syntheticBold);
  }
  fonts_[key] = font;
  return font;
}

// Puts the face at path in front of the family's own faces, which then serve as fallbacks. The
// path is opened as given, without a search in the folders.
std::shared_ptr<TextFont> FontLibrary::GetWithFile(std::string_view family, const std::string& path) {
  const std::string key = "file:" + path + "|" + NormalizeFamilyName(family);
  auto cached = fonts_.find(key);
  if (cached != fonts_.end()) return cached->second;
  std::shared_ptr<TextFont> base = Get(family);
  // If the file doesn't open, the family's font is the result, null if that has none, and it is
  // cached under this key too.
  std::shared_ptr<TextFont> font = base;
  if (std::shared_ptr<FontFace> own = OpenFaceAt(path, 0)) {
    std::vector<std::shared_ptr<FontFace>> faces{own};
    if (base)
      for (const auto& face : base->faces())
        if (face != own) faces.push_back(face);
    font = std::make_shared<TextFont>(std::string(family), std::move(faces));
  }
  fonts_[key] = font;
  return font;
}

}  // namespace engine
