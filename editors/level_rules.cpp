// The level rules checked before a level is written. (placeholder until written)
#include "editors/level_rules.h"
#include <cstdlib>

const char* validate_level() { return nullptr; }
