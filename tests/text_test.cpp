// SPDX-License-Identifier: GPL-2.0-or-later
// Text: the glyph table, where glyphs sit in the tile cache, and the painted cell.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "media/display.h"
#include "media/text.h"
#include "shell/startup.h"
#include "tests/support/support.h"

namespace {

constexpr uint8_t WHITE = 250;

// Every glyph gets artwork that names it: row 0 holds its number in binary
// (bit c ink at column c), row 11 is all ink, the rest blank. The ink
// colours vary so only "non-zero" can count.
void paint_font_into_cache() {
  memset(tile_cache, 0, size_t(TILE_SLOTS) * TILE_BYTES);
  for (int g = 0; g < 54; g++) {
    // The glyph's place in set 0's picture, cut into 24 x 24 tiles.
    int px = 216 + 8 * (g % 9), py = 120 + 12 * (g / 9);
    for (int row = 0; row < 12; row++)
      for (int col = 0; col < 8; col++) {
        int x = px + col, y = py + row;
        int slot = (y / 24) * 12 + x / 24;
        bool ink = row == 0 ? (g >> col) & 1 : row == 11;
        tile_cache[slot * TILE_BYTES + (y % 24) * 24 + x % 24] = ink ? uint8_t(1 + (g + col) % 200) : 0;
      }
  }
}

class Text : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (screen) return;
    burk_test::enter_temp_dir("text");
    video_flags = 0;
    testing::internal::CaptureStderr();
    ASSERT_EQ(display_init(exit_handler), DisplayStatus::OK);
    testing::internal::GetCapturedStderr();
    burk_test::leave_temp_dir();
  }

  void SetUp() override {
    ASSERT_NE(screen, nullptr);
    uint8_t rgb[768];
    for (int i = 0; i < 768; i++) rgb[i] = 128;
    rgb[3 * 7] = rgb[3 * 7 + 1] = rgb[3 * 7 + 2] = 0;   // black_index 7: not colour 0
    rgb[3 * WHITE] = rgb[3 * WHITE + 1] = rgb[3 * WHITE + 2] = 255;
    rgb[0] = rgb[1] = rgb[2] = 10;
    set_palette(rgb);
    ASSERT_EQ(black_index, 7);
    build_glyph_table();
    paint_font_into_cache();
    for (int y = 0; y < SCREEN_HEIGHT; y++) memset(screen_row(y), 99, SCREEN_WIDTH);
  }

  // Reads back the glyph number from a cell drawn in colour; -1 when the cell
  // holds anything but that colour and black_index, or its artwork is wrong.
  static int glyph_at(int x, int y, uint8_t colour) {
    int g = 0;
    for (int row = 0; row < 12; row++)
      for (int col = 0; col < 8; col++) {
        uint8_t v = screen_row(y + row)[x + col];
        if (v != colour && v != black_index) return -1;
        bool ink = v == colour;
        if (row == 0 && ink) g |= 1 << col;
        if (row > 0 && ink != (row == 11)) return -1;
      }
    return g;
  }
};

TEST_F(Text, GlyphTable) {
  EXPECT_EQ(strlen(FONT_CHARSET), 54u);
  struct Case { int c, glyph; };
  const Case cases[] = {
      {'A', 0},  {'a', 0},  {'Z', 25}, {'z', 25}, {'O', 14}, {'o', 14}, {'0', 26},
      {'9', 35}, {'.', 36}, {'~', 40}, {'\\', 42}, {'-', 44}, {',', 45}, {' ', 48},
      {'(', 52}, {')', 53}, {'%', 48}, {'_', 48}, {0, 48},   {127, 48}, {'\n', 48},
  };
  for (const Case& c : cases) EXPECT_EQ(glyph_table[c.c], c.glyph) << "code " << c.c;
}

TEST_F(Text, EveryCharacterDrawsItsGlyphFromTheCache) {
  for (int k = 0; k < 54; k++) {
    int x = 8 * k, y = 100 + 16 * (k % 2);
    draw_char(x, y, FONT_CHARSET[k], WHITE);
    EXPECT_EQ(glyph_at(x, y, WHITE), k) << "character " << FONT_CHARSET[k];
  }
  draw_char(0, 300, 'q', 3);
  EXPECT_EQ(glyph_at(0, 300, 3), 16);
}

TEST_F(Text, OnlyTheCellIsPainted) {
  draw_char(40, 60, 'M', WHITE);
  for (int y = 55; y < 80; y++)
    for (int x = 35; x < 55; x++) {
      bool inside = x >= 40 && x < 48 && y >= 60 && y < 72;
      uint8_t v = screen_row(y)[x];
      if (inside)
        EXPECT_TRUE(v == WHITE || v == black_index) << x << "," << y;
      else
        EXPECT_EQ(v, 99) << x << "," << y;
    }
}

TEST_F(Text, CodesOutsideTheFontDrawAsSpace) {
  draw_char(0, 0, ' ', WHITE);
  ASSERT_EQ(glyph_at(0, 0, WHITE), 48);
  const int codes[] = {'%', '_', 128, 200, 255, -1, -128, 1000};
  for (int code : codes) {
    draw_char(16, 0, code, WHITE);
    EXPECT_EQ(glyph_at(16, 0, WHITE), 48) << "code " << code;
  }
}

TEST_F(Text, RedrawLeavesOnlyTheNewColour) {
  draw_char(100, 200, 'B', WHITE);
  draw_char(100, 200, 'B', 42);
  EXPECT_EQ(glyph_at(100, 200, 42), 1);
  draw_char(100, 200, 'C', 42);   // no clearing needed between characters
  EXPECT_EQ(glyph_at(100, 200, 42), 2);
}

TEST_F(Text, CellsLeavingTheScreenOrNoScreenDrawNothing) {
  draw_char(633, 0, 'A', WHITE);
  draw_char(0, 469, 'A', WHITE);
  draw_char(-1, 0, 'A', WHITE);
  SDL_Surface* real = screen;
  screen = nullptr;
  draw_char(0, 0, 'A', WHITE);
  screen = real;
  for (int y = 0; y < SCREEN_HEIGHT; y++)
    for (int x = 0; x < SCREEN_WIDTH; x++) ASSERT_EQ(screen_row(y)[x], 99) << x << "," << y;
}

}  // namespace
