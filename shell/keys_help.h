// SPDX-License-Identifier: GPL-2.0-or-later
// Every key of the game on one page (? on the menu and in the
// demonstration), following the player's own bindings; and which keys
// already mean something where the movement keys are read.
#pragma once
#include <cstddef>

struct Game;

// What a key does in play (or anywhere), as the page says it, e.g.
// "GIVE UP AND RESTART THE LEVEL"; null when it is free to move or dig with.
const char* fixed_key_meaning(int key);
// The page's key: '?' (the slash key, with or without Shift).
bool keys_help_key_pressed();
// Draws the page and opens it as a modal screen; any key closes it, then
// `then` runs (not when Alt+x ends the program).
void show_keys_help(Game& game, void (*then)(Game& game));
