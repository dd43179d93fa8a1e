// SPDX-License-Identifier: GPL-2.0-or-later
// Text: the 8 x 12 font taken from the fixture set.
#pragma once
#include <cstdint>

extern const char FONT_CHARSET[];   // 54 characters
extern uint8_t glyph_table[128];

void build_glyph_table();
void draw_char(int x, int y, int character, int colour);
