/*
 * Turns a content folder into an application folder and a versioned server folder with the same
 * bundles, a resource map and optional patches and signatures. Pack checks the options, the
 * signing key and the earlier versions, then hands over to Packing, whose Run takes its steps in a
 * fixed order. The steps share member state: assets_ is gathered first and moved into bundle
 * writers, stored_ collects the digest and size of each file of the bundle folder, and the map and
 * patches are made from it. Output goes to staged folders, which Write commits just before the
 * version file.
 */
#include "host/tools/ContentPacker.h"

#include <algorithm>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <span>
#include <system_error>

#include "engine/assets/AudioClip.h"
#include "engine/assets/GameObjectTemplate.h"
#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleFormat.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/bundle/Hash128.h"
#include "engine/core/FileIo.h"
#include "engine/log/Debug.h"
#include "src/assets/AssetBundleConfig.h"
#include "src/assets/AssetBundleUtility.h"
#include "src/assets/AssetsPathMapping.h"
#include "src/assets/SafePath.h"
#include "src/core/BuildUtils.h"
#include "src/core/Logger.h"
#include "engine/core/StringUtil.h"
#include "src/assets/ResMap.h"
#include "src/platform/BinaryPatch.h"
#include "src/platform/GameUtility.h"
#include "src/platform/Md5.h"
#include "host/tools/PackConfig.h"
#include "src/platform/PackTool.h"
#include "host/tools/StagedFolder.h"
#include "src/update/ResMapSignature.h"

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;
using engine::AssetType;

namespace {

constexpr std::string_view kScenesFolder = "Scenes";
constexpr std::string_view kSceneListName = "scenes.json";
constexpr std::string_view kLaunchSceneName = "Launch.scene.json";
// The launch scene of an app whose content brings no scenes: one object
// carrying the start-up component.
constexpr std::string_view kLaunchScene =
    "{\"objects\": [{\"name\": \"GameLaunch\", \"components\": [{\"type\": \"GameLaunch\"}]}]}\n";
// Used together with kLaunchScene when the content has no Scenes folder. The file it names must be
// the one in kLaunchSceneName, or the list would point at nothing.
constexpr std::string_view kSceneList = "{\"scenes\": [\"Launch.scene.json\"]}\n";

// One file to pack. MakeAsset fills data with the file's bytes, BuildSprites replaces them for
// sprites, and BuildBundleFolder moves them out, so data must not be read after that step.
struct Asset {
  std::string source;       // below Assets/AssetsPackage, as on disk
  std::string packagePath;  // as packed
  std::string bundle;
  AssetType type = AssetType::TextAsset;
  Bytes data;
};

// What BuildSprites needs to know of a decoded PNG, so that the pixels don't have to be kept.
struct TextureSize {
  std::string bundle;
  int width = 0;
  int height = 0;
};

using Files = std::map<std::string, Bytes>;  // relative path -> bytes, sorted

Bytes ToBytes(std::string_view s) { return Bytes(s.begin(), s.end()); }

fs::path ContentPath(const std::string& contentDir, std::string_view rel) { return fs::path(contentDir) / rel; }

// Absolute and normalised, links resolved as far as the path exists, without a trailing "/".
fs::path Resolved(const fs::path& path) {
  std::error_code ec;
  fs::path out = fs::weakly_canonical(fs::absolute(path, ec), ec).lexically_normal();
  // A path such as "out/" has an empty last part, which would make it differ from "out"; taking
  // the parent drops it.
  if (out.filename().empty() && out.has_parent_path()) out = out.parent_path();
  return out;
}

// Tested both ways: an output inside the content and content inside an output are equally wrong.
bool Overlap(const fs::path& a, const fs::path& b) { return engine::PathIsWithin(a, b) || engine::PathIsWithin(b, a); }

// A path of the walk for a message: as it is, or quoted and escaped when it
// holds anything that could break the line.
std::string Shown(std::string_view area, const std::string& rel) {
  const bool plain = SafePath::IsSafeRelativePath(rel) && rel.find('"') == std::string::npos;
  return std::string(area) + "/" + (plain ? rel : SafePath::Printable(rel));
}

// Regular files below `root` as sorted "/"-separated relative paths; `area`
// names the folder in messages. Nothing outside `content` (resolved) may get
// in: a link, or the folder itself, leading out of it fails the walk, since
// whatever is listed gets packed and served. Links to folders are not entered
// (so a link loop can't trap the walk) and, like dangling links and special
// files, are skipped with one warning line each.
bool ListFiles(const fs::path& content, const fs::path& root, std::string_view area, bool skipHidden,
               std::vector<std::string>& out, std::string& error) {
  std::error_code ec;
  const fs::path home = Resolved(content);
  if (const fs::path real = Resolved(root); !engine::PathIsWithin(real, home)) {
    error = std::string(area) + " leads to " + real.string() + ", outside the content folder " + content.string();
    return false;
  }
  std::vector<std::string> skipped;
  fs::recursive_directory_iterator it(root, ec);
  // An error in increment sets ec and ends the loop. The check after the loop turns it into a
  // failure, so a half-read listing is not packed.
  for (fs::recursive_directory_iterator end; !ec && it != end; it.increment(ec)) {
    std::error_code typeError;
    const std::string rel = it->path().lexically_relative(root).generic_string();
    if (skipHidden && it->path().filename().string().starts_with(".")) {
      // A hidden folder is left out whole; passing over its own entry alone would still list the
      // files in it.
      if (it->is_directory(typeError)) it.disable_recursion_pending();
      continue;
    }
    if (it->is_symlink(typeError)) {
      std::error_code linkError;
      // canonical follows a chain of links to its end, so a link to a link is judged by its final
      // target. Links that form a loop are an error here and are skipped like dangling ones.
      const fs::path target = fs::canonical(it->path(), linkError);
      if (linkError) {
        skipped.push_back(Shown(area, rel) + ": a link to nothing");
        continue;
      }
      if (!engine::PathIsWithin(target, home)) {
        error = Shown(area, rel) + " is a link to " + target.string() +
                ", outside the content folder; copy the file into the content instead";
        return false;
      }
      if (fs::is_directory(target, linkError)) {
        skipped.push_back(Shown(area, rel) + ": a link to a folder (links to folders are not followed)");
        continue;
      }
    }
    // is_regular_file follows links, so a link to a file inside the content is listed under the
    // link's own path and packed like a normal file.
    if (it->is_regular_file(typeError)) {
      out.push_back(rel);
    } else if (!it->is_directory(typeError)) {
      skipped.push_back(Shown(area, rel) + ": not a regular file");
    }
  }
  if (ec) {
    error = "cannot list " + root.string() + ": " + ec.message();
    return false;
  }
  // Directory order differs between file systems. Sorting makes the order of the assets, and so of
  // the bundle entries, repeatable.
  std::sort(out.begin(), out.end());
  std::sort(skipped.begin(), skipped.end());
  for (const auto& line : skipped) engine::Debug::LogWarning("Pack skipped " + line);
  return true;
}

bool ReadFile(const fs::path& path, Bytes& out, std::string& error) {
  auto bytes = GameUtility::SafeReadAllBytes(path.string());
  if (!bytes) {
    error = "cannot read " + path.string();
    return false;
  }
  out = std::move(*bytes);
  return true;
}

// A path that has no bundle name gives an empty string, which AssignBundle puts through
// IsValidBundleName like any other name.
std::string BundleNameOf(std::string_view packagePath) {
  return AssetBundleUtility::AssetBundlePathToAssetBundleName(AssetBundleUtility::PackagePathToAssetsPath(packagePath))
      .value_or(std::string());
}

// Decided by the name alone, so renaming a bundle can change the bytes stored for it. A name
// without the suffix, or with "_uc_" anywhere in it, is stored as the writer made it.
bool IsScrambled(std::string_view name) {
  return name.ends_with(AssetBundleConfig::AssetBundleSuffix) && name.find("_uc_") == std::string_view::npos;
}

// "UI/Icons/a.png" gives "UI/Icons". A path without a slash gives an empty string, which the
// callers take as the top of the package.
std::string Parent(std::string_view path) {
  auto slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string() : std::string(path.substr(0, slash));
}

// One pack run's working state; every step returns false with `error` set.
class Packing {
 public:
  // `signKey` and `publicKey` are empty for an unsigned pack.
  // `previous` are the version folders to patch from.
  Packing(const ContentPacker::Options& options, const std::vector<std::string>& previous, const std::string& signKey,
          const std::string& publicKey, std::string& error)
      : options_(options), previous_(previous), signKey_(signKey), publicKey_(publicKey), error_(error) {}

