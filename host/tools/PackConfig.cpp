/*
 * Turns the text of a content folder's pack.json into a PackConfig, or into one error line that
 * says where the fault lies. Load finds and reads the file, then hands the bytes to Parse, which
 * checks the top-level keys and passes each section to its own reader. The readers append to a
 * config local to Parse, so a failure drops everything read so far. They share one Check, whose
 * Fail returns false, and that false travels straight up to Parse as an empty optional.
 */
#include "host/tools/PackConfig.h"

#include <filesystem>
#include <nlohmann/json.hpp>
#include <set>

#include "src/assets/AssetBundleConfig.h"
#include "src/assets/SafePath.h"
#include "src/platform/GameUtility.h"

namespace {

using nlohmann::json;

// Collects the first fault with its place in the document.
struct Check {
  // Refers to the caller's string, so a fault is visible there as soon as Fail returns; nothing is
  // written to it when parsing succeeds.
  std::string& error;
  bool Fail(const std::string& where, const std::string& why) {
    error = std::string(PackConfig::FileName) + ": " + where + ": " + why;
    return false;
  }
};

// Makes a misspelt key an error instead of a setting silently ignored: {"path": "UI", "nmae": "x"}
// fails at its rule. Expects an object, so callers test is_object first.
bool OnlyKeys(const json& object, std::initializer_list<std::string_view> keys, const std::string& where,
              Check& check) {
  for (const auto& [key, value] : object.items()) {
    bool known = false;
    for (std::string_view k : keys) known = known || key == k;
    if (!known) return check.Fail(where, "unknown key \"" + key + "\"");
  }
  return true;
}

// Assigns `out` before validating it, because the message quotes the text. After a false return
// `out` may therefore hold the rejected name and must not be used.
bool ReadBundleName(const json& value, const std::string& where, std::string& out, Check& check) {
  if (!value.is_string()) return check.Fail(where, "expected a bundle name (a string)");
  out = value.get<std::string>();
  if (!PackConfig::IsValidBundleName(out))
    return check.Fail(where, SafePath::Printable(out) +
                                 " is not a bundle name (a plain file name ending in \".assetbundle\", without \",\")");
  return true;
}

bool ReadBundles(const json& list, PackConfig& config, Check& check) {
  if (!list.is_array()) return check.Fail("/bundles", "expected a list of {\"path\", \"name\"} rules");
  // Paths seen so far, compared as exact text. Two rules for "UI" fail at /bundles/1/path, since
  // the second insert reports that nothing was added.
  std::set<std::string> seen;
  for (size_t i = 0; i < list.size(); ++i) {
    const std::string where = "/bundles/" + std::to_string(i);
    const json& item = list[i];
    if (!item.is_object()) return check.Fail(where, "expected {\"path\": ..., \"name\": ...}");
    if (!OnlyKeys(item, {"path", "name"}, where, check)) return false;
    PackConfig::BundleRule rule;
    auto path = item.find("path");
    if (path == item.end() || !path->is_string()) return check.Fail(where + "/path", "expected a path (a string)");
    rule.path = path->get<std::string>();
    if (!SafePath::IsSafeRelativePath(rule.path))
      return check.Fail(where + "/path",
                        SafePath::Printable(rule.path) + " is not a relative path below Assets/AssetsPackage");
    if (!seen.insert(rule.path).second)
      return check.Fail(where + "/path", SafePath::Printable(rule.path) + " has a rule already");
    // A missing name leaves rule.name empty, which selects the default naming rule. An explicit ""
    // can't be confused with that, because IsValidBundleName rejects it.
    if (auto name = item.find("name"); name != item.end() && !ReadBundleName(*name, where + "/name", rule.name, check))
      return false;
    config.bundles.push_back(std::move(rule));
  }
  return true;
}

// Keeps the order of the list, and keeps repeated names as well.
bool ReadBackground(const json& list, PackConfig& config, Check& check) {
  if (!list.is_array()) return check.Fail("/background", "expected a list of bundle names");
  for (size_t i = 0; i < list.size(); ++i) {
    std::string name;
    if (!ReadBundleName(list[i], "/background/" + std::to_string(i), name, check)) return false;
    config.background.push_back(std::move(name));
  }
  return true;
}

bool ReadDependencies(const json& object, PackConfig& config, Check& check) {
  if (!object.is_object()) return check.Fail("/dependencies", "expected {\"bundle name\": [bundle names]}");
  // nlohmann::json stores object keys sorted, so bundles arrive here in name order, while the
  // names inside each list keep the order of the file.
  for (const auto& [bundle, list] : object.items()) {
    const std::string where = "/dependencies/" + bundle;
    if (!PackConfig::IsValidBundleName(bundle))
      return check.Fail(where, SafePath::Printable(bundle) + " is not a bundle name");
    if (!list.is_array()) return check.Fail(where, "expected a list of bundle names");
    std::vector<std::string> dependencies;
    for (size_t i = 0; i < list.size(); ++i) {
      std::string name;
      if (!ReadBundleName(list[i], where + "/" + std::to_string(i), name, check)) return false;
      // Catches only a bundle that lists itself; a longer cycle such as a to b to a passes this
      // reader.
      if (name == bundle) return check.Fail(where + "/" + std::to_string(i), "a bundle can't depend on itself");
      dependencies.push_back(std::move(name));
    }
    config.dependencies.emplace_back(bundle, std::move(dependencies));
  }
  return true;
}

}  // namespace

