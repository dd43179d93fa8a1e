// SPDX-License-Identifier: GPL-2.0-or-later
// The play field: cell codes, the LevelMap and its companions, geometry tables.
#include "play/field.h"

#include <cstring>

// Converts levels between the packed form, two cells to a byte, and the 28 by 17 map that play
// runs on. set_layout lays down border cells and unpacks the layout over them; convert_layout then
// rewrites that map in place, fills the occupancy and stored layout beside it and returns the
// starts it found. It has to run once for each set_layout: a second pass would find the start
// codes already replaced by empty cells and report no hero.
const uint8_t BUILTIN_LEVEL[PACKED_LEVEL_SIZE] = {
    0x04, 0x44, 0x44, 0x07, 0x00, 0x06, 0x60, 0x00, 0x70, 0x44, 0x44, 0x40,
    0x30, 0x00, 0x00, 0x1A, 0x00, 0x06, 0x60, 0x00, 0x11, 0x00, 0x00, 0x03,
    0x30, 0x44, 0x40, 0x00, 0x09, 0x06, 0x60, 0x80, 0x80, 0x84, 0x44, 0x03,
    0x31, 0x00, 0x01, 0x11, 0x11, 0x12, 0x21, 0x11, 0x11, 0x10, 0x00, 0x13,
    0x30, 0x00, 0x00, 0x01, 0x11, 0x11, 0x11, 0x11, 0x10, 0x00, 0x00, 0x03,
    0x31, 0x00, 0x00, 0x0B, 0x11, 0x11, 0x11, 0x11, 0x70, 0x00, 0x00, 0x13,
    0x30, 0x00, 0x70, 0x00, 0xB1, 0x11, 0x11, 0x1B, 0x00, 0x07, 0x00, 0x03,
    0x31, 0x11, 0xA0, 0x00, 0x00, 0x11, 0x11, 0x00, 0x00, 0x0A, 0x11, 0x13,
    0x30, 0x00, 0x00, 0x00, 0x00, 0x01, 0x10, 0x00, 0x00, 0x00, 0x00, 0x03,
    0x30, 0x70, 0x00, 0x04, 0x44, 0x00, 0x00, 0x44, 0x40, 0x00, 0x70, 0x03,
    0x31, 0x11, 0x11, 0x10, 0x00, 0x31, 0x13, 0x00, 0x01, 0x11, 0x11, 0x13,
    0x31, 0x11, 0x11, 0x10, 0x03, 0x11, 0x11, 0x30, 0x01, 0x11, 0x11, 0x13,
    0x30, 0x00, 0x00, 0x00, 0x31, 0x11, 0x11, 0x13, 0x00, 0x00, 0x00, 0x03,
    0x30, 0x00, 0x00, 0x03, 0x11, 0x11, 0x11, 0x11, 0x30, 0x00, 0x00, 0x03,
    0x30, 0x00, 0x70, 0x31, 0x11, 0x11, 0x11, 0x11, 0x13, 0x07, 0x00, 0x03,
};

static_assert(PACKED_LEVEL_SIZE == FIELD_ROWS * FIELD_COLUMNS / 2, "two cells per byte");
static_assert(MAP_CELLS == 476, "17 rows of 28");
// Every enemy needs a bit of its own below the hero's 0x80.
static_assert(MAX_LAYOUT_ENEMIES + 1 <= 7, "occupancy bits");

// The high half of a byte is the left cell. Byte 0 lands in cells 30 and 31 and byte 179 in 444
// and 445, so the frame of two columns on each side and one row above and below is not written.
void unpack_level(const uint8_t* packed, uint8_t* map) {
  for (int r = 0; r < FIELD_ROWS; r++)
    for (int k = 0; k < FIELD_COLUMNS / 2; k++) {
      uint8_t byte = packed[12 * r + k];
      int cell = MAP_COLUMNS * (r + 1) + 2 + 2 * k;
      map[cell] = byte >> 4;
      map[cell + 1] = byte & 15;
    }
}

void pack_level(const uint8_t* map, uint8_t* packed) {
  for (int r = 0; r < FIELD_ROWS; r++)
    for (int k = 0; k < FIELD_COLUMNS / 2; k++) {
      int cell = MAP_COLUMNS * (r + 1) + 2 + 2 * k;
      packed[12 * r + k] = uint8_t((map[cell] & 15) << 4 | (map[cell + 1] & 15));
    }
}

void set_layout(FieldState& field, const uint8_t* packed) {
  memset(field.map, CELL_BORDER, sizeof field.map);
  unpack_level(packed, field.map);
}

static bool in_visible_field(int i) {
  int row = i / MAP_COLUMNS, column = i % MAP_COLUMNS;
  return row >= 1 && row <= FIELD_ROWS && column >= 2 && column < 2 + FIELD_COLUMNS;
}

// A layout read from a shared store may break the editor's rules; play keeps
// to its tables: codes 12 to 15 inside the field, hero starts after the first
// and enemy starts beyond the fifth all become empty cells.
LevelStarts convert_layout(FieldState& field) {
  LevelStarts s{};
  s.hero_start = -1;
  for (int i = 0; i < MAP_CELLS; i++) {
    uint8_t& cell = field.map[i];
    field.occupancy[i] = 0;
    if (in_visible_field(i) && cell >= CELL_PRIZE) cell = CELL_EMPTY;
    // The copy is taken before the switch, so it still holds the start, hidden-enemy and
    // escape-ladder codes that the map loses.
    field.stored_layout[i] = cell;
    switch (cell) {
      case CELL_HIDDEN_ENEMY:
        // A fourth such brick still turns into plain brick but is left off the list, which keeps
        // the array in bounds.
        if (s.hidden_brick_count < MAX_HIDDEN_BRICKS) s.hidden_bricks[s.hidden_brick_count++] = i;
        s.has_hidden = true;
        cell = CELL_BRICK;
        break;
      case CELL_ESCAPE_LADDER:
        cell = CELL_EMPTY;
        break;
      case CELL_FLASHING_OBJECT:
        s.has_flashing = true;
        if (s.flashing_candidate_count < MAX_FLASHING_CANDIDATES)
          s.flashing_candidates[s.flashing_candidate_count++] = i;
        cell = CELL_OBJECT;
        break;
      case CELL_HERO_START:
        if (s.hero_start < 0) {
          s.hero_start = i;
          field.occupancy[i] |= OCCUPANCY_HERO;
        }
        cell = CELL_EMPTY;
        break;
      case CELL_ENEMY_START:
        if (s.enemy_start_count < MAX_LAYOUT_ENEMIES) {
          s.enemy_starts[s.enemy_start_count++] = i;
          // The count has just gone up, so the first enemy gets 0x80 >> 1 = 0x40 and the fifth
          // 0x04, never the hero's bit.
          field.occupancy[i] |= uint8_t(OCCUPANCY_HERO >> s.enemy_start_count);
        }
        cell = CELL_EMPTY;
        break;
      default:
        break;
    }
    // Counted after the switch, so flashing objects, by now plain objects, are included.
    if (cell == CELL_OBJECT) s.object_count++;
  }
  return s;
}
