#include "tests/support/BundleFixture.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "engine/app/Application.h"
#include "engine/bundle/AssetBundleManifest.h"
#include "engine/bundle/BundleWriter.h"
#include "engine/bundle/Hash128.h"
#include "src/assets/Manifest.h"
#include "src/platform/Md5.h"
#include "src/platform/PackTool.h"

namespace fs = std::filesystem;

namespace tolva::test {

namespace {

constexpr std::string_view kPackagePrefix = "Assets/AssetsPackage/";
constexpr std::string_view kPathMapBundle = "assetsmap_bytes.assetbundle";
constexpr std::string_view kPathMapAsset = "Assets/AssetsPackage/AssetsMap.bytes";

std::string Join(const std::string& folder, std::string_view name) {
  if (name.empty()) return folder;
  return folder + "/" + std::string(name);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

BundleFixture::BundleFixture(std::string manifestBundleName) : manifestBundleName_(std::move(manifestBundleName)) {
  std::string pattern = (fs::temp_directory_path() / "tolva-bundles-XXXXXX").string();
  char* made = mkdtemp(pattern.data());
  if (!made) ADD_FAILURE() << "cannot create a temporary folder";
  root_ = pattern;
  std::error_code ec;
  fs::create_directories(StreamingBundlePath(), ec);
  fs::create_directories(PersistentBundlePath(), ec);
}

BundleFixture::~BundleFixture() {
  std::error_code ec;
  if (!root_.empty()) fs::remove_all(root_, ec);
}

void BundleFixture::Install() const {
  engine::Application::SetStreamingAssetsPath(StreamingAssetsPath());
  engine::Application::SetPersistentDataPath(PersistentDataPath());
  Manifest::SetManifestBundleName(manifestBundleName_);
}

std::string BundleFixture::StreamingAssetsPath() const { return root_ + "/StreamingAssets"; }
std::string BundleFixture::PersistentDataPath() const { return root_ + "/Persistent"; }
std::string BundleFixture::StreamingBundlePath(std::string_view name) const {
  return Join(StreamingAssetsPath() + "/AssetBundles", name);
}
std::string BundleFixture::PersistentBundlePath(std::string_view name) const {
  return Join(PersistentDataPath() + "/AssetBundles", name);
}

std::string BundleFixture::PersistentBundleBytes(std::string_view name) const {
  return FileBytes(PersistentBundlePath(name));
}

std::string BundleFixture::FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return "<missing>";
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

BundleFixture& BundleFixture::AddBundle(Bundle bundle) {
  bundles_.push_back(std::move(bundle));
  return *this;
}

BundleFixture& BundleFixture::AddBundle(std::string name, std::vector<Asset> assets,
                                        std::vector<std::string> dependencies) {
  return AddBundle(Bundle{std::move(name), std::move(assets), std::move(dependencies), 0});
}

BundleFixture& BundleFixture::SetScramble(bool on) {
  scramble_ = on;
  return *this;
}

bool BundleFixture::IsScrambledName(std::string_view name) {
  constexpr std::string_view suffix = ".assetbundle";
  return name.size() >= suffix.size() && name.substr(name.size() - suffix.size()) == suffix &&
         name.find("_uc_") == std::string_view::npos;
}

std::vector<uint8_t> BundleFixture::Build(const std::vector<Asset>& assets) {
  engine::BundleWriter writer;
  for (const Asset& asset : assets)
    EXPECT_TRUE(writer.Add(std::string(kPackagePrefix) + asset.packagePath, asset.type, asset.data))
        << asset.packagePath;
  return writer.Build();
}

std::vector<uint8_t> BundleFixture::Stored(std::string_view name, std::vector<uint8_t> plain) const {
  if (scramble_ && IsScrambledName(name)) PackTool::SimpleEncrypt(plain);
  return plain;
}

std::vector<std::string> BundleFixture::WriteBundles(const std::string& folder) const {
  std::vector<std::string> names;
  for (const Bundle& bundle : bundles_) {
    WriteFile(Join(folder, bundle.name), Stored(bundle.name, Build(bundle.assets)));
    names.push_back(bundle.name);
  }
  return names;
}

std::string BundleFixture::WriteManifest(const std::string& folder) const {
  std::vector<engine::AssetBundleManifest::BundleInfo> infos;
  for (const Bundle& bundle : bundles_) {
    std::vector<uint8_t> plain = Build(bundle.assets);
    infos.push_back({bundle.name, engine::Hash128::Compute(plain), "", bundle.dependencies});
  }
  engine::AssetBundleManifest manifest(std::move(infos));
  engine::BundleWriter writer;
  EXPECT_TRUE(writer.Add(std::string(engine::AssetBundleManifest::kAssetName),
                         engine::AssetType::AssetBundleManifest, manifest.ToJson()));
  WriteFile(Join(folder, manifestBundleName_), Stored(manifestBundleName_, writer.Build()));
  return manifestBundleName_;
}

std::string BundleFixture::WritePathMap(const std::string& folder) const {
  std::string map;
  for (const Bundle& bundle : bundles_)
    for (const Asset& asset : bundle.assets) map += bundle.name + "," + asset.packagePath + "\n";
  engine::BundleWriter writer;
  EXPECT_TRUE(writer.Add(std::string(kPathMapAsset), engine::AssetType::TextAsset, map));
  WriteFile(Join(folder, kPathMapBundle), Stored(kPathMapBundle, writer.Build()));
  return std::string(kPathMapBundle);
}

void BundleFixture::WriteResMap(const std::string& folder, const std::vector<std::string>& names) const {
  std::string text;
  for (const std::string& name : names) {
    std::vector<uint8_t> stored = ReadFile(Join(folder, name));
    uint8_t flag = 0;
    for (const Bundle& bundle : bundles_)
      if (bundle.name == name) flag = bundle.flag;
    text += name + "," + Md5::Get(stored) + "," + std::to_string(stored.size()) + "," + std::to_string(flag) + "\n";
  }
  WriteFile(Join(folder, "res_map.txt"), text);
}

void BundleFixture::WriteAll(std::string folder) const {
  if (folder.empty()) folder = StreamingBundlePath();
  std::vector<std::string> names = WriteBundles(folder);
  names.push_back(WriteManifest(folder));
  names.push_back(WritePathMap(folder));
  WriteResMap(folder, names);
}

void BundleFixture::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::error_code ec;
  fs::create_directories(fs::path(path).parent_path(), ec);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) ADD_FAILURE() << "cannot write " << path;
}

void BundleFixture::WriteFile(const std::string& path, std::string_view text) {
  WriteFile(path, std::vector<uint8_t>(text.begin(), text.end()));
}

}  // namespace tolva::test