// The size test demands at least one character before the suffix: "a.assetbundle" passes,
// ".assetbundle" alone doesn't.
bool PackConfig::IsValidBundleName(std::string_view name) {
  const std::string_view suffix = AssetBundleConfig::AssetBundleSuffix;
  return SafePath::IsSafeRelativePath(name) && name.find('/') == std::string_view::npos &&
         name.find(',') == std::string_view::npos && name.size() > suffix.size() && name.ends_with(suffix);
}

std::optional<PackConfig> PackConfig::Parse(std::string_view text, std::string& error) {
  Check check{error};
  // The false turns exceptions off, so malformed text comes back as a discarded value, which has
  // to be tested before any other use of `doc`.
  const json doc = json::parse(text, nullptr, false);
  if (doc.is_discarded()) {
    check.Fail("/", "malformed JSON");
    return std::nullopt;
  }
  if (!doc.is_object()) {
    check.Fail("/", "expected an object with \"bundles\", \"background\" or \"dependencies\"");
    return std::nullopt;
  }
  PackConfig config;
  if (!OnlyKeys(doc, {"bundles", "background", "dependencies"}, "/", check)) return std::nullopt;
  // An absent section is skipped and leaves its list empty. Sections are read in this fixed order,
  // so with faults in several of them the one in "bundles" is reported, wherever it stands in the
  // text.
  if (auto it = doc.find("bundles"); it != doc.end() && !ReadBundles(*it, config, check)) return std::nullopt;
  if (auto it = doc.find("background"); it != doc.end() && !ReadBackground(*it, config, check)) return std::nullopt;
  if (auto it = doc.find("dependencies"); it != doc.end() && !ReadDependencies(*it, config, check)) return std::nullopt;
  return config;
}

std::optional<PackConfig> PackConfig::Load(const std::string& contentDir, std::string& error) {
  const std::string path = (std::filesystem::path(contentDir) / FileName).string();
  std::error_code ec;
  // symlink_status doesn't follow links, so a pack.json link whose target is gone still counts as
  // present and goes on to the read, instead of passing for a folder without configuration.
  if (!std::filesystem::exists(std::filesystem::symlink_status(path, ec))) return PackConfig{};
  auto bytes = GameUtility::SafeReadAllBytes(path);
  if (!bytes) {
    error = "cannot read " + path;
    return std::nullopt;
  }
  // The view borrows from `bytes`, which lives until Parse has returned; the resulting config
  // holds its own strings.
  return Parse(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()), error);
}
