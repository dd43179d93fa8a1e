// SPDX-License-Identifier: GPL-2.0-or-later
// Key names of our own, the same on the desktop and in the browser (where
// SDL names no key), in words the game's font can show.
#pragma once
#include <cstddef>

// The name of an SDL 1.2 key symbol ("LEFT CTRL", "A", "KP 8"), or null
// for a symbol the table does not know.
const char* key_table_name(int symbol);
// The key's name for the screen: the table's, else SDL's in capitals, else
// "UNNAMED KEY"; never a code.
void key_name(int symbol, char* out, size_t out_size);
