// SPDX-License-Identifier: GPL-2.0-or-later
// The level rules checked before a level is written.
#pragma once

#include <cstdint>

// Null when the map (a LevelMap) passes, otherwise the first failing rule's
// message. Relaxed lets a designer try other counts of flashing objects and
// hidden enemies.
const char* validate_level(const uint8_t* map, bool relaxed);
