#pragma once
// MapManager: the walkability grid of one level (a plain singleton,
// `MapManager.instance` for scripts): `width` x `height` cells, row-major
// (the cell of column m and row n is n * width + m), each empty, flat
// ground, a slope of either hand, a wall, or invalid. Scripts load a level's
// grid from its map attribute file, query cells, and ask for the next
// walkable cell beside one. Which way rows run on screen is up to the level
// files and the scripts.
//
// Map attribute file (little-endian, no padding): int32 width, int32 height,
// int32 record count R, then R records of three int16 values: column m, row
// n, flag. A later record for a cell overwrites an earlier one; cells without
// a record stay empty (m = n = flag = 0); bytes after the last record are
// ignored.
//
// Loading is all or nothing: the file is read into a new grid first, and
// only a file that reads completely replaces the map. A file shorter than
// its header or records, a negative size, a grid larger than kMaxCells, or a
// record whose cell index n * width + m falls outside the grid fails the
// load with one error line naming the problem, and the map stays exactly as
// it was. A record whose column lies outside 0..width-1 but whose index is
// inside the grid sets the cell of that index (another row's), as stored
// files expect.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/assets/TextAsset.h"
#include "src/core/Singleton.h"
#include "src/platformer/MapTileAttr.h"

class MapManager : public Singleton<MapManager> {
 public:
  enum class BLOCK : int16_t {
    NULL_ = 0,  // scripts see it as NULL
    HOR_BLOCK = 1,
    R_SLOPE = 2,
    L_SLOPE = 4,
    VER_BLOCK = 8,
    INVALID = 64,
  };
  // The largest grid a file may ask for (4 Mi cells, 24 MB).
  static constexpr int64_t kMaxCells = int64_t(1) << 22;

  int32_t mapCode = 0;
  int32_t width = 0;
  int32_t height = 0;
  // Kept for the scripts; nothing in the map fills or reads it.
  std::map<int32_t, std::vector<std::shared_ptr<MapTileAttr>>> dicLine;

  // Loads "MapAttr/{code}.bytes" from the asset bundle manager's cache (the
  // bundle must be loaded already). False, with one error line and the map
  // unchanged, when the asset is not mapped, not loaded or not a text asset,
  // or when it does not parse.
  bool LoadMap(int32_t code);
  // Parses a map attribute file and replaces the grid (see above).
  bool LoadMapAttr(const engine::TextAsset* asset);
  bool LoadMapBytes(std::span<const uint8_t> bytes);

  // The cell itself (not a copy); null outside the grid.
  std::shared_ptr<MapTileAttr> getMapTile(int32_t m, int32_t n) const;
  // The cell's flag; INVALID (64) outside the grid.
  int16_t getMNFlag(int32_t m, int32_t n) const;
  // The next walkable cell beside `tileAtt` going right (direction >= 1) or
  // left (direction <= 0), by the rule tables in MapManager.cpp; a new cell
  // carrying only m and n (flag 0), or null when no rule holds.
  std::shared_ptr<MapTileAttr> GetNextCorrectGrid(const MapTileAttr* tileAtt, int32_t direction) const;
  // Paints the grid onto the scene objects named "L{n}C{m}" (debugging).
  void DrawMap();
  void Dispose() override {}

  // Every cell, row by row (empty before a load).
  std::vector<std::shared_ptr<MapTileAttr>> tiles() const;
  bool hasTiles() const { return static_cast<bool>(grid_); }

  ~MapManager() override = default;

 private:
  friend class Singleton<MapManager>;
  MapManager() = default;
  int16_t FlagAt(int m, int n) const;

  std::shared_ptr<std::vector<MapTileAttr>> grid_;
};