  // Each step relies on earlier ones, and the chain stops at the first that fails. BuildSprites
  // looks up the texture sizes CollectAssets recorded, the checks come before Stage so that bad
  // assets begin no output folder, MakePatches compares against stored_, and SignResMap needs the
  // finished map and patch index.
  bool Run(ContentPacker::Result& result) {
    auto config = PackConfig::Load(options_.contentDir, error_);
    if (!config) return false;
    config_ = std::move(*config);
    return CollectAssets() && BuildSprites() && CheckPackagePaths() && CheckConfigNames() && Stage() &&
           BuildBundleFolder(result) && MakePatches(result) && SignResMap() && Write(result);
  }

 private:
  // Returns false so that a step can report and leave in one statement. Nothing is logged here:
  // ContentPacker::Fail logs the message once, when Pack ends.
  bool Fail(std::string why) {
    error_ = std::move(why);
    return false;
  }

  // The longest matching path wins: with rules for "UI" and "UI/Icons", "UI/Icons/a.png" takes the
  // second. The added "/" keeps the rule "UI" from taking "UIX/a.png". Of two rules with the same
  // path the first stays, and no match gives null.
  const PackConfig::BundleRule* RuleFor(const std::string& source) const {
    const PackConfig::BundleRule* best = nullptr;
    for (const auto& rule : config_.bundles)
      if ((source == rule.path || source.starts_with(rule.path + "/")) &&
          (!best || rule.path.size() > best->path.size()))
        best = &rule;
    return best;
  }

  // Takes the bundle from the matching rule, else from the file's own folder. A rule without a
  // name derives one from its path, so a rule for "UI" puts "UI/a.png" and "UI/Icons/b.png" into
  // one bundle, while without it the name would come from each file's folder.
  bool AssignBundle(Asset& asset, std::map<const PackConfig::BundleRule*, int>& ruleUse) {
    std::string origin;  // what the name comes from, for the error line
    if (const auto* rule = RuleFor(asset.source)) {
      ++ruleUse[rule];
      asset.bundle = rule->name.empty() ? BundleNameOf(rule->path) : rule->name;
      origin = "the pack.json rule for " + rule->path;
    } else {
      // Files at the top of the package have no folder to share a bundle with.
      const std::string folder = Parent(asset.source);
      asset.bundle = BundleNameOf(folder.empty() ? asset.source : folder);
      origin = folder.empty() ? asset.source : "the folder " + folder;
    }
    // The bundle name becomes a file name in both bundle folders, whether it was written in
    // pack.json or derived from a folder.
    if (!PackConfig::IsValidBundleName(asset.bundle))
      return Fail(origin + " gives the bundle name " + SafePath::Printable(asset.bundle) + ", which can't name a file");
    if (asset.bundle == pathMap_.AssetbundleName())
      return Fail(origin + " gives the bundle name " + asset.bundle + ", which is reserved for the path map");
    return true;
  }

