// SPDX-License-Identifier: GPL-2.0-or-later
// The play field: cell codes, the LevelMap and its companions, geometry tables.
#pragma once
#include <cstdint>

constexpr int MAP_COLUMNS = 28;
constexpr int MAP_ROWS = 17;
constexpr int MAP_CELLS = MAP_COLUMNS * MAP_ROWS;   // 476
constexpr int FIELD_COLUMNS = 24;
constexpr int FIELD_ROWS = 15;
constexpr int FIRST_FIELD_CELL = 30;
constexpr int PACKED_LEVEL_SIZE = 180;

enum CellCode : uint8_t {
  CELL_EMPTY = 0,
  CELL_BRICK = 1,
  CELL_SOLID = 2,
  CELL_LADDER = 3,
  CELL_BAR = 4,
  CELL_TRAP = 5,
  CELL_ESCAPE_LADDER = 6,
  CELL_OBJECT = 7,
  CELL_ENEMY_START = 8,
  CELL_HERO_START = 9,
  CELL_HIDDEN_ENEMY = 10,
  CELL_FLASHING_OBJECT = 11,
  CELL_PRIZE = 12,
  CELL_OPEN_HOLE = 14,
  CELL_BORDER = 15,
};

// Sets of codes, bit k for code k.
constexpr uint16_t SUPPORT_CODES = 0x840E;
constexpr uint16_t PASSABLE_CODES = 0x5B99;
constexpr uint16_t ENEMY_OPEN_CODES = 0x58D9;
constexpr uint16_t ENEMY_LANDING_CODES = 0xC026;
constexpr uint16_t ENEMY_FLOOR_CODES = 0xC42E;
constexpr bool in_set(uint16_t set, int code) { return (set >> (code & 15)) & 1; }

// Occupancy: the hero's bit, and enemy k's 0x80 >> k below it.
constexpr uint8_t OCCUPANCY_HERO = 0x80;
constexpr uint8_t OCCUPANCY_ENEMIES = 0x7F;

constexpr int MAX_LAYOUT_ENEMIES = 5;
constexpr int MAX_HIDDEN_BRICKS = 3;
constexpr int MAX_FLASHING_CANDIDATES = 3;

using LevelMap = uint8_t[MAP_CELLS];

// Per-run state of the field (copied whole by run snapshots).
struct FieldState {
  LevelMap map;                    // the LevelMap
  uint8_t occupancy[MAP_CELLS];    // hero 0x80, enemy k 0x80 >> k
  uint8_t stored_layout[MAP_CELLS];
};

// What convert_layout found.
struct LevelStarts {
  int hero_start;                          // cell, or -1
  int enemy_starts[MAX_LAYOUT_ENEMIES];
  int enemy_start_count;
  int hidden_bricks[MAX_HIDDEN_BRICKS];
  int hidden_brick_count;
  int flashing_candidates[MAX_FLASHING_CANDIDATES];
  int flashing_candidate_count;
  int object_count;
  bool has_hidden;                         // code 10 occurred
  bool has_flashing;                       // code 11 occurred
};

extern const uint8_t BUILTIN_LEVEL[PACKED_LEVEL_SIZE];

// The geometry and artwork tables, made by the compiler: shared by every
// run and never written.
struct PlayTables {
  int32_t column_of_x[640];
  int32_t row_of_y[480];
  int32_t row_offset_of_y[480];
  int32_t x_align_step[640];
  int32_t y_align_step[480];
  uint8_t tile_variant[MAP_CELLS];
  bool shadow_flags[16];
};

constexpr int32_t align_step(int e) { return e == 0 ? 0 : e <= 11 ? -2 : 2; }

constexpr PlayTables make_play_tables() {
  PlayTables t{};
  t.shadow_flags[CELL_BRICK] = t.shadow_flags[CELL_SOLID] = t.shadow_flags[CELL_TRAP] = true;
  t.shadow_flags[CELL_HIDDEN_ENEMY] = t.shadow_flags[CELL_OPEN_HOLE] = true;
  // The classic C library generator from seed 1, so the artwork pattern is
  // the same on every machine.
  uint32_t seed = 1;
  for (int i = 0; i < MAP_CELLS; i++) {
    seed = seed * 1103515245u + 12345u;
    t.tile_variant[i] = uint8_t(((seed >> 16) & 0x7FFF) & 3);
  }
  for (int v = 0; v < 640; v++) {
    t.column_of_x[v] = (v + 28) / 24;
    t.x_align_step[v] = align_step((v + 16) % 24);
  }
  for (int v = 0; v < 480; v++) {
    t.row_of_y[v] = (v - 24) / 24;   // truncates toward zero: entry 0 is -1
    t.row_offset_of_y[v] = 28 * t.row_of_y[v];
    t.y_align_step[v] = align_step((v + 12) % 24);
  }
  return t;
}

inline constexpr PlayTables PLAY_TABLES = make_play_tables();
inline constexpr const int32_t (&column_of_x)[640] = PLAY_TABLES.column_of_x;
inline constexpr const int32_t (&row_of_y)[480] = PLAY_TABLES.row_of_y;
inline constexpr const int32_t (&row_offset_of_y)[480] = PLAY_TABLES.row_offset_of_y;
inline constexpr const int32_t (&x_align_step)[640] = PLAY_TABLES.x_align_step;
inline constexpr const int32_t (&y_align_step)[480] = PLAY_TABLES.y_align_step;
inline constexpr const uint8_t (&tile_variant)[MAP_CELLS] = PLAY_TABLES.tile_variant;
inline constexpr const bool (&shadow_flags)[16] = PLAY_TABLES.shadow_flags;
// Fills the map with border cells and puts the packed layout inside.
void set_layout(FieldState& field, const uint8_t* packed);
// Turns the layout in the map into a playing field and reports its starts.
LevelStarts convert_layout(FieldState& field);
void unpack_level(const uint8_t* packed, uint8_t* map);
void pack_level(const uint8_t* map, uint8_t* packed);

inline int cell_at(int x, int y) { return column_of_x[x] + row_offset_of_y[y]; }
inline int cell_x(int i) { return 24 * (i % MAP_COLUMNS) - 16; }
inline int cell_y(int i) { return 24 * (i / MAP_COLUMNS) + 36; }
