// The level editor game mode.
#pragma once

void level_editor_init();
void level_editor_enter();
void level_editor_step();
void level_editor_mode();
