// Map attribute files ship in downloaded bundles: any bytes must load or be
// refused without a crash, and a refused file must leave the map as it was.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "src/platformer/MapManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MapManager& map = MapManager::instance();
  const int32_t width = map.width, height = map.height;
  const size_t cells = map.hasTiles() ? map.tiles().size() : 0;
  const bool loaded = map.LoadMapBytes(std::span<const uint8_t>(data, size));
  if (!loaded && (map.width != width || map.height != height || (map.hasTiles() ? map.tiles().size() : 0) != cells))
    std::abort();
  if (loaded && static_cast<int64_t>(map.width) * map.height != static_cast<int64_t>(map.tiles().size())) std::abort();
  // Every query stays inside the grid it answers for.
  for (int32_t n = -1; n <= map.height && n < 8; ++n)
    for (int32_t m = -1; m <= map.width && m < 8; ++m) {
      const int16_t flag = map.getMNFlag(m, n);
      const bool inside = m >= 0 && n >= 0 && m < map.width && n < map.height;
      if (!inside && flag != 64) std::abort();
      if (auto cell = map.getMapTile(m, n)) {
        map.GetNextCorrectGrid(cell.get(), 1);
        map.GetNextCorrectGrid(cell.get(), 0);
      }
    }
  return 0;
}
