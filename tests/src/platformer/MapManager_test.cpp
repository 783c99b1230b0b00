/*
 * Builds map files in memory and checks how MapManager loads them, looks up cells, picks the next
 * walkable cell and paints the map. A file has a 12-byte header (width, height, record count)
 * followed by 6-byte records that each set one cell; cells without a record keep zeroes. Loading
 * replaces the map only when the whole file is valid. The manager is a single shared instance, so
 * the fixture releases it before and after each test.
 */
#include "src/platformer/MapManager.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <tuple>
#include <vector>

#include "engine/render/SpriteRenderer.h"
#include "engine/scene/GameObject.h"
#include "engine/world/World.h"
#include "tests/support/LogCapture.h"

namespace {

using BLOCK = MapManager::BLOCK;
constexpr int16_t HOR = 1, RS = 2, LS = 4, VER = 8;

// Three 16-bit fields without padding, so a record can be copied byte for byte into the 6 bytes it
// takes in the file.
struct Record {
  int16_t m, n, flag;
};

// Stands for "write the real number of records". It can't be -1 or another small negative value,
// because a test passes -3 as a deliberate count.
constexpr int32_t kCountOfRecords = INT32_MIN;

std::vector<uint8_t> MapFile(int32_t w, int32_t h, const std::vector<Record>& records,
                             int32_t count = kCountOfRecords) {
  // One record, for example, makes a file of 12 + 6 = 18 bytes.
  std::vector<uint8_t> out(12 + 6 * records.size());
  const int32_t header[3] = {w, h, count == kCountOfRecords ? static_cast<int32_t>(records.size()) : count};
  std::memcpy(out.data(), header, 12);  // the test machines are little-endian, as the file is
  for (size_t i = 0; i < records.size(); ++i) std::memcpy(out.data() + 12 + 6 * i, &records[i], 6);
  return out;
}

class MapManagerTest : public ::testing::Test {
 protected:
  // Released here as well, in case something earlier in the process left a map loaded.
  void SetUp() override { MapManager::Release(); }
  void TearDown() override { MapManager::Release(); }
  MapManager& map() { return MapManager::instance(); }
  engine::World world;
};

TEST_F(MapManagerTest, CellsOutsideTheGridReadInvalidAndUnlistedCellsKeepZeroes) {
  ASSERT_TRUE(map().LoadMapBytes(MapFile(4, 3, {{2, 1, HOR}, {3, 2, VER}, {3, 2, LS}})));
  EXPECT_EQ(map().width, 4);
  EXPECT_EQ(map().height, 3);
  for (auto [m, n] : {std::pair{-1, 0}, {4, 0}, {0, 3}, {0, -1}}) {
    // 64 is none of the four cell flags, so outside the grid can't be mistaken for an empty cell,
    // which reads 0.
    EXPECT_EQ(map().getMNFlag(m, n), 64) << m << "," << n;
    EXPECT_EQ(map().getMapTile(m, n), nullptr);
  }
  auto listed = map().getMapTile(2, 1);
  EXPECT_EQ(listed->m, 2);
  EXPECT_EQ(listed->n, 1);
  EXPECT_TRUE(listed->getBlocked());
  EXPECT_EQ(map().getMNFlag(3, 2), LS);  // the later record wins
  EXPECT_FALSE(map().getMapTile(3, 2)->getBlocked());
  auto unlisted = map().getMapTile(3, 1);
  // An unlisted cell doesn't know where it is: this one lies at (3, 1) but says (0, 0). Its
  // coordinates can't be relied on unless a record set them.
  EXPECT_EQ(unlisted->m, 0);
  EXPECT_EQ(unlisted->n, 0);
  EXPECT_EQ(unlisted->flag, 0);
  listed->flag = VER;  // the cell itself, not a copy
  EXPECT_EQ(map().getMNFlag(2, 1), VER);
  EXPECT_EQ(map().tiles().size(), 12u);
}

TEST_F(MapManagerTest, AFileWithoutRecordsIsAnEmptyGrid) {
  ASSERT_TRUE(map().LoadMapBytes(MapFile(5, 2, {})));
  for (int n = 0; n < 2; ++n)
    for (int m = 0; m < 5; ++m) {
      EXPECT_EQ(map().getMNFlag(m, n), 0);
      EXPECT_FALSE(map().getMapTile(m, n)->getBlocked());
    }
  // A negative count reads no records; bytes after the records are ignored.
  std::vector<uint8_t> bytes = MapFile(2, 2, {{1, 1, HOR}}, -3);
  ASSERT_TRUE(map().LoadMapBytes(bytes));
  EXPECT_EQ(map().getMNFlag(1, 1), 0);
  bytes = MapFile(2, 2, {{1, 1, HOR}});
  bytes.insert(bytes.end(), {1, 2, 3});
  ASSERT_TRUE(map().LoadMapBytes(bytes));
  EXPECT_EQ(map().getMNFlag(1, 1), HOR);
}

TEST_F(MapManagerTest, ARecordPastItsRowButInsideTheGridSetsTheCellOfItsIndex) {
  ASSERT_TRUE(map().LoadMapBytes(MapFile(3, 3, {{4, 0, HOR}})));  // index 0 * 3 + 4 = cell (1, 1)
  EXPECT_EQ(map().getMNFlag(1, 1), HOR);
  // Only the index is checked, not the column, and the cell keeps the record's own m: 4, although
  // it sits in column 1.
  EXPECT_EQ(map().getMapTile(1, 1)->m, 4);
}

TEST_F(MapManagerTest, ADamagedFileFailsWithOneLineAndLeavesTheMapAsItWas) {
  ASSERT_TRUE(map().LoadMapBytes(MapFile(3, 2, {{0, 0, HOR}, {2, 1, VER}})));
  std::vector<uint8_t> shortRecords = MapFile(4, 4, {{0, 0, LS}, {1, 1, LS}});
  // The header promises two records, 12 bytes, but only 11 are left.
  shortRecords.resize(shortRecords.size() - 1);
  // In "outside the grid" two good records come before (0, 4), whose index 4 * 4 + 0 = 16 is past
  // the last cell, 15. "negative index" gives -1 * 4 + 0 = -4. "cells" asks for 65536 * 65536 =
  // 2^32 cells, a product that would wrap to 0 in 32 bits.
  const std::vector<std::pair<const char*, std::vector<uint8_t>>> damaged = {
      {"header", {1, 0, 0, 0, 2, 0}},
      {"records", shortRecords},
      {"outside the grid", MapFile(4, 4, {{1, 1, LS}, {3, 3, LS}, {0, 4, LS}})},
      {"negative index", MapFile(4, 4, {{0, -1, LS}})},
      {"grid", MapFile(-1, 4, {})},
      {"cells", MapFile(1 << 16, 1 << 16, {})},
      {"empty", {}},
  };
  for (const auto& [why, bytes] : damaged) {
    SCOPED_TRACE(why);
    tolva::test::LogCapture log;
    EXPECT_FALSE(map().LoadMapBytes(bytes));
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_NE(log.Errors()[0].find("MapManager:"), std::string::npos);
    EXPECT_EQ(map().width, 3);
    EXPECT_EQ(map().height, 2);
    EXPECT_EQ(map().tiles().size(), 6u);
    EXPECT_EQ(map().getMNFlag(0, 0), HOR);
    EXPECT_EQ(map().getMNFlag(2, 1), VER);
    // Two of the damaged files set (1, 1) before their fault, so a 0 here proves that no part of a
    // failed load reached the map.
    EXPECT_EQ(map().getMNFlag(1, 1), 0);
  }
}

TEST_F(MapManagerTest, ACellHeldByAScriptOutlivesAReload) {
  ASSERT_TRUE(map().LoadMapBytes(MapFile(2, 2, {{1, 1, HOR}})));
  auto held = map().getMapTile(1, 1);
  ASSERT_TRUE(map().LoadMapBytes(MapFile(1, 1, {})));
  // The handle shares ownership of its cell, and a reload makes new cells instead of reusing the
  // old ones, so the flag survives even though the new map has no cell (1, 1).
  EXPECT_EQ(held->flag, HOR);
}

// GetNextCorrectGrid: the current cell at (1, 1) of a 3 x 3 grid; S, D and U
// lie beside it in the direction of travel, D a row below, U a row above.
struct StepCase {
  const char* rule;
  int direction;
  int16_t current;
  int16_t s, d, u;
  char result;  // 'S', 'D', 'U' or '-' (none)
};

TEST_F(MapManagerTest, NextWalkableCellFollowsBothRuleTablesInOrder) {
  // Each row sets only the cells its rule looks at. In "right 4 from ground" the cell beside is
  // empty and RS lies below it, so the step goes down to (2, 0). The precedence row offers both S
  // and D, and S must win. Rows with '-' pin down combinations that look plausible but have no
  // rule.
  const StepCase cases[] = {
      {"right 1 ground", 1, HOR, HOR, 0, 0, 'S'},
      {"right 1 rising slope", 1, HOR, LS, 0, 0, 'S'},
      {"right 2", 1, RS, HOR, 0, 0, 'S'},
      {"right 2 slope", 1, RS, LS, 0, 0, 'S'},
      {"right 3", 1, LS, RS, 0, 0, 'S'},
      {"right 4 from ground", 1, HOR, 0, RS, 0, 'D'},
      {"right 4 from slope", 1, RS, 0, RS, 0, 'D'},
      {"right 5", 1, RS, 0, LS, 0, 'D'},
      {"right 6 ground", 1, LS, 0, 0, HOR, 'U'},
      {"right 6 slope", 1, LS, 0, 0, LS, 'U'},
      {"right: rule 1 before rule 4", 1, HOR, HOR, RS, 0, 'S'},
      {"right: no rule for ground beside a falling slope", 1, HOR, RS, 0, 0, '-'},
      {"right: no rule for a rising slope below", 1, LS, 0, LS, 0, '-'},
      {"left 1 ground", -1, HOR, HOR, 0, 0, 'S'},
      {"left 1 slope", -1, HOR, RS, 0, 0, 'S'},
      {"left 2", -1, LS, HOR, 0, 0, 'S'},
      {"left 3", -1, RS, LS, 0, 0, 'S'},
      {"left 4", -1, LS, RS, 0, 0, 'S'},
      {"left 5", -1, RS, 0, LS, 0, 'D'},
      {"left 6", -1, HOR, 0, LS, 0, 'D'},
      {"left 7", -1, RS, 0, RS, 0, 'D'},
      {"left 8 ground", -1, RS, 0, 0, HOR, 'U'},
      {"left 8 slope", -1, RS, 0, 0, RS, 'U'},
      {"left: direction 0 is left", 0, HOR, HOR, 0, 0, 'S'},
      {"left: no rule for a slope onto a slope above", -1, LS, 0, 0, LS, '-'},
      {"left: no rule from ground onto a wall", -1, HOR, VER, 0, 0, '-'},
      {"empty cells go nowhere", 1, 0, HOR, HOR, HOR, '-'},
      {"walls go nowhere", 1, VER, HOR, RS, HOR, '-'},
  };
  for (const StepCase& c : cases) {
    SCOPED_TRACE(c.rule);
    // Direction 1 or more looks at column 2, anything else at column 0, which is why direction 0
    // counts as left.
    const int16_t side = c.direction >= 1 ? 2 : 0;
    std::vector<Record> records = {{1, 1, c.current}};
    // A 0 needs no record, because unlisted cells already read 0.
    if (c.s) records.push_back({side, 1, c.s});
    // Row 0 is the lower one and row 2 the upper: n grows upwards.
    if (c.d) records.push_back({side, 0, c.d});
    if (c.u) records.push_back({side, 2, c.u});
    ASSERT_TRUE(map().LoadMapBytes(MapFile(3, 3, records)));
    auto next = map().GetNextCorrectGrid(map().getMapTile(1, 1).get(), c.direction);
    if (c.result == '-') {
      EXPECT_EQ(next, nullptr);
      continue;
    }
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->m, side);
    EXPECT_EQ(next->n, c.result == 'S' ? 1 : c.result == 'D' ? 0 : 2);
    EXPECT_EQ(next->flag, 0);  // only the coordinates, even onto a slope
    // The result is a new cell that carries coordinates only. To read or change the real cell,
    // look it up again by m and n.
    EXPECT_NE(next.get(), map().getMapTile(next->m, next->n).get());
  }
}

