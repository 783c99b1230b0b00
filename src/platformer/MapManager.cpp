/*
 * Turns a map attribute file into a grid of cells, answers lookups on it, picks the next cell for
 * a walker and paints the grid for debugging. LoadMap finds the asset and passes it through
 * LoadMapAttr to LoadMapBytes, which does the parsing. The lookups and DrawMap find a cell by n *
 * width + m, so width, height and grid_ have to describe the same grid and are replaced together
 * at the end of a load. Cells are handed out as shared pointers that own the whole grid, so a
 * reload does not invalidate them.
 */
#include "src/platformer/MapManager.h"

#include <cstring>

#include "engine/assets/Sprite.h"
#include "engine/assets/Texture2D.h"
#include "engine/reflect/ClassBuilder.h"
#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "src/assets/AssetBundleManager.h"
#include "src/core/Logger.h"

namespace {

using BLOCK = MapManager::BLOCK;

// Being constexpr, this can be used in the rule tables and as a case label in DrawMap.
constexpr int16_t F(BLOCK b) { return static_cast<int16_t>(b); }

// A set of flag values, compared for equality (a cell never combines two).
struct FlagSet {
  int16_t values[2];
  // Only the first `count` values are compared. One() fills the spare slot with 0, which would
  // otherwise match an empty cell.
  int count;
  bool Has(int16_t f) const {
    for (int i = 0; i < count; ++i)
      if (values[i] == f) return true;
    return false;
  }
};

enum class Neighbour { S, D, U };  // beside (m+d, n), (m+d, n-1), (m+d, n+1)

// A rule holds when the flag of the cell stood on is in `current` and the flag of the cell chosen
// by `which` is in `neighbour`; the step then goes to that chosen cell.
struct MapStepRule {
  FlagSet current;
  Neighbour which;
  FlagSet neighbour;
};

constexpr FlagSet One(BLOCK a) { return {{F(a), 0}, 1}; }
constexpr FlagSet Two(BLOCK a, BLOCK b) { return {{F(a), F(b)}, 2}; }

// Travel to the right, first rule that holds wins.
constexpr MapStepRule kRightRules[] = {
    {One(BLOCK::HOR_BLOCK), Neighbour::S, Two(BLOCK::HOR_BLOCK, BLOCK::L_SLOPE)},
    {One(BLOCK::R_SLOPE), Neighbour::S, Two(BLOCK::HOR_BLOCK, BLOCK::L_SLOPE)},
    {One(BLOCK::L_SLOPE), Neighbour::S, One(BLOCK::R_SLOPE)},
    {Two(BLOCK::HOR_BLOCK, BLOCK::R_SLOPE), Neighbour::D, One(BLOCK::R_SLOPE)},
    {One(BLOCK::R_SLOPE), Neighbour::D, One(BLOCK::L_SLOPE)},
    {One(BLOCK::L_SLOPE), Neighbour::U, Two(BLOCK::HOR_BLOCK, BLOCK::L_SLOPE)},
};

// Travel to the left (not the mirror image of the right-hand table).
constexpr MapStepRule kLeftRules[] = {
    {One(BLOCK::HOR_BLOCK), Neighbour::S, Two(BLOCK::HOR_BLOCK, BLOCK::R_SLOPE)},
    {One(BLOCK::L_SLOPE), Neighbour::S, One(BLOCK::HOR_BLOCK)},
    {One(BLOCK::R_SLOPE), Neighbour::S, One(BLOCK::L_SLOPE)},
    {One(BLOCK::L_SLOPE), Neighbour::S, One(BLOCK::R_SLOPE)},
    {One(BLOCK::R_SLOPE), Neighbour::D, One(BLOCK::L_SLOPE)},
    {One(BLOCK::HOR_BLOCK), Neighbour::D, One(BLOCK::L_SLOPE)},
    {One(BLOCK::R_SLOPE), Neighbour::D, One(BLOCK::R_SLOPE)},
    {One(BLOCK::R_SLOPE), Neighbour::U, Two(BLOCK::HOR_BLOCK, BLOCK::R_SLOPE)},
};

// Little-endian reads that report the end of the data instead of reading past it.
struct MapAttrReader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  bool Int32(int32_t& v) {
    // `at` never passes the end, so the subtraction cannot wrap. A failed read leaves both `at`
    // and `v` as they were.
    if (bytes.size() - at < 4) return false;
    // Each byte is widened to unsigned before shifting, so the top byte cannot overflow a signed
    // int; the copy then reinterprets the bits as signed. Bytes 01 02 00 00 give 513, and four FF
    // bytes give -1.
    const uint32_t u = uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
                       uint32_t(bytes[at + 3]) << 24;
    std::memcpy(&v, &u, 4);
    at += 4;
    return true;
  }
  bool Int16(int16_t& v) {
    if (bytes.size() - at < 2) return false;
    const uint16_t u = uint16_t(bytes[at] | bytes[at + 1] << 8);
    std::memcpy(&v, &u, 2);
    at += 2;
    return true;
  }
};

