/*
 * Holds bundles as a list plus a map from name to position in that list, and answers name, hash
 * and dependency queries from the two. Parse checks the JSON item by item and hands the finished
 * list to the constructor, which builds the map; ToJson writes the list back out. Lookups by name
 * go through Find. Nothing here changes the list after construction, so pointers and views into it
 * hold throughout a query.
 */
#include "engine/bundle/AssetBundleManifest.h"

#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/core/Format.h"
#include "engine/reflect/ClassBuilder.h"

namespace engine {

AssetBundleManifest::AssetBundleManifest(std::vector<BundleInfo> bundles, std::string name) : Object(std::move(name)) {
  bundles_.reserve(bundles.size());
  for (auto& b : bundles) {
    // The first of two equal names wins: for a, b, a the map gets a at 0 and b at 1, and the third
    // item is skipped along with its hash and dependencies.
    if (b.name.empty() || byName_.count(b.name)) continue;
    // Must run before the move below, which takes b.name away. The size read here is the position
    // push_back is about to fill.
    byName_.emplace(b.name, bundles_.size());
    bundles_.push_back(std::move(b));
  }
}

Ref<AssetBundleManifest> AssetBundleManifest::Parse(std::span<const uint8_t> json, std::string name,
                                                    std::string& error) {
  // The last argument turns exceptions off, so broken JSON yields a discarded value instead of a
  // throw.
  const auto doc = nlohmann::json::parse(json.begin(), json.end(), nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) {
    error = "manifest is not a JSON object";
    return {};
  }
  auto list = doc.find("bundles");
  if (list == doc.end() || !list->is_array()) {
    error = "manifest has no \"bundles\" list";
    return {};
  }
  std::vector<BundleInfo> bundles;
  bundles.reserve(list->size());
  std::unordered_set<std::string> seen;
  for (size_t i = 0; i < list->size(); ++i) {
    const auto& item = (*list)[i];
    // Sets `error` and gives the empty Ref, so one bad item ends the whole parse and no partial
    // manifest comes back.
    const auto fail = [&](std::string_view why) {
      error = Format("manifest bundle {0}: {1}", i, why);
      return Ref<AssetBundleManifest>();
    };
    if (!item.is_object()) return fail("not an object");
    BundleInfo info;
    auto n = item.find("name");
    // The type is tested before get_ref, which throws on a value of another type.
    if (n == item.end() || !n->is_string() || n->get_ref<const std::string&>().empty()) return fail("no name");
    info.name = n->get<std::string>();
    // A duplicate is refused here, before the constructor could drop it without a message.
    if (!seen.insert(info.name).second) return fail(Format("duplicate name {0}", info.name));
    auto h = item.find("hash");
    // A missing hash is accepted and leaves the default one; a hash that is present must be a
    // string that parses.
    if (h != item.end()) {
      const auto parsed = h->is_string() ? Hash128::TryParse(h->get_ref<const std::string&>()) : std::nullopt;
      if (!parsed) return fail("hash is not 32 hex digits");
      info.hash = *parsed;
    }
    if (auto v = item.find("variant"); v != item.end()) {
      if (!v->is_string()) return fail("variant is not a string");
      info.variant = v->get<std::string>();
    }
    if (auto d = item.find("dependencies"); d != item.end()) {
      if (!d->is_array()) return fail("dependencies is not a list");
      for (const auto& dep : *d) {
        if (!dep.is_string() || dep.get_ref<const std::string&>().empty())
          return fail("a dependency is not a bundle name");
        info.dependencies.push_back(dep.get<std::string>());
      }
    }
    bundles.push_back(std::move(info));
  }
  return MakeRef<AssetBundleManifest>(std::move(bundles), std::move(name));
}

std::string AssetBundleManifest::ToJson() const {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& b : bundles_) {
    nlohmann::json item = {{"name", b.name}, {"hash", b.hash.ToString()}, {"dependencies", b.dependencies}};
    // Left out when empty; Parse reads a missing variant as empty, so the round trip loses
    // nothing.
    if (!b.variant.empty()) item["variant"] = b.variant;
    list.push_back(std::move(item));
  }
  return nlohmann::json{{"bundles", std::move(list)}}.dump();
}

const AssetBundleManifest::BundleInfo* AssetBundleManifest::Find(std::string_view bundle) const {
  // The map's keys are std::string, so the view is copied into a temporary for the lookup.
  auto it = byName_.find(std::string(bundle));
  return it == byName_.end() ? nullptr : &bundles_[it->second];
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundles() const {
  std::vector<std::string> out;
  out.reserve(bundles_.size());
  for (const auto& b : bundles_) out.push_back(b.name);
  return out;
}

std::vector<std::string> AssetBundleManifest::GetAllAssetBundlesWithVariant() const {
  std::vector<std::string> out;
  for (const auto& b : bundles_)
    if (!b.variant.empty()) out.push_back(b.name);
  return out;
}

Hash128 AssetBundleManifest::GetAssetBundleHash(std::string_view bundle) const {
  const BundleInfo* b = Find(bundle);
  return b ? b->hash : Hash128{};
}

std::vector<std::string> AssetBundleManifest::GetDirectDependencies(std::string_view bundle) const {
  const BundleInfo* b = Find(bundle);
  return b ? b->dependencies : std::vector<std::string>{};
}

// With a -> b, c; b -> d; d -> a, asking for a gives b, d, c: b is entered before c is looked at,
// and the way back to a is stopped by the visited set.
std::vector<std::string> AssetBundleManifest::GetAllDependencies(std::string_view bundle) const {
  std::vector<std::string> out;
  const BundleInfo* root = Find(bundle);
  if (!root) return out;
  // Iterative depth-first walk; the visited set (seeded with the bundle
  // itself) is what ends cycles.
  std::unordered_set<std::string_view> visited{root->name};
  std::vector<std::pair<const BundleInfo*, size_t>> stack{{root, 0}};
  while (!stack.empty()) {
    // References into the top of the stack: pop_back and emplace_back can invalidate them, so
    // neither is used after those calls.
    auto& [info, next] = stack.back();
    if (next == info->dependencies.size()) {
      stack.pop_back();
      continue;
    }
    // `next` advances before a child is pushed, so the walk resumes at the following dependency
    // once the child is popped. `dep` refers to a string in bundles_, not in the stack, and
    // outlives a reallocation.
    const std::string& dep = info->dependencies[next++];
    if (!visited.insert(dep).second) continue;
    out.push_back(dep);
    // A name the manifest doesn't list is still reported, but has nothing to descend into.
    if (const BundleInfo* child = Find(dep)) stack.emplace_back(child, 0);
  }
  return out;
}

}  // namespace engine

// Script description. Hashes reach scripts in their text form.
TOLVA_REFLECT {
  using namespace engine;
  ClassBuilder<AssetBundleManifest>("engine", "AssetBundleManifest")
      .Base<Object>()
      .Method("GetAllAssetBundles", &AssetBundleManifest::GetAllAssetBundles)
      .Method("GetAllAssetBundlesWithVariant", &AssetBundleManifest::GetAllAssetBundlesWithVariant)
      .Method("GetAssetBundleHash",
              [](const AssetBundleManifest& m, const std::string& name) { return m.GetAssetBundleHash(name).ToString(); },
              {"assetBundleName"})
      .Method("GetDirectDependencies",
              [](const AssetBundleManifest& m, const std::string& name) { return m.GetDirectDependencies(name); },
              {"assetBundleName"})
      .Method("GetAllDependencies",
              [](const AssetBundleManifest& m, const std::string& name) { return m.GetAllDependencies(name); },
              {"assetBundleName"});
}
