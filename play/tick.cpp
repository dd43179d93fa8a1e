// Starting a run and one game tick. (placeholder until written)
#include "play/tick.h"
#include <cstdlib>

TickState tick_state;
void begin_run() {}
int player_action() { return 0; }
void game_tick() {}
void game_tick_with(int action) {}
