// SPDX-License-Identifier: GPL-2.0-or-later
// The play field: tables, artwork variants, loading and converting layouts.
#include "rules_fixture.h"
#include "shell/level_store.h"
#include "shell/user_files.h"
#include "support/support.h"

#include <cstdio>

using namespace rules_test;

// Tests the way a level gets into play: tables turn pixels into cells, load_level and unpack_level
// fill the map, and convert_layout turns its codes into play codes, occupancy bits and lists of
// starts. Each test that needs a Game builds its own. Layouts drawn as text go through start,
// after which the map is already converted while stored_layout keeps the original codes. The
// expected numbers rest on one geometry: a map 28 cells wide, whose field of 24 by 15 cells begins
// at index 30.
TEST(PlayTables, EdgeEntries) {
  // Several entries sit on both sides of a boundary. Cells are 24 pixels apart with column 2 at x
  // 32, so the column changes halfway, between 43 and 44, and the align step turns from -2 to 2
  // there. Row 2 begins at index 2 * 28 = 56.
  struct { const int32_t* table; int v; int32_t want; } cases[] = {
      {column_of_x, 32, 2},   {column_of_x, 43, 2},   {column_of_x, 44, 3},
      {row_of_y, 0, -1},      {row_of_y, 1, 0},       {row_of_y, 47, 0},
      {row_of_y, 60, 1},      {row_of_y, 71, 1},      {row_of_y, 72, 2},
      {row_offset_of_y, 72, 56},
      {x_align_step, 32, 0},  {x_align_step, 34, -2}, {x_align_step, 43, -2},
      {x_align_step, 44, 2},  {y_align_step, 60, 0},  {y_align_step, 70, -2},
      {y_align_step, 72, 2},  {y_align_step, 84, 0},
  };
  for (auto& c : cases) EXPECT_EQ(c.table[c.v], c.want) << "entry " << c.v;
  EXPECT_EQ(cell_at(32, 60), FIRST_FIELD_CELL);
  EXPECT_EQ(cell_x(FIRST_FIELD_CELL), 32);
  // Cell 445 is row 15, column 25, the last of the field. From the first cell at (32, 60) it lies
  // 23 * 24 = 552 right and 14 * 24 = 336 down, which gives 584 and 396.
  EXPECT_EQ(cell_y(445), 396);
  EXPECT_EQ(cell_x(445), 584);
}

TEST(PlayTables, ArtworkVariantsAndShadows) {
  EXPECT_EQ(tile_variant[0], 2);
  EXPECT_EQ(tile_variant[1], 2);
  EXPECT_EQ(tile_variant[2], 1);
  EXPECT_EQ(tile_variant[3], 3);
  // Goes through all 16 codes, so a flag set outside the five listed fails as well.
  for (int c = 0; c < 16; c++)
    EXPECT_EQ(shadow_flags[c], c == 1 || c == 2 || c == 5 || c == 10 || c == 14) << c;
}

TEST(LoadLevel, BuiltInLevelWithoutTheStore) {
  Game game{};
  name_store(game.store, "/nonexistent/levels.bkl");
  ASSERT_EQ(load_level(game, 0), LevelLoad::OK);
  const uint8_t first_row[12] = {0x04, 0x44, 0x44, 0x07, 0x00, 0x06, 0x60, 0x00, 0x70, 0x44, 0x44, 0x40};
  EXPECT_EQ(memcmp(BUILTIN_LEVEL, first_row, 12), 0);
  int counts[16] = {};
  for (int i = 0; i < MAP_CELLS; i++) {
    int r = i / MAP_COLUMNS, c = i % MAP_COLUMNS;
    // These are the 360 field cells; the rest of the map must be border and stays out of the
    // counts.
    bool visible = r >= 1 && r <= 15 && c >= 2 && c <= 25;
    if (!visible) {
      ASSERT_EQ(game.run.field.map[i], CELL_BORDER) << i;
      continue;
    }
    counts[game.run.field.map[i]]++;
  }
  EXPECT_EQ(counts[CELL_HERO_START], 1);
  EXPECT_EQ(counts[CELL_ENEMY_START], 3);
  EXPECT_EQ(counts[CELL_HIDDEN_ENEMY], 3);
  EXPECT_EQ(counts[CELL_FLASHING_OBJECT], 3);
  EXPECT_EQ(counts[CELL_OBJECT], 9);
  EXPECT_EQ(counts[CELL_ESCAPE_LADDER], 6);
  EXPECT_EQ(game.run.field.map[at(2, 9)], CELL_HERO_START);
}

