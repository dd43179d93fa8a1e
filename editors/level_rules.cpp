// SPDX-License-Identifier: GPL-2.0-or-later
// The level rules checked before a level is written.
#include "editors/level_rules.h"

#include <array>

#include "play/field.h"

const char* validate_level(const uint8_t* map, bool relaxed) {
  std::array<int, 16> count{};
  // The mask keeps the index inside the 16 counters, so a byte of 0x13 is counted as code 3.
  for (int i = 0; i < MAP_CELLS; ++i) ++count[map[i] & 15];

  if (count[CELL_HERO_START] != 1) return "level must have exactly 1 player";
  if (count[CELL_ENEMY_START] > 5) return "level cannot have more than 5 enemies";
  const int flashing = count[CELL_FLASHING_OBJECT];
  // Relaxed also lets 1 or 2 through; 4 fails either way.
  if (relaxed) {
    if (flashing > 3) return "number of flashing berries must be 0 to 3";
  } else if (flashing != 0 && flashing != 3) {
    return "level must have exactly 0 or 3 flashing objects";
  }
  const int hidden = count[CELL_HIDDEN_ENEMY];
  if (relaxed) {
    if (hidden > 3) return "number of hidden ememies must be 0 to 3";
  } else if (hidden != 0 && hidden != 3) {
    return "level must have exactly 0 or 3 hidden enemies";
  }
  // Flashing objects count here too, so ladders with 3 flashing objects and no plain one pass.
  if (count[CELL_ESCAPE_LADDER] > 0 && count[CELL_OBJECT] == 0 && flashing == 0)
    return "if you have escape ladders, you must have at least 1 object";

  bool top_row_open = false;
  // Adding MAP_COLUMNS skips the map's first row: the top row meant here is the second one stored.
  for (int column = 2; column <= 25; ++column) {
    const int code = map[MAP_COLUMNS + column];
    // Start cells count as open, so a row whose single gap holds the hero passes.
    if (code == CELL_EMPTY || code == CELL_ENEMY_START || code == CELL_HERO_START) top_row_open = true;
  }
  if (!top_row_open) return "there must be at least 1 empty space on the top row";
  return nullptr;
}
