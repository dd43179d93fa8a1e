// SPDX-License-Identifier: GPL-2.0-or-later
// The level editor game mode.
#pragma once
#include "editors/level_editor_screen.h"
#include "shell/mode.h"

struct Game;

void level_editor_init(Game& game);
void level_editor_enter(Game& game);
void level_editor_step(Game& game);
void level_editor_mode(Game& game);
// Alt+x or the window closed in the editor, or in its test play, with
// unsaved work: said, and held back once, as leaving is.
bool level_editor_holds_quit(Game& game, QuitBy how);
bool level_test_holds_quit(Game& game, QuitBy how);
