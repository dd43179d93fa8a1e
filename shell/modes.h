// SPDX-License-Identifier: GPL-2.0-or-later
// The game's modes (menu, demonstration and play, registered in the mode
// table), entering and leaving runs, take-over.
#pragma once
#include "shell/game_run.h"
#include "shell/mode_table.h"

// The level F4 plays (the -l option; 1 by default).
extern int start_level;

// Puts the menu, the demonstration and play in the mode table.
void register_game_modes();
void menu_mode(Game& game);
void demo_mode(Game& game);
void play_mode(Game& game);
void enter_demo_mode(Game& game);
void enter_play_mode(Game& game);
void end_run(Game& game);
void restart_run(Game& game);
// The first level without a movie that can be played; 1 when it cannot.
int first_unsolved_level(Game& game);
void take_over(Game& game);
