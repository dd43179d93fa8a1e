// SPDX-License-Identifier: GPL-2.0-or-later
// The enemies' route masks: per column, the rows they may stand on, climb
// and land on, rebuilt from the field when it changes.
#pragma once
#include "play/run.h"

#include <cstdint>

inline uint16_t& open_at(EnemyState& enemies, int c) { return enemies.open_rows[c + 1]; }
inline uint16_t open_at(const EnemyState& enemies, int c) { return enemies.open_rows[c + 1]; }

// The routes planned on the masks as they were.
inline void forget_routes(EnemyState& enemies) {
  for (EnemyState::RouteMemo& m : enemies.route_memo) m.cell = -1;
}

// Every column's masks from the field as it is now.
void rebuild_route_masks(Run& run);
