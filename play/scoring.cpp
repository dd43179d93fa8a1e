// Score, run clock, objects, the flashing object, the hidden monster, penalties. (placeholder until written)
#include "play/scoring.h"
#include <cstdlib>

ScoreState scoring;
void reset_score() {}
void clock_tick() {}
void collect(int cell) {}
void object_gone() {}
void reveal_escape_ladders() {}
void show_message(const char* text, int ticks) {}
void charge_trapping() {}
void charge_killing() {}
void choose_flashing_object(const int* candidates, int count) {}
void clear_indicators() {}
