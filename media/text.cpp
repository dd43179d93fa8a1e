// SPDX-License-Identifier: GPL-2.0-or-later
// Text: the 8 x 12 font taken from the fixture set.
#include "media/text.h"

#include "media/display.h"

// Maps character codes to glyph numbers and paints glyphs onto the screen. build_glyph_table has
// to run before draw_char: until then the table is all zeros, so codes 0 to 127 would draw as
// glyph 0, the A. draw_char takes its pixels from tile_cache and draws nothing while that or the
// screen is absent.
uint8_t glyph_table[128];

constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 12;
constexpr int FONT_FIRST_TILE = 69;   // set 0, so also the cache slot
static_assert(sizeof(glyph_table) == 128, "codes 0-127");

void build_glyph_table() {
  for (uint8_t& g : glyph_table) g = SPACE_GLYPH;
  for (int k = 0; k < GLYPH_COUNT; k++) {
    unsigned char c = static_cast<unsigned char>(FONT_CHARSET[k]);
    glyph_table[c] = uint8_t(k);
    if (c >= 'A' && c <= 'Z') glyph_table[c - 'A' + 'a'] = uint8_t(k);
  }
}

void draw_char(int x, int y, int character, int colour) {
  if (!screen || !tile_cache) return;
  if (x < 0 || y < 0 || x > SCREEN_WIDTH - GLYPH_WIDTH || y > SCREEN_HEIGHT - GLYPH_HEIGHT) return;
  // Codes outside 0-127 (a negative char, Latin-1) draw as a blank cell.
  int g = (character >= 0 && character < 128) ? glyph_table[character] : SPACE_GLYPH;
  if (g >= GLYPH_COUNT) g = SPACE_GLYPH;
  // A tile holds three glyphs across and two down, so 18 glyphs span three tiles. Glyph 48 gives
  // tile 69 + 24 + 1 = 94, 12 rows down, first column.
  const uint8_t* src = tile_cache +
                       (FONT_FIRST_TILE + 12 * (g / 18) + (g % 9) / 3) * TILE_BYTES +
                       GLYPH_HEIGHT * ((g / 9) % 2) * TILE_SIZE + GLYPH_WIDTH * ((g % 9) % 3);
  uint8_t ink = uint8_t(colour & 0xFF);
  uint8_t paper = black_index;
  for (int row = 0; row < GLYPH_HEIGHT; row++) {
    uint8_t* dst = screen_row(y + row);
    if (!dst) return;   // the lock failed
    for (int col = 0; col < GLYPH_WIDTH; col++) dst[x + col] = src[row * TILE_SIZE + col] ? ink : paper;
  }
}

void font_text(char* out, size_t out_size, const char* text) {
  if (!out || out_size == 0) return;
  size_t n = 0;
  // One byte is kept back for the terminator, so longer text is cut.
  for (const char* p = text ? text : ""; *p && n + 1 < out_size; ++p) {
    char c = *p;
    if (c == '\'') continue;
    if (c == ';') c = ',';
    if (c == '[') c = '(';
    if (c == ']') c = ')';
    out[n++] = c;
  }
  out[n] = 0;
}
