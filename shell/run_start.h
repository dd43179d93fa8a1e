// SPDX-License-Identifier: GPL-2.0-or-later
// The picture of a run just begun.
#pragma once
struct Game;

// The field, status line and sprites of the game's run, presented whole,
// with the level's notice.
void show_run_start(Game& game);