// The order must match the `which` index in DrawMap: flat ground, R_SLOPE, L_SLOPE, wall.
const char* const kDebugTilePaths[] = {"UI/Comm/tt_1.png", "UI/Comm/tt_2.png", "UI/Comm/tt_3.png",
                                       "UI/Comm/tt_4.png"};

}  // namespace

bool MapManager::LoadMap(int32_t code) {
  const std::string path = "MapAttr/" + std::to_string(code) + ".bytes";
  auto loader = AssetBundles::AssetBundleManager::Instance()->LoadAssetAsyncWithCallBack(
      path, engine::TypeOf<engine::TextAsset>(), nullptr);
  if (!loader) {
    Logger::LogError("MapManager: no bundle holds the map attribute file {0}", path);
    return false;
  }
  // The cast yields null for a null asset as well as for one of another type, so one branch covers
  // both cases.
  auto* text = dynamic_cast<engine::TextAsset*>(loader->asset.get());
  if (!text) {
    Logger::LogError("MapManager: the map attribute file {0} is not loaded (or not a text asset)", path);
    return false;
  }
  return LoadMapAttr(text);
}

bool MapManager::LoadMapAttr(const engine::TextAsset* asset) {
  if (!asset) {
    Logger::LogError("MapManager: no map attribute file to load");
    return false;
  }
  return LoadMapBytes(asset->bytes());
}

bool MapManager::LoadMapBytes(std::span<const uint8_t> bytes) {
  MapAttrReader in{bytes};
  int32_t w = 0, h = 0, count = 0;
  if (!in.Int32(w) || !in.Int32(h) || !in.Int32(count)) {
    Logger::LogError("MapManager: the map attribute file ends inside its header ({0} bytes of 12)", bytes.size());
    return false;
  }
  // The product is taken in 64 bits because 65536 x 65536 would wrap to 0 in 32 bits and pass the
  // limit. A zero size is accepted and gives a grid without cells.
  if (w < 0 || h < 0 || int64_t(w) * h > kMaxCells) {
    Logger::LogError("MapManager: the map attribute file asks for a grid of {0} x {1} cells (at most {2} cells)", w,
                     h, kMaxCells);
    return false;
  }
  // The header takes 12 bytes and each record 6, so 30 bytes hold 3 records. Dividing the size
  // avoids the overflow that multiplying a large count could cause. The header reads have already
  // shown that at least 12 bytes exist.
  if (count > 0 && (bytes.size() - 12) / 6 < static_cast<size_t>(count)) {
    Logger::LogError("MapManager: the map attribute file ends inside its records ({0} of {1} are there)",
                     (bytes.size() - 12) / 6, count);
    return false;
  }
  auto grid = std::make_shared<std::vector<MapTileAttr>>(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int32_t i = 0; i < count; ++i) {
    MapTileAttr record;
    // The results of these reads can be ignored, since the size check above guarantees that all
    // `count` records are present.
    in.Int16(record.m);
    in.Int16(record.n);
    in.Int16(record.flag);
    // The index is tested, not the column: with w = 10, a record for m = 12, n = 0 lands at index
    // 12, the place of column 2 in row 1. The stored cell still keeps m = 12 and n = 0.
    const int64_t index = int64_t(record.n) * w + record.m;
    if (index < 0 || index >= static_cast<int64_t>(grid->size())) {
      Logger::LogError("MapManager: record {0} of the map attribute file names cell ({1}, {2}) outside the {3} x {4} grid",
                       i, record.m, record.n, w, h);
      return false;
    }
    (*grid)[static_cast<size_t>(index)] = record;
  }
  // Nothing before this point touches the members, so every early return leaves the previous map
  // in use.
  width = w;
  height = h;
  grid_ = std::move(grid);
  return true;
}

