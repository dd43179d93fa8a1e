// Holes: digging, open, refilling and brick again. (placeholder until written)
#include "play/holes.h"
#include <cstdlib>

HoleState holes;
void clear_holes() {}
void start_hole(int cell) {}
void holes_tick() {}
