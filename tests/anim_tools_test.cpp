// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics editor's drawing tools on plain tiles.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "editors/anim_tools.h"

namespace {

using Cells = std::set<std::pair<int, int>>;

// Cells of the tile that differ from colour 0.
Cells painted(const uint8_t* tile) {
  // Pairs are (column, row), the reverse of the row-first tile index, so {22, 1} is tile[24 * 1 +
  // 22]. A cell painted in colour 0 would not show up here.
  Cells out;
  for (int r = 0; r < TILE_SIDE; ++r)
    for (int c = 0; c < TILE_SIDE; ++c)
      if (tile[TILE_SIDE * r + c] != 0) out.insert({c, r});
  return out;
}

// GoogleTest builds a new fixture object for each test, so tile starts at zero, but paint lives
// outside the fixture and keeps what the previous test left in it.
class AnimTools : public ::testing::Test {
 protected:
  void SetUp() override {
    // Clearing the whole struct also drops a custom brush grabbed by an earlier test, so the tests
    // do not depend on their order.
    std::memset(&paint, 0, sizeof paint);
    paint.left_colour = 1;
    paint.right_colour = 2;
    paint.current_brush = 1;
  }
  uint8_t tile[TILE_CELLS] = {};
};

TEST_F(AnimTools, LinesStampTheirBresenhamCells) {
  struct LineCase {
    int x0, y0, x1, y1;
    Cells cells;
  } cases[] = {
      {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},          // error 0 steps y
      {5, 0, 0, 3, {{5, 0}, {4, 1}, {3, 1}, {2, 2}, {1, 2}, {0, 3}}},
      {2, 0, 4, 4, {{2, 0}, {3, 1}, {3, 2}, {4, 3}, {4, 4}}},          // steep, error 0 steps x
      {4, 4, 2, 0, {{4, 4}, {3, 3}, {3, 2}, {2, 1}, {2, 0}}},          // the same, drawn back
      {3, 3, 3, 3, {{3, 3}}},                                          // zero length
      {0, 7, 3, 7, {{0, 7}, {1, 7}, {2, 7}, {3, 7}}},
      {9, 5, 9, 2, {{9, 5}, {9, 4}, {9, 3}, {9, 2}}},
      {3, 0, 0, 3, {{3, 0}, {2, 1}, {1, 2}, {0, 3}}},
      {0, 0, 23, 23, {}},                                              // filled in below
  };
  // Index 9 is the position of the full diagonal in the table above; a case inserted before it
  // must move this index too.
  for (int i = 0; i < 24; ++i) cases[9].cells.insert({i, i});
  for (const LineCase& l : cases) {
    std::memset(tile, 0, sizeof tile);
    draw_brush_line(tile, l.x0, l.y0, l.x1, l.y1, 1);
    EXPECT_EQ(painted(tile), l.cells) << l.x0 << "," << l.y0 << " to " << l.x1 << "," << l.y1;
  }
}

TEST_F(AnimTools, LineUsesBrushAndButtonColour) {
  paint.current_brush = 2;
  // The stamp at x = 23 also covers column 24. Unclipped, that would be index 24 * 0 + 24 = 24,
  // the first cell of row 1, so a missing clip would show as painted cells at the left edge.
  draw_brush_line(tile, 22, 0, 23, 0, 2);   // the right edge clips the 2 x 2 brush
  EXPECT_EQ(painted(tile), (Cells{{22, 0}, {23, 0}, {22, 1}, {23, 1}}));
  EXPECT_EQ(tile[0 * 24 + 22], 2);
  EXPECT_EQ(tile[1 * 24 + 23], 2);
}

TEST_F(AnimTools, BuiltInBrushShapes) {
  // Indexed by brush number, entry 0 being only a filler; a new built-in brush needs an entry
  // here. Brush 5 is a 5 x 5 square less four corners, 25 - 4 = 21.
  const int counts[] = {0, 1, 4, 9, 16, 21, 37};
  for (int n = 1; n <= BRUSH_COUNT; ++n) {
    std::memset(tile, 0, sizeof tile);
    paint.current_brush = n;
    stamp_brush(tile, 12, 12, 0);
    EXPECT_EQ(painted(tile).size(), static_cast<size_t>(counts[n])) << "brush " << n;
  }
  // Brush 6: rows of 3, 5, 7, 7, 7, 5, 3 centred on the pointer's cell.
  const int widths[] = {3, 5, 7, 7, 7, 5, 3};
  // Reads the tile left by the last turn of the loop above, so that loop has to end with brush 6.
  for (int dy = -3; dy <= 3; ++dy) {
    int n = 0;
    for (int c = 0; c < 24; ++c) n += tile[24 * (12 + dy) + c] != 0;
    EXPECT_EQ(n, widths[dy + 3]) << "row " << dy;
  }
  // Brush 5 has no corners; brush 4 reaches two cells right and down.
  std::memset(tile, 0, sizeof tile);
  paint.current_brush = 5;
  stamp_brush(tile, 12, 12, 0);
  EXPECT_EQ(tile[24 * 10 + 10], 0);
  EXPECT_EQ(tile[24 * 10 + 11], 1);
  std::memset(tile, 0, sizeof tile);
  paint.current_brush = 4;
  stamp_brush(tile, 12, 12, 0);
  EXPECT_EQ(painted(tile).count({14, 14}), 1u);
  EXPECT_EQ(painted(tile).count({10, 12}), 0u);
}

TEST_F(AnimTools, BrushesAreClippedAtTheTileEdges) {
  paint.current_brush = 3;
  stamp_brush(tile, 0, 0, 0);
  EXPECT_EQ(painted(tile), (Cells{{0, 0}, {1, 0}, {0, 1}, {1, 1}}));
  std::memset(tile, 0, sizeof tile);
  paint.current_brush = 2;
  stamp_brush(tile, 23, 23, 0);
  EXPECT_EQ(painted(tile), (Cells{{23, 23}}));
  std::memset(tile, 0, sizeof tile);
  paint.current_brush = 6;
  stamp_brush(tile, 23, 0, 0);
  EXPECT_EQ(painted(tile).size(), 13u);   // rows of 4, 4, 3, 2 inside
}

TEST_F(AnimTools, RectanglesAreFilledWithCornersInAnyOrder) {
  // Both corners belong to the rectangle: columns 2 to 5 and rows 3 to 4 make 4 x 2 = 8 cells.
  fill_rect(tile, 5, 4, 2, 3, 0);
  Cells want;
  for (int x = 2; x <= 5; ++x)
    for (int y = 3; y <= 4; ++y) want.insert({x, y});
  EXPECT_EQ(painted(tile), want);
  std::memset(tile, 0, sizeof tile);
  fill_rect(tile, 3, 3, 3, 3, 2);
  EXPECT_EQ(painted(tile), (Cells{{3, 3}}));
  EXPECT_EQ(tile[24 * 3 + 3], 2);
}

// Plain recursive 4-connected fill to compare with.
void reference_fill(std::vector<uint8_t>& t, int c, int r, uint8_t old, uint8_t fill) {
  // A cell already filled no longer equals old, which is what ends the recursion. So fill must
  // differ from old, or neighbouring cells would call each other without end.
  if (c < 0 || r < 0 || c > 23 || r > 23 || t[24 * r + c] != old) return;
  t[24 * r + c] = fill;
  reference_fill(t, c - 1, r, old, fill);
  reference_fill(t, c + 1, r, old, fill);
  reference_fill(t, c, r - 1, old, fill);
  reference_fill(t, c, r + 1, old, fill);
}

TEST_F(AnimTools, FloodFillEdgeCases) {
  // Whole empty tile from a corner and from the middle.
  for (int start : {0, 24 * 12 + 12, 575}) {
    std::memset(tile, 0, sizeof tile);
    flood_fill(tile, start % 24, start / 24, 5);
    EXPECT_EQ(painted(tile).size(), 576u);
  }
  // Already the fill colour: nothing changes, even elsewhere.
  std::memset(tile, 0, sizeof tile);
  tile[0] = 5;
  flood_fill(tile, 0, 0, 5);
  EXPECT_EQ(painted(tile), (Cells{{0, 0}}));
  // A diagonal gap is not passed: a closed diagonal wall of colour 1.
  std::memset(tile, 0, sizeof tile);
  // Row i has 23 - i cells to the left of the wall, and 23 + 22 + ... + 0 = 276. The wall cells
  // touch only at corners, so a fill that also moved diagonally would leak through to (23,23).
  for (int i = 0; i < 24; ++i) tile[24 * i + (23 - i)] = 1;
  flood_fill(tile, 0, 0, 3);
  int filled = 0;
  for (uint8_t v : tile) filled += v == 3;
  EXPECT_EQ(filled, 276);   // the cells above the anti-diagonal
  EXPECT_EQ(tile[24 * 23 + 23], 0);
}

TEST_F(AnimTools, FloodFillMatchesAPlainFillOnAnyTile) {
  // Random walls, a serpentine corridor and a checkerboard all need many
  // pending positions at times; none may be lost.
  std::mt19937 rng(7);
  // The seed is fixed and the generator's sequence is set by the C++ standard, so a failing tile
  // number means the same tile on the next run.
  std::vector<std::vector<uint8_t>> tiles;
  for (int density : {10, 30, 45, 60}) {
    std::vector<uint8_t> t(576);
    for (auto& v : t) v = (rng() % 100) < static_cast<unsigned>(density) ? 1 : 0;
    tiles.push_back(t);
  }
  std::vector<uint8_t> snake(576, 0);
  // Walls stand on the odd rows, each with one gap: column 23 in row 1, column 0 in row 3, and so
  // on by turns. The open cells form one long winding path.
  for (int r = 1; r < 24; r += 2)
    for (int c = 0; c < 24; ++c)
      if (c != ((r / 2) % 2 ? 0 : 23)) snake[24 * r + c] = 1;
  tiles.push_back(snake);
  std::vector<uint8_t> comb(576, 0);
  // Walls fill the odd columns down to row 22; the open row 23 joins the twelve corridors between
  // them.
  for (int r = 0; r < 23; ++r)
    for (int c = 1; c < 24; c += 2) comb[24 * r + c] = 1;
  tiles.push_back(comb);
  for (size_t k = 0; k < tiles.size(); ++k)
    for (int start : {0, 24 * 11 + 13, 575}) {
      std::vector<uint8_t> want = tiles[k];
      // The start may lie on a wall: index 24 * 11 + 13 is in a wall of both the snake and the
      // comb. Then old is 1 and the wall itself is filled. Colour 9 occurs in none of the tiles,
      // as reference_fill needs.
      const uint8_t old = want[start];
      reference_fill(want, start % 24, start / 24, old, 9);
      std::memcpy(tile, tiles[k].data(), 576);
      flood_fill(tile, start % 24, start / 24, 9);
      EXPECT_EQ(std::vector<uint8_t>(tile, tile + 576), want) << "tile " << k << " start " << start;
    }
}

TEST_F(AnimTools, GrabbedBrushPaintsItsOwnColoursAroundItsHotSpot) {
  // Source area (2,3)-(5,4): colours 4 4 2 4 / 6 6 6 2; right colour 2 is transparent.
  const uint8_t area[2][4] = {{4, 4, 2, 4}, {6, 6, 6, 2}};
  for (int i = 0; i < 2; ++i)
    for (int j = 0; j < 4; ++j) tile[24 * (3 + i) + 2 + j] = area[i][j];
  // The corners are given in reverse order on purpose. The right colour at the time of the grab
  // becomes the transparent one, and the hot spot is half the size: 4 / 2 = 2 and 2 / 2 = 1.
  grab_brush(tile, 5, 4, 2, 3);
  const CustomBrush& b = paint.custom_brush;
  EXPECT_EQ(b.width, 4);
  EXPECT_EQ(b.height, 2);
  EXPECT_EQ(b.hot_x, 2);
  EXPECT_EQ(b.hot_y, 1);
  EXPECT_EQ(b.transparent, 2);

  paint.current_brush = CUSTOM_BRUSH;
  uint8_t dest[TILE_CELLS] = {};
  // With hot spot (2,1) the brush's top-left lands on (8,9). Its cells of colour 2 would fall on
  // (10,9) and (11,10), which therefore stay empty.
  stamp_brush(dest, 10, 10, 1);
  EXPECT_EQ(painted(dest), (Cells{{8, 9}, {9, 9}, {11, 9}, {8, 10}, {9, 10}, {10, 10}}));
  EXPECT_EQ(dest[24 * 9 + 8], 4);
  EXPECT_EQ(dest[24 * 10 + 10], 6);
  // The right button paints the brush's shape in the right colour.
  paint.right_colour = 7;
  std::memset(dest, 0, sizeof dest);
  // The top-left is now at (-2,-1), so only the brush's lower row, columns 2 and 3, falls inside:
  // a 6 on (0,0) and the transparent 2 on (1,0). Transparency still follows the grabbed colour 2,
  // not the new right colour 7.
  stamp_brush(dest, 0, 0, 2);   // clipped at the top-left; the transparent cell stays out
  EXPECT_EQ(painted(dest), (Cells{{0, 0}}));
  EXPECT_EQ(dest[0], 7);
  // Nothing grabbed yet: nothing painted.
  paint.custom_brush.width = paint.custom_brush.height = 0;
  std::memset(dest, 0, sizeof dest);
  stamp_brush(dest, 5, 5, 1);
  EXPECT_TRUE(painted(dest).empty());
}

TEST_F(AnimTools, CustomBrushRotatesAndMirrors) {
  for (int i = 0; i < 8; ++i) tile[24 * (3 + i / 4) + 2 + i % 4] = static_cast<uint8_t>(10 + i);
  paint.right_colour = 0;
  grab_brush(tile, 2, 3, 5, 4);
  // A copy, to compare with later; b below is a reference and follows each change of the live
  // brush.
  const CustomBrush first = paint.custom_brush;
  rotate_brush();
  const CustomBrush& b = paint.custom_brush;
  EXPECT_EQ(b.width, 2);
  EXPECT_EQ(b.height, 4);
  EXPECT_EQ(b.hot_x, 1);
  EXPECT_EQ(b.hot_y, 2);
  // Clockwise: the bottom-left of the old brush (14) is the new top-left.
  EXPECT_EQ(b.pixels[0], 14);
  // The rows 10 11 12 13 and 14 15 16 17 become 14 10, 15 11, 16 12, 17 13. Pixels are packed by
  // the current width, so row 3, column 1 is index 2 * 3 + 1.
  EXPECT_EQ(b.pixels[1], 10);
  EXPECT_EQ(b.pixels[2 * 3 + 1], 13);
  for (int k = 0; k < 3; ++k) rotate_brush();
  // The comparison covers the whole struct, so size, hot spot and bytes beyond the cells in use
  // must come back as well.
  EXPECT_EQ(std::memcmp(&paint.custom_brush, &first, sizeof first), 0);
  mirror_brush_x();
  EXPECT_EQ(b.pixels[0], 13);
  EXPECT_EQ(b.pixels[4], 17);
  mirror_brush_y();
  EXPECT_EQ(b.pixels[0], 17);
  mirror_brush_y();
  mirror_brush_x();
  EXPECT_EQ(std::memcmp(&paint.custom_brush, &first, sizeof first), 0);
}

TEST_F(AnimTools, TileMirrorRotateAndUndo) {
  // The values wrap at 256 but leave the four corners different (0, 161, 47 and 208), so a wrong
  // turn or mirror cannot pass by symmetry.
  for (int i = 0; i < TILE_CELLS; ++i) paint.work_tile[i] = static_cast<uint8_t>(i * 7 + i / 24);
  uint8_t before[TILE_CELLS];
  std::memcpy(before, paint.work_tile, sizeof before);
  rotate_tile();
  EXPECT_EQ(paint.work_tile[23], before[0]);             // top-left goes top-right
  EXPECT_EQ(paint.work_tile[24 * 23 + 23], before[23]);  // top-right goes bottom-right
  for (int k = 0; k < 3; ++k) rotate_tile();
  EXPECT_EQ(std::memcmp(paint.work_tile, before, sizeof before), 0);
  mirror_tile_x();
  EXPECT_EQ(paint.work_tile[0], before[23]);
  mirror_tile_x();
  mirror_tile_y();
  EXPECT_EQ(paint.work_tile[0], before[24 * 23]);
  mirror_tile_y();
  EXPECT_EQ(std::memcmp(paint.work_tile, before, sizeof before), 0);

  save_undo();
  paint.work_tile[5] ^= 0xFF;
  // The swap exchanges the work tile with the saved one: cell 5 goes from 220 back to 35, and the
  // 220 is kept for the next swap.
  swap_undo();
  EXPECT_EQ(std::memcmp(paint.work_tile, before, sizeof before), 0);
  swap_undo();   // a second undo redoes
  EXPECT_EQ(paint.work_tile[5], static_cast<uint8_t>(before[5] ^ 0xFF));
}

TEST_F(AnimTools, OutlinesAndCrosshairsComplementEachCellOnce) {
  struct OutlineCase {
    int x0, y0, x1, y1;
    size_t cells;
  } cases[] = {
      {3, 3, 3, 3, 1}, {2, 5, 9, 5, 8}, {4, 1, 4, 6, 6}, {9, 9, 2, 5, 22}, {0, 0, 23, 23, 92}, {5, 5, 6, 6, 4},
  };
  for (const OutlineCase& o : cases) {
    std::memset(tile, 0, sizeof tile);
    invert_rect_outline(tile, o.x0, o.y0, o.x1, o.y1);
    Cells cells = painted(tile);
    // A cell complemented twice would be 0 again and missing from the count, so corners must be
    // visited once: 8 x 5 cells give 2 * (8 + 5) - 4 = 22. A rectangle one cell thick is simply
    // its length.
    EXPECT_EQ(cells.size(), o.cells) << o.x0 << "," << o.y0 << " " << o.x1 << "," << o.y1;
    for (const auto& p : cells) EXPECT_EQ(tile[24 * p.second + p.first], 255);
    invert_rect_outline(tile, o.x0, o.y0, o.x1, o.y1);
    EXPECT_TRUE(painted(tile).empty());
  }
  std::memset(tile, 0, sizeof tile);
  invert_crosshair(tile, 4, 7);
  // A row and a column of 24 share one cell, 24 + 24 - 1 = 47; complementing the crossing twice
  // would leave 46.
  EXPECT_EQ(painted(tile).size(), 47u);
  EXPECT_EQ(tile[24 * 7 + 4], 255);
  invert_crosshair(tile, 4, 7);
  EXPECT_TRUE(painted(tile).empty());
}

}  // namespace