TEST(LoadLevel, UnpackPutsTheNibblesInPlace) {
  uint8_t packed[PACKED_LEVEL_SIZE] = {};
  // The high nibble comes first: 0x3A gives 3 at 30 and 10 at 31. Byte 179 holds the last two
  // cells, so 0x47 lands at 444 and 445, and the neighbours 29 and 446 must keep their border.
  packed[0] = 0x3A;
  packed[179] = 0x47;
  uint8_t map[MAP_CELLS];
  memset(map, CELL_BORDER, sizeof map);
  unpack_level(packed, map);
  EXPECT_EQ(map[30], 3);
  EXPECT_EQ(map[31], 10);
  EXPECT_EQ(map[444], 4);
  EXPECT_EQ(map[445], 7);
  EXPECT_EQ(map[29], CELL_BORDER);
  EXPECT_EQ(map[446], CELL_BORDER);
  uint8_t again[PACKED_LEVEL_SIZE];
  pack_level(map, again);
  EXPECT_EQ(memcmp(packed, again, sizeof again), 0);
}

// Records of other lengths than 180 bytes are no layout.
TEST(LoadLevel, StoredRecordMustBeExactly180Bytes) {
  Game game{};
  std::string dir = burk_test::enter_temp_dir("field");
  name_store(game.store, (dir + "/levels.bkl").c_str());
  // The length is given because the header holds zero bytes, where a plain C string would end.
  ASSERT_TRUE(burk_test::write_file(game.store.path, std::string("BURK\0\0\0\0", 8)));
  uint8_t record[181];
  for (int i = 0; i < 181; i++) record[i] = uint8_t(0x11 + i % 3);
  struct { int level; int length; LevelLoad want; } cases[] = {
      {1, 179, LevelLoad::NOT_A_LAYOUT}, {2, 181, LevelLoad::NOT_A_LAYOUT}, {3, 180, LevelLoad::OK}};
  // The layout of level n is record 2n - 2, so levels 1, 2 and 3 use records 0, 2 and 4.
  for (auto& c : cases) ASSERT_EQ(write_record(game.store, 2 * c.level - 2, record, c.length), StoreStatus::OK);
  for (auto& c : cases) {
    EXPECT_EQ(load_level(game, c.level), c.want) << "length " << c.length;
    EXPECT_EQ(level_loadable(game, c.level), c.want == LevelLoad::OK) << "length " << c.length;
    int borders = 0;
    for (int i = 0; i < MAP_CELLS; i++) borders += game.run.field.map[i] == CELL_BORDER;
    // A rejected record must leave the whole map as border, with no part of it unpacked.
    EXPECT_EQ(borders, c.want == LevelLoad::OK ? MAP_CELLS - 360 : MAP_CELLS) << "length " << c.length;
  }
  EXPECT_EQ(load_level(game, 4), LevelLoad::ABSENT);
  EXPECT_EQ(load_level(game, 401), LevelLoad::OUT_OF_RANGE);
  EXPECT_EQ(load_level(game, -1), LevelLoad::OUT_OF_RANGE);
  // A store that is no store: the level cannot be read, not merely absent.
  ASSERT_TRUE(burk_test::write_file(game.store.path, "not a store"));
  // Level 3 loaded from this path a moment ago, so the answer must come from the file as it is
  // now.
  EXPECT_EQ(load_level(game, 3), LevelLoad::UNREADABLE);
  EXPECT_FALSE(level_loadable(game, 3));
  burk_test::leave_temp_dir();
}

