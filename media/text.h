// SPDX-License-Identifier: GPL-2.0-or-later
// Text: the 8 x 12 font taken from the fixture set.
#pragma once
#include <cstddef>
#include <cstdint>

extern const char FONT_CHARSET[];   // 54 characters
extern uint8_t glyph_table[128];

void build_glyph_table();
void draw_char(int x, int y, int character, int colour);

// The text as the font can show it: ';' as ',', brackets as parentheses,
// apostrophes left out (other characters outside the font draw blank).
void font_text(char* out, size_t out_size, const char* text);