  bool MakeAsset(Asset& asset) {
    const fs::path file = ContentPath(options_.contentDir, "Assets/AssetsPackage") / asset.source;
    if (!ReadFile(file, asset.data, error_)) return false;
    const std::string ext = GameUtility::GetFileExtension(asset.source);
    asset.packagePath = asset.source;
    std::string why;
    // An extension that matches no branch leaves the type at TextAsset and the bytes unexamined.
    if (ext == ".lua") {
      // "Game/Main.lua" is packed as "Game/Main.lua.bytes". The source stays as on disk, and
      // messages and later extension checks go by it.
      asset.packagePath += ".bytes";
    } else if (ext == ".png") {
      asset.type = AssetType::Texture2D;
      // Decoded to prove that the PNG is usable and to learn its size; the bundle gets the file's
      // own bytes.
      auto texture = engine::Texture2D::DecodePNG(asset.data, asset.source, why);
      if (!texture) return Fail(asset.source + ": not a usable PNG: " + why);
      textures_[asset.packagePath] = {asset.bundle, texture->width(), texture->height()};
    } else if (ext == ".sprite") {
      asset.type = AssetType::Sprite;  // finished by BuildSprites once every texture is known
    } else if (ext == ".wav" || ext == ".ogg") {
      asset.type = AssetType::AudioClip;
      // The decoded clip is dropped at once, as the call serves only as a check.
      if (!engine::AudioClip::Decode(asset.data, asset.source, why))
        return Fail(asset.source + ": not a usable sound: " + why);
    } else if (ext == ".prefab" || ext == ".json") {
      asset.type = AssetType::GameObjectTemplate;
      if (!engine::GameObjectTemplate::Parse(asset.data, asset.source, why))
        return Fail(asset.source + ": not an object template: " + why +
                    " (a data file that is no template can be packed as \".bytes\" or \".txt\")");
    }
    // Tested on the final package path, so an added ".bytes" is part of what gets checked.
    if (!engine::BundleFormat::CheckAssetPath(AssetBundleUtility::PackagePathToAssetsPath(asset.packagePath), why))
      return Fail(asset.source + ": " + why);
    return true;
  }

  bool CollectAssets() {
    const fs::path root = ContentPath(options_.contentDir, "Assets/AssetsPackage");
    std::vector<std::string> sources;
    if (!ListFiles(options_.contentDir, root, "Assets/AssetsPackage", true, sources, error_)) return false;
    // Keyed by the address of each rule inside config_.bundles, so that list must not change while
    // this runs.
    std::map<const PackConfig::BundleRule*, int> ruleUse;
    for (const std::string& source : sources) {
      // The path map and the resource map split their lines at "," and LF.
      if (!SafePath::IsSafeRelativePath(source) || source.find(',') != std::string::npos)
        return Fail("the file name " + SafePath::Printable(source) +
                    " can't be packed (no \",\" or control characters)");
      Asset asset;
      asset.source = source;
      // AssignBundle goes first because MakeAsset records the bundle next to a texture's size.
      if (!AssignBundle(asset, ruleUse) || !MakeAsset(asset)) return false;
      assets_.push_back(std::move(asset));
    }
    // A rule counts as unused as well when longer rules take all of its files, since only the
    // winning rule is counted. Refusing it brings a mistyped path to light.
    for (const auto& rule : config_.bundles)
      if (!ruleUse.count(&rule))
        return Fail("pack.json: the rule for " + SafePath::Printable(rule.path) +
                    " takes no file of Assets/AssetsPackage");
    if (assets_.empty()) return Fail("Assets/AssetsPackage holds no file to pack");
    return true;
  }

  // Rewrites each sprite's JSON into its packed form. This needs a second pass over the assets:
  // the sources are sorted, so a sprite "UI/a.sprite" is collected before a texture "UI/z.png"
  // that it may name.
  bool BuildSprites() {
    for (Asset& asset : assets_) {
      if (asset.type != AssetType::Sprite) continue;
      const auto fail = [&](const std::string& why) { return Fail(asset.source + ": " + why); };
      nlohmann::json doc = nlohmann::json::parse(asset.data.begin(), asset.data.end(), nullptr, false);
      if (doc.is_discarded() || !doc.is_object()) return fail("a sprite description is a JSON object");
      // Without a "texture" key, "UI/a.sprite" uses "UI/a.png".
      std::string texture = asset.source.substr(0, asset.source.rfind('.')) + ".png";
      if (auto t = doc.find("texture"); t != doc.end()) {
        if (!t->is_string()) return fail("\"texture\" is not a file name");
        // The name is relative to the sprite's own folder: in "UI/a.sprite", "b.png" means
        // "UI/b.png".
        const std::string folder = Parent(asset.source);
        texture = folder.empty() ? t->get<std::string>() : folder + "/" + t->get<std::string>();
      }
      auto found = textures_.find(texture);
      // The lookup wants the exact package path. Nothing is normalised, so a name that goes
      // through ".." finds no texture.
      if (!SafePath::IsSafeRelativePath(texture) || found == textures_.end())
        return fail("its texture " + SafePath::Printable(texture) + " is not a PNG of the content");
      if (found->second.bundle != asset.bundle)
        return fail("its texture " + texture + " is packed into " + found->second.bundle + ", not into " +
                    asset.bundle + " with the sprite");
      // Bundle entries are added under their Assets path, so the reference is changed to that form
      // before the description is parsed and encoded.
      doc["texture"] = AssetBundleUtility::PackagePathToAssetsPath(texture);
      std::string why;
      const std::string json = doc.dump();
      auto description = engine::Sprite::ParseDescription(ToBytes(json), why);
      if (!description) return fail(why);
      // A stand-in of the texture's size checks the rectangle, pivot and scale.
      const auto& size = found->second;
      // Without a rectangle the check covers the whole texture. The default goes into this local
      // copy only, so the description is encoded with its rectangle still unset.
      engine::Rect rect = description->rect.value_or(
          engine::Rect(0, 0, static_cast<float>(size.width), static_cast<float>(size.height)));
      auto probe = engine::MakeRef<engine::Texture2D>(size.width, size.height, texture);
      if (!engine::Sprite::Create(probe, rect, description->pivot, description->pixelsPerUnit, asset.source, why))
        return fail(why);
      // From here on the asset holds the encoded description in place of the text as written.
      asset.data = ToBytes(engine::Sprite::EncodeDescription(*description));
    }
    return true;
  }

