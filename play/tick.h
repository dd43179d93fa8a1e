// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a run and one game tick.
#pragma once
#include <cstdint>

struct TickState {
  uint8_t phase;                 // 0..23
  uint8_t awaiting_first_move;
};
extern TickState tick_state;

void begin_run();
int player_action();             // the held movement keys as an Action
void game_tick();
// One tick with a given action, as game_tick takes it after choosing it.
void game_tick_with(int action);
