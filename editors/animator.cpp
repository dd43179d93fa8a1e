// The graphics editor (animator) game mode. (placeholder until written)
#include "editors/animator.h"
#include <cstdlib>

int current_set;
void animator_init() {}
void animator_enter() {}
void animator_step() {}
void animator_mode() {}
