// SPDX-License-Identifier: GPL-2.0-or-later
// Level-complete tally and every change of level in play mode.
#pragma once
struct Game;

void advance_level(Game& game, bool passed, int step);