  // Two different files can end up under one package path: "a.lua" gains ".bytes" and then
  // collides with a file really named "a.lua.bytes".
  bool CheckPackagePaths() {
    std::map<std::string, std::string> owner{{std::string(AssetBundleConfig::AssetsPathMapFileName), "the path map"}};
    for (const Asset& asset : assets_) {
      // When the path is taken, emplace leaves the map as it was and returns the earlier entry, so
      // the message can name the first owner.
      auto [it, added] = owner.emplace(asset.packagePath, asset.source);
      if (!added)
        return Fail(asset.source + " would be packed as " + asset.packagePath + ", which " + it->second +
                    " takes already");
    }
    return true;
  }

  // Checks the bundle names pack.json uses as background bundles and on both sides of a
  // dependency. It needs the final bundle of each asset, so it runs after CollectAssets.
  bool CheckConfigNames() {
    // Holds just the bundles that got an asset. The path map's bundle is not among them, so
    // pack.json can't list it.
    for (const Asset& asset : assets_) bundleNames_.insert(asset.bundle);
    const auto known = [&](const std::string& name, const std::string& where) {
      if (bundleNames_.count(name)) return true;
      return Fail("pack.json: " + where + ": " + name + " is no bundle of this content");
    };
    for (const auto& name : config_.background)
      if (!known(name, "/background")) return false;
    for (const auto& [bundle, dependencies] : config_.dependencies) {
      if (!known(bundle, "/dependencies")) return false;
      for (const auto& dependency : dependencies)
        if (!known(dependency, "/dependencies/" + bundle)) return false;
    }
    return true;
  }

  // Joins the lists given for this bundle, keeping the first place of each name: "a, b" followed
  // by "b, c" gives "a, b, c". The names come from pack.json alone; none are worked out from the
  // assets.
  std::vector<std::string> DependenciesOf(const std::string& bundle) const {
    std::vector<std::string> out;
    for (const auto& [name, list] : config_.dependencies)
      if (name == bundle)
        for (const auto& d : list)
          if (std::find(out.begin(), out.end(), d) == out.end()) out.push_back(d);
    return out;
  }