// The method is const, but the pointer it returns is writable: changing the cell through it
// changes the map itself.
std::shared_ptr<MapTileAttr> MapManager::getMapTile(int32_t m, int32_t n) const {
  if (!grid_ || m < 0 || n < 0 || m >= width || n >= height) return nullptr;
  // Shares the grid's life: the cell stays valid for a holder after a reload.
  return std::shared_ptr<MapTileAttr>(grid_, &(*grid_)[static_cast<size_t>(n) * width + m]);
}

// With width 10, column 3 of row 2 is index 23. The bounds are tested first because a column of -1
// or 10 would otherwise read a cell of a neighbouring row.
int16_t MapManager::FlagAt(int m, int n) const {
  if (!grid_ || m < 0 || n < 0 || m >= width || n >= height) return F(BLOCK::INVALID);
  return (*grid_)[static_cast<size_t>(n) * width + m].flag;
}

int16_t MapManager::getMNFlag(int32_t m, int32_t n) const { return FlagAt(m, n); }

// Only m and n of `tileAtt` are used; the flag is looked up again in the grid. A returned cell,
// whose own flag is 0, can therefore be passed straight back in to walk on.
std::shared_ptr<MapTileAttr> MapManager::GetNextCorrectGrid(const MapTileAttr* tileAtt, int32_t direction) const {
  if (!tileAtt) return nullptr;
  const int16_t m = tileAtt->m, n = tileAtt->n;
  const int16_t c = FlagAt(m, n);
  const bool right = direction >= 1;
  // Coordinates are 16-bit, as the cells store them.
  const auto nm = static_cast<int16_t>(m + (right ? 1 : -1));
  const auto below = static_cast<int16_t>(n - 1), above = static_cast<int16_t>(n + 1);
  const int16_t s = FlagAt(nm, n), d = FlagAt(nm, below), u = FlagAt(nm, above);
  const std::span<const MapStepRule> rules = right ? std::span<const MapStepRule>(kRightRules)
                                                   : std::span<const MapStepRule>(kLeftRules);
  // Outside the grid all flags read as INVALID, which no rule lists, so a walk ends with null at
  // the edge. Example: going right from flat ground at (4, 2), with (5, 2) empty and R_SLOPE at
  // (5, 1), the fourth rule holds and the result is (5, 1).
  for (const MapStepRule& rule : rules) {
    if (!rule.current.Has(c)) continue;
    const int16_t seen = rule.which == Neighbour::S ? s : rule.which == Neighbour::D ? d : u;
    if (!rule.neighbour.Has(seen)) continue;
    auto out = std::make_shared<MapTileAttr>();
    out->m = nm;
    out->n = rule.which == Neighbour::S ? n : rule.which == Neighbour::D ? below : above;
    return out;
  }
  return nullptr;
}

