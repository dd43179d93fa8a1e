// SPDX-License-Identifier: GPL-2.0-or-later
// The enemies' route masks, from the field.
#include "play/routes.h"

#include "play/field.h"

// Bit r of a mask stands for row r, 1 to 15. Column 0 of row 1 is cell 28 + 0 + 2 = 30, the first
// field cell; the lowest row still reads a row below it, up to cell 473 of 476.
void rebuild_route_masks(Run& run) {
  const FieldState& field = run.field;
  EnemyState& enemies = run.enemies;
  for (int c = 0; c < FIELD_COLUMNS; c++) {
    // Bit 0 starts set, so row 0 above the field counts as having no ladder and this mask is never
    // zero.
    uint16_t open = 0, no_ladder = 1, landing = 0, floor = 0;
    for (int r = 1; r <= FIELD_ROWS; r++) {
      int cell = MAP_COLUMNS * r + c + 2;
      int code = field.map[cell];
      int below = field.map[cell + MAP_COLUMNS];
      uint16_t b = uint16_t(1u << r);
      if (in_set(ENEMY_OPEN_CODES, code)) open |= b;
      if (code != CELL_LADDER) no_ladder |= b;
      if (in_set(ENEMY_LANDING_CODES, below)) landing |= b;
      if (code == CELL_LADDER || code == CELL_BAR || in_set(ENEMY_FLOOR_CODES, below)) floor |= b;
    }
    open_at(enemies, c) = open;
    enemies.no_ladder_rows[c] = no_ladder;
    enemies.landing_rows[c] = landing;
    enemies.floor_rows[c] = floor;
  }
  enemies.open_rows[0] = 0;
  enemies.open_rows[FIELD_COLUMNS + 1] = 0;
  enemies.masks_current = false;
  // A memo is matched by its two cells alone, so an old choice would still look valid on the new
  // masks.
  forget_routes(enemies);
}