  // Streams one bundle file into the app's bundle folder, scrambled when its
  // name says so, and copies it to the server's: the writer's entries stay
  // the only copy of its data in memory. `hash` is the unscrambled file's.
  bool PutBundle(const std::string& name, const engine::BundleWriter& writer, engine::Hash128& hash) {
    // The size is known before anything is written, so an oversized bundle is refused before its
    // file is staged. Maps hold sizes as int32_t, which ends at 2147483647.
    const uint64_t size = writer.fileSize();
    if (size > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
      return Fail(name + " is larger than a resource map can describe (2 GiB)");
    constexpr size_t kPiece = 64 * 1024;
    const bool scramble = IsScrambled(name);
    engine::Hash128Builder hasher;
    Bytes scratch;
    uint64_t offset = 0;
    const auto produce = [&](const StagedFolder::Append& append) {
      return writer.WriteTo([&](std::span<const uint8_t> piece) {
        // Added before the scrambling, so the hash in the manifest doesn't depend on how the file
        // is stored.
        hasher.Add(piece);
        if (!scramble) {
          offset += piece.size();
          return append(piece);
        }
        for (size_t done = 0; done < piece.size();) {
          const size_t n = std::min(kPiece, piece.size() - done);
          // The piece is read-only, so it is scrambled in a copy of limited size: 150000 bytes go
          // out as 65536, 65536 and 18928.
          scratch.assign(piece.begin() + done, piece.begin() + done + n);
          // offset is the position in the whole file, not in this piece. It has to be handed over
          // before the bytes are counted, and must then grow by exactly as many as were appended.
          PackTool::SimpleEncrypt(std::span<uint8_t>(scratch), offset);
          if (!append(scratch)) return false;
          offset += n;
          done += n;
        }
        return true;
      });
    };
    const std::string staged = bundlesPrefix_ + name;
    if (!streamingOut_->WriteStream(staged, produce, error_)) return false;
    // Valid only now, because the hasher is fed while WriteStream runs produce.
    hash = hasher.Finish();
    // The digest of the bytes as stored, read back from the file itself.
    std::string md5 = Md5::GetByFilePath(streamingOut_->StagedPath(staged));
    if (md5.empty()) return Fail("cannot read back " + streamingOut_->StagedPath(staged));
    stored_[name] = {std::move(md5), size};
    // Copied from the staged file rather than produced again, so the server's file has the bytes
    // the digest was taken from.
    return serverOut_->CopyIn(name, streamingOut_->StagedPath(staged), error_);
  }

  // A small file of the bundle folder, in both folders.
  bool PutFile(const std::string& name, const Bytes& bytes) {
    // Recorded before the writes. That does no harm, as a failed write ends the run before stored_
    // is read again.
    stored_[name] = {Md5::Get(bytes), bytes.size()};
    return streamingOut_->Write(bundlesPrefix_ + name, bytes, error_) && serverOut_->Write(name, bytes, error_);
  }

  // Goes in order of need: the asset bundles and the path map, then the manifest with their
  // hashes, then two small text files, and last the map text over all of stored_. A file stored
  // after that point would be missing from the map.
  bool BuildBundleFolder(ContentPacker::Result& result) {
    std::map<std::string, engine::BundleWriter> writers;
    std::vector<const Asset*> mapOrder;
    for (Asset& asset : assets_) {
      // Has to be counted before the move below empties the data.
      result.entryBytes += asset.data.size();
      // Moved, not copied: from here on the writer holds the asset's only copy.
      if (!writers[asset.bundle].Add(AssetBundleUtility::PackagePathToAssetsPath(asset.packagePath), asset.type,
                                     std::move(asset.data), LevelFor(asset)))
        return Fail("cannot add " + asset.source + " to " + asset.bundle);
      // These pointers stay valid because nothing is added to assets_ after CollectAssets.
      mapOrder.push_back(&asset);
    }
    // The path map lists every packed asset, itself included, grouped by bundle.
    std::string map;
    // Stable, so that within one bundle the lines keep the sorted source order of assets_.
    std::stable_sort(mapOrder.begin(), mapOrder.end(),
                     [](const Asset* a, const Asset* b) { return a->bundle < b->bundle; });
    for (const Asset* asset : mapOrder) map += asset->bundle + "," + asset->packagePath + "\n";
    map += pathMap_.AssetbundleName() + "," + std::string(AssetBundleConfig::AssetsPathMapFileName) + "\n";
    result.entryBytes += map.size();
    // This writer is a new one: AssignBundle refuses the path map's bundle name for assets, so the
    // map is the bundle's only entry.
    if (!writers[pathMap_.AssetbundleName()].Add(pathMap_.AssetName(), AssetType::TextAsset, std::string_view(map),
                                                 options_.level))
      return Fail("cannot add the path map to " + pathMap_.AssetbundleName());

    // One bundle at a time, each writer released once its file is written.
    std::vector<engine::AssetBundleManifest::BundleInfo> infos;
    // erase returns the next entry, so the loop moves on while freeing the writer it has just
    // finished. The writers come in name order, which also sets the order of the manifest and of
    // result.bundles.
    for (auto it = writers.begin(); it != writers.end(); it = writers.erase(it)) {
      result.storedEntryBytes += it->second.fileSize();
      engine::Hash128 hash;
      if (!PutBundle(it->first, it->second, hash)) return false;
      infos.push_back({it->first, hash, "", DependenciesOf(it->first)});
      result.bundles.push_back(it->first);
    }
    engine::AssetBundleManifest manifest(std::move(infos));
    engine::BundleWriter manifestWriter;
    if (!manifestWriter.Add(std::string(engine::AssetBundleManifest::kAssetName), AssetType::AssetBundleManifest,
                            std::string_view(manifest.ToJson()), options_.level))
      return Fail("cannot build the manifest bundle");
    // Needed only as PutBundle's output. The manifest doesn't list its own bundle, and
    // result.bundles leaves it out too.
    engine::Hash128 manifestHash;
    if (!PutBundle(options_.packageName, manifestWriter, manifestHash)) return false;

    // Taken at this point, the list covers the bundles and the manifest's file but neither of the
    // two text files, which enter stored_ only below.
    std::string sizes;
    for (const auto& [name, file] : stored_) sizes += name + "," + std::to_string(file.size) + "\n";
    if (!PutFile(BuildUtils::PackageNameFileName, ToBytes(options_.packageName)) ||
        !PutFile(BuildUtils::AssetBundlesSizeFileName, ToBytes(sizes)))
      return false;

    const std::set<std::string> background(config_.background.begin(), config_.background.end());
    std::string resMap;
    // stored_ is sorted by name, so the same files give the same text. The fields are name, md5,
    // size and flag: the line of a 1200-byte background bundle ends in ",1200,1".
    for (const auto& [name, file] : stored_) {
      // PutBundle has refused bundles past the int32_t range, so the cast keeps their size.
      DownloadItem item(name, file.md5, static_cast<int32_t>(file.size), background.count(name) ? 1 : 0);
      resMap += item.name + "," + item.md5 + "," + std::to_string(item.size) + "," + std::to_string(item.flag) + "\n";
      // Moved only after the map line has read its fields.
      result.files.push_back(std::move(item));
    }
    resMap_ = ToBytes(resMap);
    return true;
  }

  bool SignResMap() {
    // Without a key both signatures stay empty, and Write then stores neither a signature nor a
    // public key.
    if (signKey_.empty()) return true;
    std::string why;
    // Bound to the version, so the map can't be served as another version's.
    signature_ = ResMapSignature::SignMap(options_.version, resMap_, signKey_, &why);
    if (signature_.empty()) return Fail("cannot sign res_map.txt: " + why);
    // A signature the client would reject must not be published.
    if (!ResMapSignature::VerifyMap(options_.version, resMap_, signature_, publicKey_))
      return Fail("the signature of res_map.txt does not verify with its own public key");
    if (!writePatchIndex_) return true;
    patchSignature_ = ResMapSignature::SignPatchIndex(options_.version, patchIndex_, signKey_, &why);
    if (patchSignature_.empty() ||
        !ResMapSignature::VerifyPatchIndex(options_.version, patchIndex_, patchSignature_, publicKey_))
      return Fail("cannot sign " + std::string(PatchIndex::kFileName) + ": " + why);
    return true;
  }

  // The entry's zstd level: PNG and OGG data are compressed already.
  int LevelFor(const Asset& asset) const {
    if (asset.type == AssetType::Texture2D) return 0;
    const std::string ext = GameUtility::GetFileExtension(asset.source);
    // ".ogg" and ".wav" share the type AudioClip, so the extension has to tell them apart: a
    // ".wav" still gets the level from the options.
    return ext == ".ogg" || ext == ".png" ? 0 : options_.level;
  }

  // Patches from each earlier version to every file of the new map that changed.
  bool MakePatches(ContentPacker::Result& result) {
    // Without an earlier version no patch index is written. With one, an index is written even
    // when it ends up listing no patch, since the flag is set before the first comparison.
    if (previous_.empty()) return true;
    writePatchIndex_ = true;
    PatchIndex index;
    std::set<std::pair<std::string, std::string>> made;  // name, base md5
    for (const std::string& folder : previous_) {
      auto mapText = GameUtility::SafeReadAllText((fs::path(folder) / ContentPacker::ResMapFileName).string());
      ResMap old;
      if (!mapText || !DownloadItem::ParseServerResMap(*mapText, old))
        return Fail("the earlier version folder " + folder + " has no readable " +
                    std::string(ContentPacker::ResMapFileName));
      for (const auto& [name, file] : stored_) {
        const DownloadItem* before = old.Find(name);
        // A file that is new in this version has no base, and an unchanged one needs no patch.
        // Both stay out of the index.
        if (!before || engine::EqualsIgnoreCase(before->md5, file.md5)) continue;
        // One spelling for the key, the patch's file name and the comparison below, however the
        // earlier map wrote its digests.
        const std::string baseMd5 = engine::ToLowerAscii(before->md5);
        if (!made.emplace(name, baseMd5).second) continue;  // the same base in another folder
        Bytes base, target;
        const fs::path basePath = fs::path(folder) / name;
        // Both sides are read as stored, scrambled or not, because the digests in the maps are
        // taken from those bytes and a patch has to rebuild them.
        if (!ReadFile(basePath, base, error_) || !ReadFile(streamingOut_->StagedPath(bundlesPrefix_ + name), target, error_))
          return false;
        if (Md5::Get(base) != baseMd5) {
          // Not the bytes its clients were given: a patch from it would never apply.
          engine::Debug::LogWarning("Pack made no patch from " + basePath.string() + ": its md5 is not its map's");
          continue;
        }
        Bytes patch = BinaryPatch::Create(base, target, BinaryPatch::kDefaultLevel);
        if (patch.empty()) return Fail("cannot make a patch from " + basePath.string());
        if (patch.size() >= target.size()) continue;  // no saving: clients fetch the file
        // The cast keeps the value: the patch is smaller than the target here, and a bundle as
        // target fits int32_t.
        PatchItem item{name, baseMd5, PatchIndex::PatchFileName(name, baseMd5), static_cast<int32_t>(patch.size()),
                       file.md5};
        // Goes to the server folder alone and not into stored_, so the resource map doesn't list
        // patch files.
        if (!serverOut_->Write(item.patchFile, patch, error_)) return false;
        index.items.push_back(std::move(item));
      }
    }
    // The text must be made before the items are moved into the result.
    patchIndex_ = ToBytes(index.Text());
    result.patches = std::move(index.items);
    return true;
  }

  // Reads the Resources files by relative path. Hidden files are kept here, unlike for assets and
  // scenes, and a content folder without Resources gives an empty set instead of an error.
  bool CollectResources(Files& out) {
    const fs::path root = ContentPath(options_.contentDir, ContentPacker::ResourcesFolder);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) return true;
    std::vector<std::string> files;
    if (!ListFiles(options_.contentDir, root, ContentPacker::ResourcesFolder, false, files, error_)) return false;
    for (const auto& rel : files)
      if (!ReadFile(root / rel, out[rel], error_)) return false;
    return true;
  }

