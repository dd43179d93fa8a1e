// SPDX-License-Identifier: GPL-2.0-or-later
// Typing the edited level's name and hint.
#pragma once
#include <cstddef>

struct Game;

// A bounded copy, cut to fit.
void copy_level_text(char* out, size_t out_size, const char* text);
// Typing begins with the text as it is (ENTRY_NAME or ENTRY_HINT).
void level_name_entry_begin(int which);
// Keys go into the text while it is typed; Return takes it, Escape drops
// both name and hint as typed.
void level_name_entry_keys(Game& game);
