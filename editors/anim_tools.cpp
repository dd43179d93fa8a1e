// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics editor's drawing tools.
#include "editors/anim_tools.h"

#include <array>
#include <cstdlib>
#include <cstring>

// Draws on and transforms square tiles of one-byte colours stored row by row, cell (x, y) at
// TILE_SIDE * y + x. The drawing functions change the tile they are given, while undo, mirroring
// and rotation work on the tiles and custom brush kept in paint. Lines are built from brush
// stamps; rectangles and flood fills set cells directly. No drawing function saves the tile, so
// save_undo has to run before a change for swap_undo to bring the old picture back.
PaintState paint;

namespace {

// The largest shape, number 6: 3 + 5 + 7 + 7 + 7 + 5 + 3 cells.
constexpr int MAX_BRUSH_CELLS = 37;

struct BrushShape {
  int count;
  std::array<int8_t, MAX_BRUSH_CELLS> dx;
  std::array<int8_t, MAX_BRUSH_CELLS> dy;
};

// Offsets lo..hi on both axes, keeping those with |dx| + |dy| <= reach.
constexpr BrushShape make_shape(int lo, int hi, int reach) {
  BrushShape s{};
  for (int dy = lo; dy <= hi; ++dy)
    for (int dx = lo; dx <= hi; ++dx)
      if ((dx < 0 ? -dx : dx) + (dy < 0 ? -dy : dy) <= reach) {
        // count is the next free slot. The table is built at compile time, so a shape with too
        // many cells fails to compile.
        s.dx[s.count] = static_cast<int8_t>(dx);
        s.dy[s.count] = static_cast<int8_t>(dy);
        ++s.count;
      }
  return s;
}

// A reach of 99 drops nothing. In shape 5 a corner has 2 + 2 = 4 > 3, which leaves 25 - 4 = 21
// cells. Even sizes extend one cell further right and down.
constexpr std::array<BrushShape, BRUSH_COUNT + 1> BRUSH_SHAPES = {
    BrushShape{},               // 0: the custom brush has no shape here
    make_shape(0, 0, 99),       // 1: dot
    make_shape(0, 1, 99),       // 2: 2 x 2
    make_shape(-1, 1, 99),      // 3: 3 x 3
    make_shape(-1, 2, 99),      // 4: 4 x 4
    make_shape(-2, 2, 3),       // 5: 5 x 5 without corners
    make_shape(-3, 3, 4),       // 6: rows of 3, 5, 7, 7, 7, 5, 3
};
static_assert(BRUSH_SHAPES[1].count == 1 && BRUSH_SHAPES[2].count == 4 && BRUSH_SHAPES[3].count == 9);
static_assert(BRUSH_SHAPES[4].count == 16 && BRUSH_SHAPES[5].count == 21);
static_assert(BRUSH_SHAPES[6].count == MAX_BRUSH_CELLS);

inline bool on_tile(int x, int y) { return x >= 0 && x < TILE_SIDE && y >= 0 && y < TILE_SIDE; }
inline int sign(int v) { return (v > 0) - (v < 0); }

void order(int* a, int* b) {
  if (*a > *b) {
    const int t = *a;
    *a = *b;
    *b = t;
  }
}

}  // namespace

// 0 for the custom brush and for numbers out of range, so a loop up to this count never calls
// brush_offset for them.
int brush_cell_count(int n) { return n >= 1 && n <= BRUSH_COUNT ? BRUSH_SHAPES[n].count : 0; }

// Checks nothing: k must be below brush_cell_count(n).
void brush_offset(int n, int k, int* dx, int* dy) {
  *dx = BRUSH_SHAPES[n].dx[k];
  *dy = BRUSH_SHAPES[n].dy[k];
}

// The bit of value 2 wins: a mask of 3 gives the right colour.
int mask_colour(int mask) { return (mask & 2) ? paint.right_colour : paint.left_colour; }

// There is one level of undo; each call overwrites the last saved tile.
void save_undo() { std::memcpy(paint.undo_tile, paint.work_tile, TILE_CELLS); }

// A second swap redoes.
void swap_undo() {
  std::memcpy(paint.swap_tile, paint.work_tile, TILE_CELLS);
  std::memcpy(paint.work_tile, paint.undo_tile, TILE_CELLS);
  std::memcpy(paint.undo_tile, paint.swap_tile, TILE_CELLS);
}