  // Gathers the scene files by their path below Scenes, or supplies the built-in scene and list
  // when there is no such folder. A folder that does exist must bring its own list, whose entries
  // each name a gathered file; a hidden file can't be named, as the listing leaves it out.
  bool CollectScenes(Files& out) {
    const fs::path root = ContentPath(options_.contentDir, kScenesFolder);
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
      out[std::string(kSceneListName)] = ToBytes(kSceneList);
      out[std::string(kLaunchSceneName)] = ToBytes(kLaunchScene);
      return true;
    }
    std::vector<std::string> files;
    if (!ListFiles(options_.contentDir, root, kScenesFolder, true, files, error_)) return false;
    for (const auto& rel : files)
      if (!ReadFile(root / rel, out[rel], error_)) return false;
    const std::string listName = "Scenes/" + std::string(kSceneListName);
    auto list = out.find(std::string(kSceneListName));
    if (list == out.end()) return Fail(listName + " is missing (the content's Scenes folder needs its scene list)");
    const auto doc = nlohmann::json::parse(list->second.begin(), list->second.end(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("scenes") || !doc["scenes"].is_array() ||
        doc["scenes"].empty())
      return Fail(listName + ": expected {\"scenes\": [...]} with the launch scene first");
    for (const auto& entry : doc["scenes"]) {
      // An entry is either the path itself or an object that holds it under "path".
      const nlohmann::json* path = entry.is_object() && entry.contains("path") ? &entry["path"] : &entry;
      // Normalised to match the keys of out: "./Launch.scene.json" becomes "Launch.scene.json". A
      // value that is no string gives an empty name, which is not a key and so is refused.
      const std::string file =
          path->is_string() ? fs::path(path->get<std::string>()).lexically_normal().generic_string() : "";
      if (!out.count(file)) return Fail(listName + ": " + path->dump() + " names no scene file of the Scenes folder");
    }
    return true;
  }

  // What version.txt names after this pack: packing an older version again
  // must not roll the server back.
  std::string ServerVersion(const std::string& versionFile) const {
    // A missing or malformed version file counts as none, and the packed version is named. With
    // 1.2.0 in the file and 1.1.0 being packed, 1.2.0 stays.
    auto current = GameUtility::SafeReadAllText(versionFile);
    if (current && ContentPacker::IsValidVersion(*current) && BuildUtils::CheckIsNewVersion(options_.version, *current))
      return *current;
    return options_.version;
  }

  // Stages every output folder and fills what doesn't depend on the bundles.
  bool Stage() {
    // Resources and scenes are read and checked in full first, so a bad scene list fails before a
    // stage is begun.
    Files resources, scenes;
    if (!CollectResources(resources) || !CollectScenes(scenes)) return false;
    const fs::path app(options_.appDir);
    resourcesOut_ = std::make_unique<StagedFolder>((app / ContentPacker::ResourcesFolder).string());
    scenesOut_ = std::make_unique<StagedFolder>((app / kScenesFolder).string());
    streamingOut_ = std::make_unique<StagedFolder>((app / ContentPacker::StreamingAssetsFolder).string());
    // Version 1.0.0 goes to "v1.0.0" below the server folder, beside the folders of other
    // versions.
    serverOut_ = std::make_unique<StagedFolder>((fs::path(options_.serverDir) / ("v" + options_.version)).string());
    if (!resourcesOut_->Begin(error_) || !scenesOut_->Begin(error_) || !streamingOut_->Begin(error_) ||
        !serverOut_->Begin(error_))
      return false;
    for (const auto& [rel, bytes] : resources)
      if (!resourcesOut_->Write(rel, bytes, error_)) return false;
    for (const auto& [rel, bytes] : scenes)
      if (!scenesOut_->Write(rel, bytes, error_)) return false;
    return streamingOut_->Write(BuildUtils::ResVersionFileName, options_.version, error_);
  }