void MapManager::DrawMap() {
  if (!grid_) return;
  for (int32_t n = 0; n < height; ++n) {
    for (int32_t m = 0; m < width; ++m) {
      const MapTileAttr& cell = (*grid_)[static_cast<size_t>(n) * width + m];
      engine::GameObject* go = engine::GameObject::Find("L" + std::to_string(n) + "C" + std::to_string(m));
      auto* renderer = go ? go->GetComponent<engine::SpriteRenderer>() : nullptr;
      if (!renderer) continue;
      // Dropping the old sprite first keeps a tile from an earlier painting from showing in a cell
      // that is now empty.
      renderer->set_sprite(nullptr);
      const engine::Color clear(1, 1, 1, 0);
      if (cell.flag <= 0) {
        renderer->set_color(clear);
        continue;
      }
      renderer->set_sortingOrder(100);
      renderer->set_color(engine::Color(1, 0, 0, 1));
      int which = -1;
      switch (cell.flag) {
        case F(BLOCK::HOR_BLOCK): which = 0; break;
        case F(BLOCK::R_SLOPE): which = 1; break;
        case F(BLOCK::L_SLOPE): which = 2; break;
        case F(BLOCK::VER_BLOCK): which = 3; break;
        default: break;
      }
      // Positive flags without a tile, such as INVALID (64), are made transparent just like empty
      // cells.
      if (which < 0) {
        renderer->set_color(clear);
        continue;
      }
      auto loader = AssetBundles::AssetBundleManager::Instance()->LoadAssetAsyncWithCallBack(
          kDebugTilePaths[which], engine::TypeOf<engine::Texture2D>(), nullptr);
      // A missing tile ends the whole painting, not just this cell; cells already painted keep
      // their look.
      if (!loader) {
        Logger::LogError("MapManager: no bundle holds the debug tile {0}; painting stops at L{1}C{2}",
                         kDebugTilePaths[which], n, m);
        return;
      }
      engine::Ref<engine::Texture2D> texture(dynamic_cast<engine::Texture2D*>(loader->asset.get()));
      std::string error;
      engine::Ref<engine::Sprite> sprite = engine::Sprite::Create(texture, engine::Rect(0, 0, 100, 100),
                                                                  engine::Vector2(0.5f, 0.5f), 100,
                                                                  kDebugTilePaths[which], error);
      renderer->set_sprite(sprite.get());
    }
  }
}

std::vector<std::shared_ptr<MapTileAttr>> MapManager::tiles() const {
  std::vector<std::shared_ptr<MapTileAttr>> out;
  if (!grid_) return out;
  out.reserve(grid_->size());
  // Each pointer refers to one cell but shares ownership of the whole grid, so holding a single
  // element keeps all cells alive.
  for (MapTileAttr& cell : *grid_) out.emplace_back(grid_, &cell);
  return out;
}

// Script description.
TOLVA_REFLECT {
  using namespace engine;
  EnumBuilder<MapManager::BLOCK>("MapManager", "BLOCK")
      .Member("NULL", MapManager::BLOCK::NULL_)
      .Member("HOR_BLOCK", MapManager::BLOCK::HOR_BLOCK)
      .Member("R_SLOPE", MapManager::BLOCK::R_SLOPE)
      .Member("L_SLOPE", MapManager::BLOCK::L_SLOPE)
      .Member("VER_BLOCK", MapManager::BLOCK::VER_BLOCK)
      .Member("INVALID", MapManager::BLOCK::INVALID);
  ClassBuilder<MapManager>("", "MapManager")
      .NoFactory()
      .StaticProperty("instance", [] { return MapManager::instancePtr(); })
      .Field("mapCode", &MapManager::mapCode)
      .Field("width", &MapManager::width)
      .Field("height", &MapManager::height)
      .Property("tiles", &MapManager::tiles)
      .Method("LoadMap", &MapManager::LoadMap, {"code"})
      .Method("LoadMapAttr", &MapManager::LoadMapAttr, {"asset"})
      .Method("getMapTile", &MapManager::getMapTile, {"m", "n"})
      .Method("getMNFlag", &MapManager::getMNFlag, {"m", "n"})
      .Method("GetNextCorrectGrid",
              [](const MapManager& map, const std::shared_ptr<MapTileAttr>& tile, int32_t direction) {
                // Scripts hold cells by shared pointer, while the method only borrows the cell for
                // the call; an empty pointer arrives as null and gives null back.
                return map.GetNextCorrectGrid(tile.get(), direction);
              },
              {"tileAtt", "direction"})
      .Method("DrawMap", &MapManager::DrawMap)
      .Method("Dispose", &MapManager::Dispose);
}
