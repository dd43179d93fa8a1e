// The graphics editor (animator) game mode.
#pragma once

extern int current_set;   // the set being edited, 0..3

void animator_init();
void animator_enter();
void animator_step();
void animator_mode();
