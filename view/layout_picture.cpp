// SPDX-License-Identifier: GPL-2.0-or-later
// A stored layout drawn as a small picture of its field (the level chooser's).
#include "view/layout_picture.h"

#include "media/display.h"
#include "play/field.h"
#include "play/tick.h"
#include "view/draw.h"

#include <cstring>

void draw_layout_picture(const uint8_t* packed, int x0, int y0) {
  constexpr int STEP = LAYOUT_PICTURE_DIVISOR;
  constexpr int CELL = TILE_SIZE / STEP;
  constexpr int MID = (STEP - 1) / 2;   // the pixel taken of each block
  constexpr int W = CELL * FIELD_COLUMNS, H = CELL * FIELD_ROWS;
  if (!screen || !tile_cache || !packed || x0 < 0 || y0 < 0 || x0 + W > SCREEN_WIDTH || y0 + H > SCREEN_HEIGHT)
    return;
  // The run as it begins on the layout: its field and its figures where
  // they stand, in the poses they show.
  static Run start;
  start = Run{};
  set_layout(start.field, packed);
  start.active = start.in_control = true;
  begin_run(start);
  update_sprites(start);
  const uint8_t* map = start.field.map;
  // Every STEP-th pixel of the field, from the middle of each block.
  static uint8_t picture[H][W];
  for (int row = 1; row <= FIELD_ROWS; ++row) {
    for (int column = 2; column < 2 + FIELD_COLUMNS; ++column) {
      int cell = row * MAP_COLUMNS + column;
      int tiles[3];
      int n = cell_tiles(map, cell, tiles);
      for (int py = 0; py < CELL; ++py)
        for (int px = 0; px < CELL; ++px) {
          uint8_t colour = black_index;
          int at = (STEP * py + MID) * TILE_SIZE + STEP * px + MID;
          for (int k = 0; k < n; ++k)
            if (uint8_t c = tile_cache[tiles[k] * TILE_BYTES + at]) colour = c;
          picture[CELL * (row - 1) + py][CELL * (column - 2) + px] = colour;
        }
    }
  }
  const int left = cell_x(MAP_COLUMNS + 2), top = cell_y(MAP_COLUMNS + 2);
  for (int k = SPRITE_SLOTS - 1; k >= 0; --k) {
    const Sprite& s = start.sprites.sprite[k];
    if (!(s.flags & SPRITE_VISIBLE) || s.tile < 0 || s.tile >= TILE_SLOTS) continue;
    const uint8_t* tile = tile_cache + s.tile * TILE_BYTES;
    for (int ty = 0; ty < TILE_SIZE; ++ty) {
      int fy = s.y + ty - top - MID;
      if (fy < 0 || fy % STEP || fy / STEP >= H) continue;
      for (int tx = 0; tx < TILE_SIZE; ++tx) {
        int fx = s.x + tx - left - MID;
        if (fx < 0 || fx % STEP || fx / STEP >= W) continue;
        if (uint8_t c = tile[ty * TILE_SIZE + tx]) picture[fy / STEP][fx / STEP] = c;
      }
    }
  }
  for (int y = 0; y < H; ++y) {
    uint8_t* out = screen_row(y0 + y);
    if (!out) return;
    memcpy(out + x0, picture[y], W);
  }
}