TEST(ConvertLayout, ListsAndLimits) {
  Game game{};
  start(game, "**%%  SSP\n"
        "**%%  EE$\n"
        "###########\n");
  LevelStarts s;
  // begin_run converted already; convert the stored layout again to look at it.
  memcpy(game.run.field.map, game.run.field.stored_layout, sizeof game.run.field.map);
  s = convert_layout(game.run.field);
  EXPECT_EQ(s.hero_start, at(0, 8));
  ASSERT_EQ(s.enemy_start_count, 2);
  EXPECT_EQ(s.enemy_starts[0], at(1, 6));
  EXPECT_EQ(s.enemy_starts[1], at(1, 7));
  // The hero has bit 0x80 and enemy k has 0x80 >> k in scan order: 0x40 for the first, 0x20 for
  // the second.
  EXPECT_EQ(game.run.field.occupancy[at(1, 6)], 0x40);
  EXPECT_EQ(game.run.field.occupancy[at(1, 7)], 0x20);
  EXPECT_EQ(game.run.field.occupancy[at(0, 8)], 0x80);
  ASSERT_EQ(s.flashing_candidate_count, 3);   // four in the layout, three listed in scan order
  EXPECT_EQ(s.flashing_candidates[0], at(0, 0));
  EXPECT_EQ(s.flashing_candidates[1], at(0, 1));
  EXPECT_EQ(s.flashing_candidates[2], at(1, 0));
  // The layout has four of these too; the row by row scan lists (0, 2), (0, 3) and (1, 2). The one
  // left out, at (1, 3), must still become a plain brick.
  ASSERT_EQ(s.hidden_brick_count, 3);
  EXPECT_EQ(s.hidden_bricks[2], at(1, 2));
  EXPECT_TRUE(s.has_flashing);
  EXPECT_TRUE(s.has_hidden);
  EXPECT_EQ(s.object_count, 5);   // four flashing candidates and one object
  for (int c : {0, 1}) EXPECT_EQ(code(game, 1, c), CELL_OBJECT);
  for (int c : {2, 3}) EXPECT_EQ(code(game, 1, c), CELL_BRICK);
  EXPECT_EQ(code(game, 0, 6), CELL_EMPTY);
  EXPECT_EQ(code(game, 0, 8), CELL_EMPTY);
  // A restart finds the same starts.
  struct { int r, c, stored; } kept[] = {{0, 6, 6}, {1, 6, 8}, {0, 8, 9}, {0, 2, 10}, {0, 0, 11}};
  for (auto& k : kept) EXPECT_EQ(game.run.field.stored_layout[at(k.r, k.c)], k.stored);
}

// Layouts from a shared store need not follow the editor's rules; none may
// overflow a table or an occupancy bit.
TEST(ConvertLayout, HostileLayoutsStayInsideTheTables) {
  Game game{};
  start(game, "EEEEEEE P P\n"
        "###########\n");
  EXPECT_EQ(game.run.enemies.enemy_count, 5);
  for (int k = 1; k <= 5; k++) EXPECT_EQ(enemy(game, k).bit, 0x80 >> k);
  EXPECT_EQ(game.run.field.occupancy[at(0, 5)], 0);   // sixth and seventh starts are empty cells
  EXPECT_EQ(game.run.field.occupancy[at(0, 6)], 0);
  EXPECT_EQ(code(game, 0, 5), CELL_EMPTY);
  EXPECT_EQ(hero(game).x, px(8));                // only the first hero start counts
  EXPECT_EQ(game.run.field.occupancy[at(0, 10)], 0);
  EXPECT_EQ(code(game, 0, 10), CELL_EMPTY);

  // Codes 12 to 15 inside the field become empty, in play and in the copy.
  start(game, "P\n###\n");
  // start has already emptied the hero's cell in the map. The stored copy still has the P, which
  // is how this second conversion can find a hero start at (0, 0).
  memcpy(game.run.field.map, game.run.field.stored_layout, sizeof game.run.field.map);
  for (int c = 12; c <= 15; c++) game.run.field.map[at(5, c)] = uint8_t(c);
  LevelStarts s = convert_layout(game.run.field);
  for (int c = 12; c <= 15; c++) {
    EXPECT_EQ(code(game, 5, c), CELL_EMPTY) << c;
    EXPECT_EQ(game.run.field.stored_layout[at(5, c)], CELL_EMPTY) << c;
  }
  EXPECT_EQ(s.hero_start, at(0, 0));
  EXPECT_EQ(game.run.field.map[0], CELL_BORDER);
}

// Without a hero start the run begins but nothing ever moves or counts.
TEST(ConvertLayout, NoHeroStartGivesAFrozenRun) {
  Game game{};
  start(game, "  E\n###\n");
  EXPECT_EQ(game.run.hero_state.present, 0);
  EXPECT_EQ(hero(game).sprite, NO_SPRITE);
  int ex = enemy(game, 1).x, ey = enemy(game, 1).y;
  // Even with a direction given for 50 frames the run must go on waiting for its first move.
  frames(game, 50, ACTION_LEFT);
  EXPECT_EQ(game.run.scoring.game_ticks, 0);
  EXPECT_EQ(game.run.tick_state.awaiting_first_move, 1);
  EXPECT_EQ(enemy(game, 1).x, ex);
  EXPECT_EQ(enemy(game, 1).y, ey);
  EXPECT_EQ(game.run.hero_state.caught, 0);
  for (int i = 0; i < MAP_CELLS; i++) EXPECT_EQ(game.run.field.occupancy[i] & 0x80, 0);

  // A field of border cells only (a missing level) is such a layout too.
  memset(game.run.field.map, CELL_BORDER, sizeof game.run.field.map);
  begin_game_run(game);
  EXPECT_EQ(game.run.hero_state.present, 0);
  frames(game, 10, ACTION_RIGHT);
  EXPECT_EQ(game.run.scoring.game_ticks, 0);
}