  bool Write(ContentPacker::Result& result) {
    const std::string& bundles = bundlesPrefix_;
    const std::string resMap(ContentPacker::ResMapFileName);
    StagedFolder& streamingOut = *streamingOut_;
    StagedFolder& serverOut = *serverOut_;
    // Beside the maps, never listed in them: the client takes the key only from
    // the packaged folder, and the signature is not a resource to install.
    if (!signature_.empty() &&
        (!streamingOut.Write(bundles + ResMapSignature::kPublicKeyFile, publicKey_, error_) ||
         !serverOut.Write(resMap + ResMapSignature::kSignatureSuffix, signature_, error_)))
      return false;
    // An unsigned pack still writes its index: an empty patchSignature_ leaves out only the
    // signature file.
    const std::string patchIndex(PatchIndex::kFileName);
    if (writePatchIndex_ && (!serverOut.Write(patchIndex, patchIndex_, error_) ||
                             (!patchSignature_.empty() &&
                              !serverOut.Write(patchIndex + ResMapSignature::kSignatureSuffix, patchSignature_, error_))))
      return false;
    // The maps last: a folder with a map is a complete folder.
    if (!streamingOut.Write(bundles + resMap, resMap_, error_) || !serverOut.Write(resMap, resMap_, error_))
      return false;

    // The commits begin only after all the writes have succeeded, and the server's folder is the
    // last of the four.
    if (!resourcesOut_->Commit(error_) || !scenesOut_->Commit(error_) || !streamingOut.Commit(error_) ||
        !serverOut.Commit(error_))
      return false;
    // The version file goes last, so it never names a folder that isn't complete.
    const std::string versionFile = (fs::path(options_.serverDir) / ContentPacker::ServerVersionFileName).string();
    // Worked out before the file is overwritten. The result tells the caller which version the
    // server folder names, and that can be a newer one than was packed.
    result.serverVersion = ServerVersion(versionFile);
    if (!GameUtility::SafeWriteAllText(versionFile, result.serverVersion)) return Fail("cannot write " + versionFile);
    return true;
  }

  // These references are borrowed from the ContentPacker and from locals of Pack, so a Packing
  // must not outlive that call. error_ is the string Pack reads when Run fails.
  const ContentPacker::Options& options_;
  const std::vector<std::string>& previous_;
  const std::string& signKey_;
  const std::string& publicKey_;
  std::string& error_;
  PackConfig config_;
  AssetsPathMapping pathMap_;
  std::vector<Asset> assets_;
  // Filled by MakeAsset and read by BuildSprites, which finds a sprite's texture here by its full
  // path.
  std::map<std::string, TextureSize> textures_;  // by package path
  std::set<std::string> bundleNames_;
  // The bundle folder's files as stored, by name (sorted, as res_map.txt lists them).
  struct Stored {
    std::string md5;
    uint64_t size = 0;
  };
  std::map<std::string, Stored> stored_;
  // Put before a name for streamingOut_ only; in the server's version folder the same files lie at
  // the top.
  const std::string bundlesPrefix_ = std::string(AssetBundleConfig::AssetBundlesFolderName) + "/";
  // Uncommitted stages are removed when the run ends.
  std::unique_ptr<StagedFolder> resourcesOut_, scenesOut_, streamingOut_, serverOut_;
  // Made by BuildBundleFolder, signed by SignResMap and written to both folders by Write. The
  // bytes must not change in between, or the signature no longer fits.
  Bytes resMap_;
  Bytes signature_;
  bool writePatchIndex_ = false;
  Bytes patchIndex_;
  Bytes patchSignature_;
};

}  // namespace

ContentPacker::ContentPacker(Options options) : options_(std::move(options)) {}

