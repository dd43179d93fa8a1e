// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a run and one game tick.
#pragma once
#include <cstdint>

struct Run;
struct TickEvents;

struct TickState {
  uint8_t phase;                 // 0..23
  uint8_t awaiting_first_move;
};

constexpr int PHASES = 24;

// Begins a run on the layout in its LevelMap, with the phase already in
// run.tick_state.
void begin_run(Run& run);
// The hero's and the enemies' part of one tick with the given action. True
// when the hero acted on it: a player's run records exactly those ticks.
bool game_tick_with(Run& run, int action);
// One whole tick: the hero and the enemies with the action, then the holes
// and the clock. Touches nothing but the run; what happened comes back as
// events (kept in the run until its next tick).
const TickEvents& step(Run& run, int action);
