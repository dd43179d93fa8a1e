// SPDX-License-Identifier: GPL-2.0-or-later
// Game modes: menu, demo and play, entering and leaving runs, take-over.
#pragma once
#include "shell/game_run.h"


void menu_mode();
void demo_mode();
void play_mode();
void enter_demo_mode();
void enter_play_mode();
void end_run();
void restart_run();
void first_unsolved_level();
void take_over();
// The field, status line and sprites of a run just begun, presented whole.
void show_run_start();                // F12 in demo mode on a stored level
