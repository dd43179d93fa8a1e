// SPDX-License-Identifier: GPL-2.0-or-later
// Writing the edited level to the store.
#pragma once
struct Game;

// W or Alt+W: the level checked and written, or the reason it is not.
void level_editor_write(Game& game);
