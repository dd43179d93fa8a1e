// Game modes: menu, demo and play, entering and leaving runs, take-over. (placeholder until written)
#include "shell/modes.h"
#include <cstdlib>

bool run_active;
bool player_in_control;
void menu_mode() {}
void demo_mode() {}
void play_mode() {}
void enter_demo_mode() {}
void enter_play_mode() {}
void end_run() {}
void restart_run() {}
void first_unsolved_level() {}
void take_over() {}
