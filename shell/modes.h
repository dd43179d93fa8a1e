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
void menu_mode();
void demo_mode();
void play_mode();
void enter_demo_mode();
void enter_play_mode();
void end_run();
void restart_run();
// The first level without a movie that can be played; 1 when it cannot.
int first_unsolved_level();
void take_over();