// Any number outside 1..BRUSH_COUNT stamps the custom brush. Cells are clipped one by one, so (c,
// r) may itself lie off the tile.
void stamp_brush(uint8_t* tile, int c, int r, int mask) {
  const int n = paint.current_brush;
  if (n >= 1 && n <= BRUSH_COUNT) {
    const BrushShape& s = BRUSH_SHAPES[n];
    const uint8_t colour = static_cast<uint8_t>(mask_colour(mask));
    for (int k = 0; k < s.count; ++k) {
      const int x = c + s.dx[k], y = r + s.dy[k];
      if (on_tile(x, y)) tile[TILE_SIDE * y + x] = colour;
    }
    return;
  }
  const CustomBrush& b = paint.custom_brush;
  for (int i = 0; i < b.height; ++i)
    for (int j = 0; j < b.width; ++j) {
      const uint8_t p = b.pixels[b.width * i + j];
      if (p == b.transparent) continue;
      const int x = c + j - b.hot_x, y = r + i - b.hot_y;
      // The left button keeps the brush's own colours; the right one paints its shape in a single
      // colour.
      if (on_tile(x, y)) tile[TILE_SIDE * y + x] = (mask & 2) ? static_cast<uint8_t>(paint.right_colour) : p;
    }
}

// Bresenham; an error of exactly 0 steps the minor axis.
void draw_brush_line(uint8_t* tile, int x0, int y0, int x1, int y1, int mask) {
  const int dx = x1 - x0, dy = y1 - y0;
  const int ax = std::abs(dx), ay = std::abs(dy);
  const int sx = sign(dx), sy = sign(dy);
  int x = x0, y = y0;
  if (ax > ay) {
    // e decides when y steps. From (0, 0) to (5, 2) it starts at 4 - 5 = -1, and the cells are
    // (0,0), (1,0), (2,1), (3,1), (4,2), (5,2).
    int e = 2 * ay - ax;
    while (x != x1) {
      stamp_brush(tile, x, y, mask);
      x += sx;
      if (e < 0) {
        e += 2 * ay;
      } else {
        e += 2 * ay - 2 * ax;
        y += sy;
      }
    }
  } else if (ax < ay) {
    int e = 2 * ax - ay;
    while (y != y1) {
      stamp_brush(tile, x, y, mask);
      y += sy;
      if (e < 0) {
        e += 2 * ax;
      } else {
        e += 2 * ax - 2 * ay;
        x += sx;
      }
    }
  } else {
    // Exact diagonals, and a single point, for which the loop does not run.
    while (x != x1) {
      stamp_brush(tile, x, y, mask);
      x += sx;
      y += sy;
    }
  }
  // The loops stop short of the end point, so it is stamped here, once.
  stamp_brush(tile, x, y, mask);
}

void fill_rect(uint8_t* tile, int x0, int y0, int x1, int y1, int mask) {
  order(&x0, &x1);
  order(&y0, &y1);
  const uint8_t colour = static_cast<uint8_t>(mask_colour(mask));
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (on_tile(x, y)) tile[TILE_SIDE * y + x] = colour;
}

// Cells are coloured as they are queued, so each enters the queue at most
// once and a queue of one slot per cell can never overflow.
void flood_fill(uint8_t* tile, int c, int r, int colour) {
  if (!on_tile(c, r)) return;
  const uint8_t old = tile[TILE_SIDE * r + c];
  const uint8_t fill = static_cast<uint8_t>(colour);
  // Without this, filled cells would still match old and be queued again, past the queue's end.
  if (old == fill) return;
  std::array<int16_t, TILE_CELLS> queue;
  int head = 0, tail = 0;
  tile[TILE_SIDE * r + c] = fill;
  queue[tail++] = static_cast<int16_t>(TILE_SIDE * r + c);
  while (head < tail) {
    const int p = queue[head++];
    const int pc = p % TILE_SIDE, pr = p / TILE_SIDE;
    // -1 marks a neighbour off the tile. The column tests keep p - 1 and p + 1 from wrapping into
    // another row.
    const int next[4] = {pc > 0 ? p - 1 : -1, pr > 0 ? p - TILE_SIDE : -1,
                         pc < TILE_SIDE - 1 ? p + 1 : -1, pr < TILE_SIDE - 1 ? p + TILE_SIDE : -1};
    for (int q : next) {
      if (q < 0 || tile[q] != old) continue;
      tile[q] = fill;
      queue[tail++] = static_cast<int16_t>(q);
    }
  }
}