TEST_F(MapManagerTest, NextCellAtTheGridsEdgeIsNone) {
  ASSERT_TRUE(map().LoadMapBytes(MapFile(2, 1, {{0, 0, HOR}, {1, 0, HOR}})));
  EXPECT_EQ(map().GetNextCorrectGrid(map().getMapTile(0, 0).get(), 0), nullptr);  // column -1 reads 64
  // Column 2 is outside the 2-wide grid and reads 64, which no rule accepts.
  EXPECT_EQ(map().GetNextCorrectGrid(map().getMapTile(1, 0).get(), 1), nullptr);
  EXPECT_NE(map().GetNextCorrectGrid(map().getMapTile(0, 0).get(), 1), nullptr);
  EXPECT_EQ(map().GetNextCorrectGrid(nullptr, 1), nullptr);
}

TEST_F(MapManagerTest, DrawMapClearsEmptyCellsAndStopsAtATextureItCannotFind) {
  ASSERT_TRUE(map().LoadMapBytes(MapFile(3, 1, {{1, 0, HOR}, {2, 0, RS}})));
  engine::SpriteRenderer* renderers[3];
  for (int m = 0; m < 3; ++m) {
    // DrawMap finds its targets by object name, here row 0 and column m, as in "L0C2".
    auto go = engine::GameObject::Create("L0C" + std::to_string(m));
    renderers[m] = go->AddComponent<engine::SpriteRenderer>();
  }
  tolva::test::LogCapture log;
  map().DrawMap();
  // An empty cell is hidden by zero alpha; its renderer stays in place.
  EXPECT_EQ(renderers[0]->color(), engine::Color(1, 1, 1, 0));
  EXPECT_EQ(renderers[1]->color(), engine::Color(1, 0, 0, 1));
  // Column 1 still got its colour and sorting order, so a failed texture lookup doesn't undo what
  // was painted before it.
  EXPECT_EQ(renderers[1]->sortingOrder(), 100);
  EXPECT_TRUE(log.Contains("UI/Comm/tt_1.png"));
  EXPECT_EQ(renderers[2]->color(), engine::Color::white());  // painting stopped before it
}

}  // namespace
