// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics editor's drawing tools: brushes, lines, rectangles, flood fill,
// the custom brush, mirroring, rotating and undo on 24 x 24 tiles.
#pragma once
#include <cstdint>

constexpr int TILE_SIDE = 24;
constexpr int TILE_CELLS = TILE_SIDE * TILE_SIDE;   // 576; cell (c, r) is byte 24r + c

using TileBuffer = uint8_t[TILE_CELLS];

constexpr int BRUSH_COUNT = 6;   // built-in brushes 1..6; 0 is the custom brush
constexpr int CUSTOM_BRUSH = 0;

struct CustomBrush {
  uint8_t pixels[TILE_CELLS];   // rows of width bytes
  int width;                    // 0 until the first grab
  int height;
  int hot_x;                    // width / 2
  int hot_y;                    // height / 2
  uint8_t transparent;          // right_colour at the grab
};

// The tiles and painting state the tools share with the animator.
struct PaintState {
  TileBuffer work_tile;
  TileBuffer undo_tile;
  TileBuffer scratch_tile;
  TileBuffer grid_shadow;    // what the magnified grid shows
  TileBuffer swap_tile;
  CustomBrush custom_brush;
  int left_colour;
  int right_colour;
  int current_brush;
};
extern PaintState paint;

// Colour of a button mask: right_colour when the right button (bit 1) is in it.
int mask_colour(int mask);

void save_undo();
void swap_undo();

void stamp_brush(uint8_t* tile, int c, int r, int mask);
void draw_brush_line(uint8_t* tile, int x0, int y0, int x1, int y1, int mask);
void fill_rect(uint8_t* tile, int x0, int y0, int x1, int y1, int mask);
void flood_fill(uint8_t* tile, int c, int r, int colour);
void grab_brush(const uint8_t* tile, int x0, int y0, int x1, int y1);

void mirror_tile_x();
void mirror_tile_y();
void rotate_tile();
void mirror_brush_x();
void mirror_brush_y();
void rotate_brush();

void invert_crosshair(uint8_t* tile, int c, int r);
void invert_rect_outline(uint8_t* tile, int x0, int y0, int x1, int y1);

// Number of cells of built-in brush n (1..6) and its offsets.
int brush_cell_count(int n);
void brush_offset(int n, int k, int* dx, int* dy);