void grab_brush(const uint8_t* tile, int x0, int y0, int x1, int y1) {
  order(&x0, &x1);
  order(&y0, &y1);
  // Not clipped as fill_rect is: a rectangle partly off the tile leaves the previous brush as it
  // was.
  if (x0 < 0 || y0 < 0 || x1 >= TILE_SIDE || y1 >= TILE_SIDE) return;
  CustomBrush& b = paint.custom_brush;
  // Fixed at the time of the grab; choosing another right colour later does not change what is
  // transparent.
  b.transparent = static_cast<uint8_t>(paint.right_colour);
  b.width = x1 - x0 + 1;
  b.height = y1 - y0 + 1;
  // Rows are packed b.width apart, not TILE_SIDE.
  for (int i = 0; i < b.height; ++i)
    std::memcpy(b.pixels + b.width * i, tile + TILE_SIDE * (y0 + i) + x0, b.width);
  b.hot_x = b.width / 2;
  b.hot_y = b.height / 2;
}

namespace {

// With an odd width the middle column stays: for 5, columns 0 and 4 swap, then 1 and 3.
void mirror_x(uint8_t* cells, int w, int h) {
  for (int i = 0; i < h; ++i)
    for (int j = 0; j < w / 2; ++j) {
      uint8_t* row = cells + w * i;
      const uint8_t t = row[j];
      row[j] = row[w - 1 - j];
      row[w - 1 - j] = t;
    }
}

void mirror_y(uint8_t* cells, int w, int h) {
  for (int i = 0; i < h / 2; ++i)
    for (int j = 0; j < w; ++j) {
      const uint8_t t = cells[w * i + j];
      cells[w * i + j] = cells[w * (h - 1 - i) + j];
      cells[w * (h - 1 - i) + j] = t;
    }
}

// Clockwise: new cell (j, i) of an h x w result := old cell (i, h - 1 - j).
void rotate(uint8_t* cells, int w, int h) {
  // w * h must not exceed TILE_CELLS. Rows ab, cd, ef (w = 2, h = 3) become eca, fdb; the caller
  // exchanges the width and height it keeps.
  uint8_t old[TILE_CELLS];
  std::memcpy(old, cells, static_cast<size_t>(w) * h);
  for (int i = 0; i < w; ++i)
    for (int j = 0; j < h; ++j) cells[h * i + j] = old[w * (h - 1 - j) + i];
}

}  // namespace

void mirror_tile_x() { mirror_x(paint.work_tile, TILE_SIDE, TILE_SIDE); }
void mirror_tile_y() { mirror_y(paint.work_tile, TILE_SIDE, TILE_SIDE); }
void rotate_tile() { rotate(paint.work_tile, TILE_SIDE, TILE_SIDE); }

void mirror_brush_x() { mirror_x(paint.custom_brush.pixels, paint.custom_brush.width, paint.custom_brush.height); }
void mirror_brush_y() { mirror_y(paint.custom_brush.pixels, paint.custom_brush.width, paint.custom_brush.height); }

void rotate_brush() {
  CustomBrush& b = paint.custom_brush;
  rotate(b.pixels, b.width, b.height);
  const int w = b.width;
  b.width = b.height;
  b.height = w;
  // grab_brush puts the hot spot at half of each side, so exchanging the two keeps it there for
  // the turned brush.
  const int hx = b.hot_x;
  b.hot_x = b.hot_y;
  b.hot_y = hx;
}

void invert_crosshair(uint8_t* tile, int c, int r) {
  if (!on_tile(c, r)) return;
  for (int x = 0; x < TILE_SIDE; ++x) tile[TILE_SIDE * r + x] = static_cast<uint8_t>(~tile[TILE_SIDE * r + x]);
  // The row loop has done the crossing cell; a second complement would undo it.
  for (int y = 0; y < TILE_SIDE; ++y)
    if (y != r) tile[TILE_SIDE * y + c] = static_cast<uint8_t>(~tile[TILE_SIDE * y + c]);
}

// Each outline cell is complemented once, so a second call restores the tile.
void invert_rect_outline(uint8_t* tile, int x0, int y0, int x1, int y1) {
  order(&x0, &x1);
  order(&y0, &y1);
  if (x0 < 0 || y0 < 0 || x1 >= TILE_SIDE || y1 >= TILE_SIDE) return;
  auto flip = [tile](int x, int y) { tile[TILE_SIDE * y + x] = static_cast<uint8_t>(~tile[TILE_SIDE * y + x]); };
  for (int x = x0; x <= x1; ++x) flip(x, y0);
  // In a rectangle one row high this edge is the first one again, and flipping it twice would
  // erase it.
  if (y1 != y0)
    for (int x = x0; x <= x1; ++x) flip(x, y1);
  // The corners were flipped with the rows, so the sides leave them out.
  for (int y = y0 + 1; y < y1; ++y) {
    flip(x0, y);
    if (x1 != x0) flip(x1, y);
  }
}
