// SPDX-License-Identifier: GPL-2.0-or-later
// Text: the 8 x 12 font taken from the fixture set.
#pragma once
#include <cstddef>
#include <cstdint>

// The font's characters in glyph order (the fixture set's tiles, the art
// tool's glyph names and the tests' screen reading all follow it).
inline constexpr char FONT_CHARSET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789.:!?~/\\*-,>< =+#()";
constexpr int GLYPH_COUNT = 54;
constexpr int SPACE_GLYPH = 48;
static_assert(sizeof(FONT_CHARSET) == GLYPH_COUNT + 1, "54 glyphs");
static_assert(FONT_CHARSET[SPACE_GLYPH] == ' ', "the space's glyph");
extern uint8_t glyph_table[128];

void build_glyph_table();
void draw_char(int x, int y, int character, int colour);

// The text as the font can show it: ';' as ',', brackets as parentheses,
// apostrophes left out (other characters outside the font draw blank).
void font_text(char* out, size_t out_size, const char* text);
