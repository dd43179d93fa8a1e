// Level-complete tally and every change of level in play mode. (placeholder until written)
#include "shell/tally.h"
#include <cstdlib>

void advance_level(bool passed, int step) {}
