// SPDX-License-Identifier: GPL-2.0-or-later
// The level rules checked before a level is written.
#include "editors/level_rules.h"

#include <array>

#include "play/field.h"

// Judges a level map against the rules for a playable level and puts the verdict into words.
// validate_level counts the cell codes, checks the rules in a fixed order and returns the first
// one broken, or PASSES; level_rule_text turns that value into a line for the user.
const char* level_rule_text(LevelRule rule) {
  switch (rule) {
    case LevelRule::PASSES: return "the level passes the rules";
    case LevelRule::ONE_HERO: return "level must have exactly 1 player";
    case LevelRule::AT_MOST_5_ENEMIES: return "level cannot have more than 5 enemies";
    case LevelRule::FLASHING_UP_TO_3: return "number of flashing berries must be 0 to 3";
    case LevelRule::FLASHING_0_OR_3: return "level must have exactly 0 or 3 flashing objects";
    case LevelRule::HIDDEN_UP_TO_3: return "number of hidden ememies must be 0 to 3";
    case LevelRule::HIDDEN_0_OR_3: return "level must have exactly 0 or 3 hidden enemies";
    case LevelRule::OBJECT_WITH_ESCAPE: return "if you have escape ladders, you must have at least 1 object";
    case LevelRule::TOP_ROW_OPEN: return "there must be at least 1 empty space on the top row";
  }
  return "unknown rule";
}

LevelRule validate_level(const uint8_t* map, bool relaxed) {
  // The mask keeps the index within the 16 counters whatever the byte holds.
  std::array<int, 16> count{};
  for (int i = 0; i < MAP_CELLS; ++i) ++count[map[i] & 15];

  if (count[CELL_HERO_START] != 1) return LevelRule::ONE_HERO;
  if (count[CELL_ENEMY_START] > 5) return LevelRule::AT_MOST_5_ENEMIES;
  const int flashing = count[CELL_FLASHING_OBJECT];
  // Relaxed rules allow 0 to 3, the normal ones only 0 or 3: a level with 2 flashing objects
  // passes only when relaxed.
  if (relaxed) {
    if (flashing > 3) return LevelRule::FLASHING_UP_TO_3;
  } else if (flashing != 0 && flashing != 3) {
    return LevelRule::FLASHING_0_OR_3;
  }
  const int hidden = count[CELL_HIDDEN_ENEMY];
  if (relaxed) {
    if (hidden > 3) return LevelRule::HIDDEN_UP_TO_3;
  } else if (hidden != 0 && hidden != 3) {
    return LevelRule::HIDDEN_0_OR_3;
  }
  // Flashing objects count as objects here.
  if (count[CELL_ESCAPE_LADDER] > 0 && count[CELL_OBJECT] == 0 && flashing == 0) return LevelRule::OBJECT_WITH_ESCAPE;

  bool top_row_open = false;
  // Row 1 is the field's top row, below the border. A hero or enemy start counts as open.
  for (int column = 2; column <= 25; ++column) {
    const int code = map[MAP_COLUMNS + column];
    if (code == CELL_EMPTY || code == CELL_ENEMY_START || code == CELL_HERO_START) top_row_open = true;
  }
  if (!top_row_open) return LevelRule::TOP_ROW_OPEN;
  return LevelRule::PASSES;
}
