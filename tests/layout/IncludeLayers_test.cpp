// The layers of the tree, checked from the includes themselves: every include
// between folders runs downward, and no folders include each other in a loop.
// The build's include roots already refuse an include from engine/ into src/
// or host/; this check also holds the order of the folders inside src/ and
// lists the include edges between folders when it fails.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/TempDir.h"

namespace fs = std::filesystem;

namespace {

// Bottom to top. A folder may include itself and the folders before it.
const std::vector<std::string> kLayerOrder = {
    "engine",         "src/core",     "src/platform", "src/net",    "src/assets",
    "src/lua",        "src/sdk",      "src/audio",    "src/ui",     "src/platformer",
    "src/skeletal",   "src/console",  "src/update",   "src/launch", "host/tools",
    "host",
};

// The layer a path below the root belongs to: "engine", "src/<folder>",
// "host/tools" or "host"; empty outside the layered tree.
std::string LayerOf(const std::string& path) {
  if (path.rfind("engine/", 0) == 0) return "engine";
  if (path.rfind("host/tools/", 0) == 0) return "host/tools";
  if (path.rfind("host/", 0) == 0) return "host";
  if (path.rfind("src/", 0) == 0) {
    const size_t slash = path.find('/', 4);
    return slash == std::string::npos ? "src" : path.substr(0, slash);
  }
  return {};
}

int RankOf(const std::string& layer) {
  auto it = std::find(kLayerOrder.begin(), kLayerOrder.end(), layer);
  return it == kLayerOrder.end() ? -1 : static_cast<int>(it - kLayerOrder.begin());
}

struct Findings {
  std::map<std::pair<std::string, std::string>, int> folderEdges;  // layer -> layer, include count
  std::vector<std::string> upward;                                 // "file: include" that runs up
  std::vector<std::string> unknown;                                // files in a folder not in the order
  std::vector<std::vector<std::string>> loops;                     // folders that include each other
};

Findings Check(const fs::path& root) {
  Findings out;
  std::map<std::string, std::set<std::string>> folderGraph;
  const std::regex include(R"re(^\s*#\s*include\s*"((?:engine|src|host)/[^"]+)")re");
  for (const char* top : {"engine", "src", "host"}) {
    if (!fs::exists(root / top)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root / top)) {
      const std::string ext = entry.path().extension().string();
      if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
      const std::string file = fs::relative(entry.path(), root).generic_string();
      const std::string from = LayerOf(file);
      if (RankOf(from) < 0) {
        out.unknown.push_back(file);
        continue;
      }
      std::ifstream in(entry.path());
      std::string line;
      std::smatch m;
      while (std::getline(in, line)) {
        if (!std::regex_search(line, m, include)) continue;
        const std::string target = m[1];
        const std::string to = LayerOf(target);
        if (to == from) continue;
        ++out.folderEdges[{from, to}];
        folderGraph[from].insert(to);
        if (RankOf(to) < 0 || RankOf(to) > RankOf(from)) out.upward.push_back(file + ": " + target);
      }
    }
  }
  // Loops between folders: strongly connected components of more than one.
  std::map<std::string, int> index, low;
  std::set<std::string> onStack;
  std::vector<std::string> stack;
  int next = 0;
  std::function<void(const std::string&)> visit = [&](const std::string& u) {
    index[u] = low[u] = next++;
    stack.push_back(u);
    onStack.insert(u);
    for (const std::string& v : folderGraph[u]) {
      if (!index.count(v)) {
        visit(v);
        low[u] = std::min(low[u], low[v]);
      } else if (onStack.count(v)) {
        low[u] = std::min(low[u], index[v]);
      }
    }
    if (low[u] != index[u]) return;
    std::vector<std::string> component;
    std::string v;
    do {
      v = stack.back();
      stack.pop_back();
      onStack.erase(v);
      component.push_back(v);
    } while (v != u);
    if (component.size() > 1) out.loops.push_back(component);
  };
  std::vector<std::string> folders;
  for (const auto& [u, targets] : folderGraph) folders.push_back(u);
  for (const std::string& u : folders)
    if (!index.count(u)) visit(u);
  return out;
}

std::string Describe(const Findings& f) {
  std::ostringstream s;
  s << "include edges between folders:\n";
  for (const auto& [edge, count] : f.folderEdges) s << "  " << edge.first << " -> " << edge.second << " (" << count << ")\n";
  for (const std::string& u : f.upward) s << "runs upward: " << u << "\n";
  for (const std::string& u : f.unknown) s << "folder not in the layer order: " << u << "\n";
  for (const auto& loop : f.loops) {
    s << "loop:";
    for (const std::string& u : loop) s << " " << u;
    s << "\n";
  }
  return s.str();
}

}  // namespace

TEST(IncludeLayers, TheTreeRunsDownwardWithoutLoops) {
  const Findings f = Check(TOLVA_SOURCE_DIR);
  EXPECT_FALSE(f.folderEdges.empty()) << "no includes found below " << TOLVA_SOURCE_DIR;
  EXPECT_TRUE(f.upward.empty() && f.unknown.empty() && f.loops.empty()) << Describe(f);
}

// The check itself, on a small planted tree: each fault is found and named.
TEST(IncludeLayers, FindsUpwardIncludesUnknownFoldersAndLoops) {
  tolva::test::TempDir dir;
  dir.Write("engine/core/Object.h", "#pragma once\n#include \"src/core/Logger.h\"\n");
  dir.Write("src/core/Logger.h", "#pragma once\n#include \"engine/core/Object.h\"\n");
  dir.Write("src/assets/Loader.cpp", "#include \"src/update/Updater.h\"\n#include \"src/core/Logger.h\"\n");
  dir.Write("src/update/Updater.h", "#pragma once\n#include \"host/tools/Packer.h\"\n");
  dir.Write("src/extra/Stray.h", "#pragma once\n");
  dir.Write("host/tools/Packer.h", "#pragma once\n");

  const Findings f = Check(dir.path());
  std::vector<std::string> upward = f.upward;
  std::sort(upward.begin(), upward.end());
  EXPECT_EQ(upward, (std::vector<std::string>{"engine/core/Object.h: src/core/Logger.h",
                                              "src/assets/Loader.cpp: src/update/Updater.h",
                                              "src/update/Updater.h: host/tools/Packer.h"}))
      << Describe(f);
  EXPECT_EQ(f.unknown, std::vector<std::string>{"src/extra/Stray.h"});
  ASSERT_EQ(f.loops.size(), 1u) << Describe(f);
  std::vector<std::string> loop = f.loops[0];
  std::sort(loop.begin(), loop.end());
  EXPECT_EQ(loop, (std::vector<std::string>{"engine", "src/core"}));
  EXPECT_EQ(f.folderEdges.at({"src/assets", "src/update"}), 1);
}
