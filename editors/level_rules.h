// SPDX-License-Identifier: GPL-2.0-or-later
// The level rules checked before a level is written.
#pragma once

#include <cstdint>

// The rules, in the order they are checked.
enum class LevelRule : uint8_t {
  PASSES,
  ONE_HERO,
  AT_MOST_5_ENEMIES,
  FLASHING_UP_TO_3,     // relaxed
  FLASHING_0_OR_3,
  HIDDEN_UP_TO_3,       // relaxed
  HIDDEN_0_OR_3,
  OBJECT_WITH_ESCAPE,   // escape ladders need an object to appear
  TOP_ROW_OPEN,
};
// The rule as the designer is told it ("level must have exactly 1 player").
const char* level_rule_text(LevelRule rule);
// The first rule the map (a LevelMap) breaks, or PASSES. Relaxed lets a
// designer try other counts of flashing objects and hidden enemies.
LevelRule validate_level(const uint8_t* map, bool relaxed);