// Walks the text dot by dot. An empty part fails, so "1..0" and "1.0.0." are refused. As only
// digits and dots pass, the "v" folder built from a version is a single path component.
bool ContentPacker::IsValidVersion(std::string_view version) {
  int parts = 0;
  for (size_t start = 0;; ++parts) {
    const size_t dot = std::min(version.find('.', start), version.size());
    const std::string_view part = version.substr(start, dot - start);
    // Ten digits are enough for 2147483647 and can't overflow stoll. 9999999999 gets past this
    // test and is refused by the int32_t bound below.
    if (part.empty() || part.size() > 10 ||
        !std::all_of(part.begin(), part.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return false;
    if (std::stoll(std::string(part)) > std::numeric_limits<int32_t>::max()) return false;
    // parts counts the parts before this one: 1.0.0 ends with 2 and passes, 1.0 ends with 1 and
    // fails.
    if (dot == version.size()) return parts + 1 >= 3;
    start = dot + 1;
  }
}

// The manifest's bundle file is named after the package, so apart from the default name only 1 to
// 64 digits are let through.
bool ContentPacker::IsValidPackageName(std::string_view name) {
  if (name == DefaultPackageName) return true;
  return !name.empty() && name.size() <= 64 &&
         std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

bool ContentPacker::Fail(std::string why) {
  // The log line below reads error_, as why has been moved from.
  error_ = std::move(why);
  Logger::LogError("Pack failed: {0}", error_);
  return false;
}

// Refuses bad options before anything is staged. The version is tested first because the output
// paths checked further down are built from it.
bool ContentPacker::CheckOptions() {
  if (!IsValidVersion(options_.version))
    return Fail("the version " + SafePath::Printable(options_.version) +
                " is not a dotted version of three or more numbers (such as 1.0.0)");
  if (!IsValidPackageName(options_.packageName))
    return Fail("the package name " + SafePath::Printable(options_.packageName) +
                " names no channel kind the client knows (\"Test\" or a decimal number)");
  if (options_.level < 0 || options_.level > engine::BundleWriter::kMaxLevel)
    return Fail("the compression level " + std::to_string(options_.level) + " is not one from 0 (none) to " +
                std::to_string(engine::BundleWriter::kMaxLevel));
  if (options_.contentDir.empty() || options_.appDir.empty() || options_.serverDir.empty())
    return Fail("the content, application and server folders must all be given");
  std::error_code ec;
  if (!fs::is_directory(ContentPath(options_.contentDir, "Assets/AssetsPackage"), ec))
    return Fail(options_.contentDir + " is not a content folder (it has no Assets/AssetsPackage folder)");

  // Each output folder is replaced whole, so none may hold content or another output.
  const fs::path app(options_.appDir), server(options_.serverDir);
  const std::vector<fs::path> outputs = {app / ResourcesFolder, app / kScenesFolder, app / StreamingAssetsFolder,
                                         server / ("v" + options_.version)};
  // These are the parts of the content that get read, not the content folder itself. A server
  // folder "c/out" for the content "c" therefore passes, since "c/out/v1.0.0" touches none of
  // them.
  const std::vector<fs::path> inputs = {
      ContentPath(options_.contentDir, "Assets"), ContentPath(options_.contentDir, ResourcesFolder),
      ContentPath(options_.contentDir, kScenesFolder), ContentPath(options_.contentDir, PackConfig::FileName)};
  for (size_t i = 0; i < outputs.size(); ++i) {
    const fs::path out = Resolved(outputs[i]);
    for (const auto& in : inputs)
      if (Overlap(out, Resolved(in)))
        return Fail("the output folder " + outputs[i].string() + " overlaps the content at " + in.string());
    // Starts after i, so each pair of outputs is compared once and no folder is compared with
    // itself.
    for (size_t j = i + 1; j < outputs.size(); ++j)
      if (Overlap(out, Resolved(outputs[j])))
        return Fail("the output folders " + outputs[i].string() + " and " + outputs[j].string() + " overlap");
  }
  return true;
}

// Turns each given path into a version folder, in the order given, and fails at the first one that
// is unusable. MakePatches goes through the folders in that same order.
bool ContentPacker::FindPrevious() {
  previousFolders_.clear();
  const fs::path out = Resolved(fs::path(options_.serverDir) / ("v" + options_.version));
  for (const std::string& given : options_.previous) {
    fs::path folder(given);
    std::error_code ec;
    // A server folder stands for the version its version.txt names.
    if (!fs::is_regular_file(folder / ResMapFileName, ec) && fs::is_regular_file(folder / ServerVersionFileName, ec)) {
      auto version = GameUtility::SafeReadAllText((folder / ServerVersionFileName).string());
      // "www" with 1.0.0 in its version file becomes "www/v1.0.0". Text that is not a plain
      // version leaves the folder as given, and the check below then refuses it for lack of a map.
      if (version && IsValidVersion(*version)) folder /= "v" + *version;
    }
    if (!fs::is_regular_file(folder / ResMapFileName, ec))
      return Fail("--previous " + SafePath::Printable(given) + " is neither a version folder (with " +
                  std::string(ResMapFileName) + ") nor a server folder (with " + std::string(ServerVersionFileName) + ")");
    // Both sides are resolved, so another spelling of the path or a link to the folder is caught
    // as well.
    if (Resolved(folder) == out)
      return Fail("--previous " + SafePath::Printable(given) + " is the version being packed");
    previousFolders_.push_back(folder.string());
  }
  return true;
}

// Hands back the private key text with the public key worked out from it, so the two belong
// together. The private text is set last, once the key has proved usable.
bool ContentPacker::LoadSignKey(std::string& privatePem, std::string& publicPem) {
  const std::string& file = options_.signKeyFile;
  // A private key inside anything that gets packed, shipped or served would be
  // published with the content; one inside a replaced output folder would be lost.
  const fs::path key = Resolved(file);
  const std::vector<fs::path> shipped = {
      ContentPath(options_.contentDir, "Assets"), ContentPath(options_.contentDir, ResourcesFolder),
      ContentPath(options_.contentDir, kScenesFolder), fs::path(options_.appDir), fs::path(options_.serverDir)};
  for (const auto& place : shipped)
    if (engine::PathIsWithin(key, Resolved(place)))
      return Fail("the signing key " + SafePath::Printable(file) + " lies inside " + place.string() +
                  ", which is packed, shipped or served; keep it outside the content and output folders");
  std::error_code ec;
  if (!fs::is_regular_file(key, ec)) return Fail("the signing key " + SafePath::Printable(file) + " is not a file");
  // Far above any PEM key; keeps a wrong path from being read whole.
  constexpr std::uintmax_t kMaxKeyFileSize = 64 * 1024;
  const std::uintmax_t size = fs::file_size(key, ec);
  // A key file of 65536 bytes still passes, one byte more doesn't.
  if (ec || size > kMaxKeyFileSize)
    return Fail("the signing key " + SafePath::Printable(file) + " is not a private key PEM file (too large)");
  auto text = GameUtility::SafeReadAllText(key.string());
  if (!text) return Fail("cannot read the signing key " + SafePath::Printable(file));
  std::string why;
  publicPem = ResMapSignature::PublicKeyOf(*text, &why);
  if (publicPem.empty()) return Fail("the signing key " + SafePath::Printable(file) + " is not usable: " + why);
  privatePem = std::move(*text);
  return true;
}

// Can be called again on the same object, as the error and the result start afresh. CheckOptions
// comes first because the later checks build paths from the version and the folders. Errors found
// by Packing arrive in why and are stored and logged here.
bool ContentPacker::Pack() {
  error_.clear();
  result_ = Result{};
  if (!CheckOptions()) return false;
  std::string privatePem, publicPem;
  if (!options_.signKeyFile.empty() && !LoadSignKey(privatePem, publicPem)) return false;
  std::string why;
  if (!FindPrevious()) return false;
  // Without a key file both PEM texts are still empty, which tells Packing to leave the pack
  // unsigned.
  Packing packing(options_, previousFolders_, privatePem, publicPem, why);
  if (!packing.Run(result_)) {
    // Run adds to the result as it goes, so the partial lists and counts of a failed run are
    // cleared.
    result_ = Result{};
    return Fail(why);
  }
  result_.publicKey = publicPem;
  return true;
}
