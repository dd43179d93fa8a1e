// The level editor game mode. (placeholder until written)
#include "editors/level_editor.h"
#include <cstdlib>

void level_editor_init() {}
void level_editor_enter() {}
void level_editor_step() {}
void level_editor_mode() {}
