// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics editor driven by real SDL mouse and key events through the
// frame loop on the dummy display, with four small made-up graphics sets in
// a temporary user directory: the screen, the sets in memory and the saved
// pictures are read back.
#include <gtest/gtest.h>

#include "shell/notice.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "editors/anim_tools.h"
#include "base/log.h"
#include "editors/animator.h"
#include "media/display.h"
#include "media/gfx_sets.h"
#include "media/ilbm_read.h"
#include "media/ilbm_write.h"
#include "media/input.h"
#include "view/draw.h"
#include "play/field.h"
#include "shell/modes.h"
#include "shell/startup.h"
#include "shell/user_files.h"
#include "tests/editor_input.h"
#include "tests/screen_text.h"
#include "tests/support/support.h"

namespace {

using screen_test::pixel;

// --- Made-up sets ---------------------------------------------------------

// Set k: colour 0 black, 255 white, the others distinct per set.
void make_cmap(int k, uint8_t* cmap) {
  for (int i = 0; i < 256; ++i) {
    cmap[3 * i] = uint8_t(i);
    cmap[3 * i + 1] = uint8_t((i * 7 + k * 50) % 256);
    cmap[3 * i + 2] = uint8_t((i * 13 + k * 30) % 256);
  }
  std::memset(cmap, 0, 3);
  std::memset(cmap + 765, 255, 3);
}

// Tile n of set k: quarters of four colours; tiles 84 to 87 of set 0 are
// the tool icons, black and white stripes.
uint8_t set_pixel(int k, int x, int y) {
  const int n = x / 24 + 12 * (y / 24);
  if (x >= 288 || y >= 192) return 0;
  if (k == 0 && n >= 84 && n <= 87) return (y % 2) ? 255 : 0;
  return uint8_t(20 + (n * 3 + k * 5 + (x % 24) / 12 + 2 * ((y % 24) / 12)) % 200);
}

int source_set;
void made_up_rows(int y, uint8_t* out) {
  for (int x = 0; x < SET_WIDTH; ++x) out[x] = set_pixel(source_set, x, y);
}

// --- Events ----------------------------------------------------------------

using namespace editor_input;

void chord(Game& game, int modifier, int key) {
  screen_test::push_key(modifier, true);
  screen_test::tap_key(key);
  frame(game);
  screen_test::push_key(modifier, false);
}

// A press, a drag through the points (one frame each), a release.
void stroke(Game& game, int button, const std::vector<std::pair<int, int>>& points) {
  mouse_button(button, true, points[0].first, points[0].second);
  frame(game);
  for (size_t i = 1; i < points.size(); ++i) {
    mouse_move(points[i].first, points[i].second);
    frame(game);
  }
  mouse_button(button, false, points.back().first, points.back().second);
  frame(game);
}

void click(Game& game, int button, int x, int y) { stroke(game, button, {{x, y}}); }

// Screen places.
int gx(int c) { return 381 + 8 * c + 4; }
int gy(int r) { return 33 + 8 * r + 4; }
std::pair<int, int> grid(int c, int r) { return {gx(c), gy(r)}; }
int sheet_px(int n, int x) { return 65 + 25 * (n % 12) + x; }
int sheet_py(int n, int y) { return 33 + 25 * (n / 12) + y; }
int swatch_x(int c) { return 397 + 12 * (c % 16) + 5; }
int swatch_y(int c) { return 257 + 12 * (c / 16) + 5; }
int button_x(int b) { return 592 + 12 * (b % 2) + 5; }
int button_y(int b) { return 32 + 12 * (b / 2) + 5; }

uint8_t work(int c, int r) { return paint.work_tile[24 * r + c]; }
uint8_t picture(int k, int n, int c, int r) {
  return gfx_sets[k].picture[24 * (n % 12) + c + SET_WIDTH * (24 * (n / 12) + r)];
}

class Animator : public ::testing::Test {
 protected:
  Game game{};
 protected:
  void SetUp() override {
    dir = burk_test::enter_temp_dir("anim");
    ASSERT_FALSE(dir.empty());
    ASSERT_EQ(mkdir("burk", 0700), 0);
    name_store(game.store, (dir + "/burk/levels.bkl").c_str());
    screen_test::open_test_display();
    for (int k = 0; k < GFX_SET_COUNT; ++k) {
      snprintf(set_file_names[k], sizeof set_file_names[k], "set%d.lbm", k);
      uint8_t cmap[768];
      make_cmap(k, cmap);
      source_set = k;
      ASSERT_EQ(write_ilbm((std::string("burk/") + set_file_names[k]).c_str(), SET_WIDTH, SET_HEIGHT, made_up_rows,
                           cmap),
                IlbmWrite::OK);
      ASSERT_EQ(load_gfx_set(k), SetLoad::OK) << set_load_message();
    }
    reset_input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    frame_wait_ms = 0;
    pending_ticks = 0;
    paused = false;
    game.run.active = false;
    animator_init(game);
    change_mode(game, Mode::ANIMATOR);
    frame(game);
  }
  void TearDown() override {
    reset_input();
    take_mode(game, Mode::NONE);
    burk_test::leave_temp_dir();
    std::filesystem::remove_all(dir);
  }
  std::string dir;
};

TEST_F(Animator, ScreenLayout) {
  EXPECT_EQ(std::memcmp(current_palette, gfx_sets[0].cmap, 768), 0);
  EXPECT_EQ(white_index, 255);
  EXPECT_EQ(black_index, 0);
  for (int c : {0, 1, 17, 200, 255}) EXPECT_EQ(pixel(swatch_x(c), swatch_y(c)), c) << c;
  for (int n : {0, 13, 95}) EXPECT_EQ(pixel(sheet_px(n, 20), sheet_py(n, 20)), picture(0, n, 20, 20)) << n;
  for (int c = 0; c < 24; c += 5) EXPECT_EQ(pixel(gx(c), gy(c)), picture(0, 0, c, c));
  // Frames: white around the tiles, black around the current one; the
  // palette frame around colour 1; the grid frame.
  EXPECT_EQ(pixel(64 + 25 * 1 + 10, 32), white_index);
  EXPECT_EQ(pixel(64 + 25, 32 + 10), black_index);   // shared edge, drawn black last
  EXPECT_EQ(pixel(64, 32 + 10), black_index);
  EXPECT_EQ(pixel(396 + 12, 256 + 5), white_index);
  EXPECT_EQ(pixel(380, 32 + 100), white_index);
  EXPECT_EQ(pixel(380 + 193, 32 + 193), white_index);
  // Colour box: ring in the right colour, middle in the left.
  EXPECT_EQ(pixel(593 + 2, 185 + 2), paint.right_colour);
  EXPECT_EQ(pixel(593 + 20, 185 + 20), paint.left_colour);
  // Slider frames and the red marker for colour 1 (red 1 sits at the bottom).
  EXPECT_EQ(pixel(300, 298), white_index);
  EXPECT_EQ(pixel(348, 428), white_index);
  EXPECT_EQ(pixel(304, 426), white_index);
  EXPECT_EQ(screen_test::read_text(60, 250, 22), "ESCAPE   EXIT ANIMATOR");
  EXPECT_EQ(screen_test::read_text(60, 250 + 16 * 12, 27), ", . L    GET COLOR,DOT,LINE");
  EXPECT_EQ(screen_test::read_text(305, 282, 5), "R G B");
  // Icons come raw from the fixture set; the draw tool (6) and brush 1
  // (button 8) are highlighted, so their stripes are inverted.
  EXPECT_EQ(pixel(button_x(2), 32 + 12 + 1), 255);
  EXPECT_EQ(pixel(button_x(6), 32 + 36 + 1), 0);
  EXPECT_EQ(pixel(button_x(8), 32 + 48 + 1), 0);
}

TEST_F(Animator, DrawingChangesTheTileSheetAndSet) {
  click(game, 1, gx(3), gy(4));
  EXPECT_EQ(work(3, 4), 1);
  EXPECT_EQ(picture(0, 0, 3, 4), 1);
  EXPECT_EQ(pixel(gx(3), gy(4)), 1);
  EXPECT_EQ(pixel(sheet_px(0, 3), sheet_py(0, 4)), 1);
  // A right-button drag paints the right colour, one stamp per frame.
  paint.right_colour = 9;
  stroke(game, 3, {grid(0, 0), grid(5, 0)});
  EXPECT_EQ(work(0, 0), 9);
  EXPECT_EQ(work(5, 0), 9);
  EXPECT_NE(work(2, 0), 9);
  EXPECT_EQ(picture(0, 0, 5, 0), 9);
  // Other sets are untouched.
  EXPECT_EQ(picture(1, 0, 3, 4), set_pixel(1, 3, 4));
}

TEST_F(Animator, ReadoutShowsCellOrDragSize) {
  mouse_move(gx(5), gy(12));
  frame(game);
  EXPECT_EQ(screen_test::read_text(460, 16, 2), "05");
  EXPECT_EQ(screen_test::read_text(484, 16, 2), "12");
  tap(game, SDLK_r);   // rectangles do not stamp a cursor over the readout's cells
  mouse_button(1, true, gx(2), gy(2));
  frame(game);
  mouse_move(gx(5), gy(3));
  frame(game);
  EXPECT_EQ(screen_test::read_text(460, 16, 2), "04");
  EXPECT_EQ(screen_test::read_text(484, 16, 2), "02");
  mouse_button(1, false, gx(5), gy(3));
  frame(game);
  mouse_move(20, 20);
  frame(game);
  EXPECT_EQ(screen_test::read_text(460, 16, 4), "    ");
}

TEST_F(Animator, PaletteClicksAndColourKeys) {
  // Right click: only the right colour, shown in the ring.
  click(game, 3, swatch_x(40), swatch_y(40));
  EXPECT_EQ(paint.right_colour, 40);
  EXPECT_EQ(paint.left_colour, 1);
  EXPECT_EQ(pixel(593 + 2, 185 + 2), 40);
  EXPECT_NE(pixel(396 + 12 * 8, 256 + 12 * 2 + 5), white_index);   // no frame moved to 40
  EXPECT_EQ(pixel(396 + 12 * 1, 256 + 5), white_index);
  // Left click: the frame and the slider markers follow.
  const uint8_t* rgb = gfx_sets[0].cmap + 3 * 77;
  click(game, 1, swatch_x(77), swatch_y(77));
  EXPECT_EQ(paint.left_colour, 77);
  EXPECT_EQ(pixel(396 + 12 * (77 % 16), 256 + 12 * (77 / 16) + 5), white_index);
  EXPECT_EQ(pixel(396 + 12 * 1, 256 + 5), black_index);   // removed from colour 1
  EXPECT_EQ(pixel(304, 426 - rgb[0] / 2), white_index);
  EXPECT_EQ(pixel(320, 426 - rgb[1] / 2), white_index);
  EXPECT_EQ(pixel(593 + 20, 185 + 20), 77);
  // Dragging across the palette keeps choosing.
  stroke(game, 1, {{swatch_x(3), swatch_y(3)}, {swatch_x(4), swatch_y(4)}});
  EXPECT_EQ(paint.left_colour, 4);
  // Brackets step the left colour around the ring of 256.
  click(game, 1, swatch_x(0), swatch_y(0));
  tap(game, SDLK_LEFTBRACKET);
  EXPECT_EQ(paint.left_colour, 255);
  tap(game, SDLK_RIGHTBRACKET);
  EXPECT_EQ(paint.left_colour, 0);
}

TEST_F(Animator, ColourPicks) {
  const uint8_t under = work(6, 18);
  // Comma, then a click outside the grid: no colour changes, nothing is drawn.
  tap(game, SDLK_COMMA);
  click(game, 1, 20, 300);
  EXPECT_EQ(paint.left_colour, 1);
  EXPECT_EQ(paint.right_colour, 0);
  click(game, 1, gx(6), gy(18));   // an ordinary click again: draws
  EXPECT_EQ(work(6, 18), 1);
  tap(game, SDLK_u);
  EXPECT_EQ(work(6, 18), under);
  // Comma, then a grid click: the left colour is the cell's, nothing drawn.
  tap(game, SDLK_COMMA);
  click(game, 1, gx(6), gy(18));
  EXPECT_EQ(paint.left_colour, under);
  EXPECT_EQ(work(6, 18), under);
  // Right click on the colour box, then a grid cell: the right colour.
  click(game, 3, 610, 200);
  click(game, 1, gx(0), gy(23));
  EXPECT_EQ(paint.right_colour, work(0, 23));
  EXPECT_EQ(pixel(593 + 2, 185 + 2), work(0, 23));
}

TEST_F(Animator, SlidersSetTheLeftColour) {
  uint8_t* red = &gfx_sets[0].cmap[3 * 1];
  mouse_button(1, true, 305, 300);
  frame(game);
  EXPECT_EQ(*red, 254);
  EXPECT_EQ(current_palette[3], 254);   // the screen shows it at once
  mouse_move(305, 250);
  frame(game);
  EXPECT_EQ(*red, 255);
  mouse_move(100, 420);   // sideways out of the slider still adjusts red
  frame(game);
  EXPECT_EQ(*red, 14);
  mouse_move(305, 460);
  frame(game);
  EXPECT_EQ(*red, 0);
  mouse_button(1, false, 305, 460);
  frame(game);
  // The blue slider.
  click(game, 1, 340, 400);
  EXPECT_EQ(gfx_sets[0].cmap[3 * 1 + 2], 54);
  EXPECT_EQ(screen_test::read_text(60, 250, 22), "ESCAPE   EXIT ANIMATOR");   // help redrawn
}

TEST_F(Animator, TileChoiceAndCopy) {
  click(game, 1, sheet_px(5, 3), sheet_py(5, 3));
  EXPECT_EQ(animator.current_tile, 5);
  EXPECT_EQ(screen_test::read_text(60, 460, 39), "TILE 05 FALSE BRICK, VARIANT 1 OF 4    ");
  click(game, 1, sheet_px(25, 3), sheet_py(25, 3));
  EXPECT_EQ(screen_test::read_text(60, 460, 39), "TILE 25 BRICK, VARIANT 3 OF 4          ");
  click(game, 1, sheet_px(60, 3), sheet_py(60, 3));
  EXPECT_EQ(screen_test::read_text(60, 460, 39), "TILE 60                                ");
  click(game, 1, sheet_px(5, 3), sheet_py(5, 3));
  EXPECT_EQ(work(0, 0), picture(0, 5, 0, 0));
  EXPECT_EQ(pixel(gx(0), gy(0)), picture(0, 5, 0, 0));
  EXPECT_EQ(pixel(64 + 25 * 5, 32 + 10), black_index);
  EXPECT_EQ(pixel(64, 32 + 10 + 25), white_index);
  // A right-button drag from tile 3 to tile 17 copies 3 onto 17.
  std::vector<uint8_t> three(576), seventeen(576);
  for (int i = 0; i < 576; ++i) {
    three[i] = picture(0, 3, i % 24, i / 24);
    seventeen[i] = picture(0, 17, i % 24, i / 24);
  }
  stroke(game, 3, {{sheet_px(3, 5), sheet_py(3, 5)}, {sheet_px(17, 5), sheet_py(17, 5)}});
  EXPECT_EQ(animator.current_tile, 17);
  for (int i = 0; i < 576; ++i) ASSERT_EQ(picture(0, 17, i % 24, i / 24), three[i]) << i;
  EXPECT_EQ(pixel(sheet_px(17, 1), sheet_py(17, 1)), three[24 + 1]);
  // U brings tile 17's old pixels back.
  tap(game, SDLK_u);
  for (int i = 0; i < 576; ++i) ASSERT_EQ(picture(0, 17, i % 24, i / 24), seventeen[i]) << i;
  EXPECT_EQ(picture(0, 3, 0, 0), three[0]);
}

TEST_F(Animator, ButtonsSelectToolsBrushesUndoAndClear) {
  click(game, 1, button_x(3), button_y(3));
  EXPECT_EQ(animator.current_tool, TOOL_RECT);
  EXPECT_EQ(pixel(button_x(6), 32 + 36 + 1), 255);   // the old highlight is gone
  EXPECT_EQ(pixel(button_x(3), 32 + 12 + 1), 0);
  // A brush button goes back to drawing unless a line is being drawn.
  click(game, 1, button_x(11), button_y(11));
  EXPECT_EQ(paint.current_brush, 4);
  EXPECT_EQ(animator.current_tool, TOOL_DRAW);
  click(game, 1, button_x(1), button_y(1));
  click(game, 1, button_x(13), button_y(13));
  EXPECT_EQ(paint.current_brush, 6);
  EXPECT_EQ(animator.current_tool, TOOL_LINE);
  // Buttons 14 and 15 are drawn but do nothing.
  click(game, 1, 595, 120);
  click(game, 1, 610, 125);
  EXPECT_EQ(paint.current_brush, 6);
  EXPECT_EQ(animator.current_tool, TOOL_LINE);
  // Clear fills with the right colour; undo swaps back, twice redoes.
  std::vector<uint8_t> before(paint.work_tile, paint.work_tile + 576);
  paint.right_colour = 33;
  click(game, 1, button_x(7), button_y(7));
  for (int i = 0; i < 576; ++i) ASSERT_EQ(paint.work_tile[i], 33);
  EXPECT_EQ(picture(0, 0, 23, 23), 33);
  click(game, 1, button_x(0), button_y(0));
  EXPECT_EQ(std::vector<uint8_t>(paint.work_tile, paint.work_tile + 576), before);
  tap(game, SDLK_u);
  EXPECT_EQ(work(0, 0), 33);
  // Brush keys: plus and minus stop at 1 and 6; the period picks the dot.
  tap(game, SDLK_KP_PLUS);
  EXPECT_EQ(paint.current_brush, 6);
  tap(game, SDLK_MINUS);
  EXPECT_EQ(paint.current_brush, 5);
  tap(game, SDLK_PERIOD);
  EXPECT_EQ(paint.current_brush, 1);
  tap(game, SDLK_KP_MINUS);
  EXPECT_EQ(paint.current_brush, 1);
  tap(game, SDLK_f);
  tap(game, SDLK_PERIOD);
  EXPECT_EQ(animator.current_tool, TOOL_DRAW);
}

TEST_F(Animator, LineRectAndFillThroughTheGrid) {
  click(game, 1, button_x(7), button_y(7));   // a clean tile of colour 0
  paint.left_colour = 5;
  // A line follows the pointer like a rubber band.
  tap(game, SDLK_l);
  stroke(game, 1, {grid(0, 0), grid(10, 10), grid(5, 2)});
  EXPECT_EQ(work(10, 10), 0);
  EXPECT_EQ(work(3, 1), 5);
  EXPECT_EQ(work(5, 2), 5);
  EXPECT_EQ(pixel(gx(3), gy(1)), 5);
  // A rectangle dragged back and forth leaves only the last one.
  tap(game, SDLK_r);
  stroke(game, 1, {grid(12, 12), grid(20, 20), grid(13, 14)});
  int count = 0;
  for (int i = 0; i < 576; ++i) count += paint.work_tile[i] == 5;
  EXPECT_EQ(count, 6 + 6);   // the line and a 2 x 3 rectangle
  stroke(game, 1, {grid(3, 20)});
  EXPECT_EQ(work(3, 20), 5);
  // Fill from the press with the button's colour.
  tap(game, SDLK_f);
  paint.right_colour = 7;
  click(game, 3, gx(23), gy(0));
  count = 0;
  for (int i = 0; i < 576; ++i) count += paint.work_tile[i] == 7;
  EXPECT_EQ(count, 576 - 13);
  EXPECT_EQ(picture(0, 0, 23, 23), 7);
}

TEST_F(Animator, BoxGrabsACustomBrush) {
  for (int i = 0; i < 576; ++i) paint.work_tile[i] = uint8_t(i % 24 + 30);
  paint.work_tile[24 * 3 + 3] = 0;   // the right colour: transparent in the brush
  tap(game, SDLK_u);                       // commit the pattern (undo of nothing)
  tap(game, SDLK_u);
  tap(game, SDLK_b);
  EXPECT_EQ(animator.current_tool, TOOL_BOX);
  stroke(game, 1, {grid(2, 3), grid(5, 4)});
  EXPECT_EQ(paint.current_brush, CUSTOM_BRUSH);
  EXPECT_EQ(paint.custom_brush.width, 4);
  EXPECT_EQ(paint.custom_brush.height, 2);
  EXPECT_EQ(paint.custom_brush.hot_x, 2);
  EXPECT_EQ(paint.custom_brush.hot_y, 1);
  EXPECT_EQ(animator.current_tool, TOOL_DRAW);   // back from the box
  EXPECT_EQ(work(2, 3), 32);                     // a left box only copies
  // No brush button stays highlighted.
  EXPECT_EQ(pixel(button_x(8), 32 + 48 + 1), 255);
  // Stamping at (10, 10) paints columns 8 to 11 of rows 9 and 10.
  click(game, 1, gx(10), gy(10));
  EXPECT_EQ(work(8, 9), 32);
  EXPECT_EQ(work(11, 10), 35);
  EXPECT_EQ(work(9, 9), 9 + 30);   // cell (3, 3) of the grab was transparent
  // Mirror keys now turn the brush, not the tile.
  const uint8_t corner = work(0, 0);
  tap(game, SDLK_x);
  EXPECT_EQ(work(0, 0), corner);
  EXPECT_EQ(paint.custom_brush.pixels[0], 35);
  tap(game, SDLK_z);
  EXPECT_EQ(paint.custom_brush.width, 2);
  // A right-button box cuts the area out with the right colour.
  paint.right_colour = 3;
  tap(game, SDLK_b);
  stroke(game, 3, {grid(20, 20), grid(22, 21)});
  EXPECT_EQ(paint.custom_brush.width, 3);
  EXPECT_EQ(paint.custom_brush.transparent, 3);
  EXPECT_EQ(work(21, 21), 3);
  EXPECT_EQ(picture(0, 0, 22, 20), 3);
  // A box let go outside the grid grabs nothing and stays a box.
  tap(game, SDLK_b);
  stroke(game, 1, {grid(1, 1), {20, 300}});
  EXPECT_EQ(animator.current_tool, TOOL_BOX);
  EXPECT_EQ(paint.custom_brush.width, 3);
  // Shift+B picks the custom brush; with a built-in brush mirror keys act on the tile.
  tap(game, SDLK_PERIOD);
  tap(game, SDLK_x);
  EXPECT_EQ(work(0, 0), 53);
  chord(game, SDLK_LSHIFT, SDLK_b);
  EXPECT_EQ(paint.current_brush, CUSTOM_BRUSH);
}

TEST_F(Animator, CursorPreviewReachesOnlyTheScreen) {
  paint.current_brush = 3;
  paint.left_colour = 200;
  mouse_move(gx(10), gy(10));
  frame(game);
  EXPECT_EQ(pixel(gx(11), gy(11)), 200);
  EXPECT_EQ(pixel(sheet_px(0, 11), sheet_py(0, 11)), 200);   // the sheet shows it too
  EXPECT_NE(work(11, 11), 200);
  EXPECT_NE(picture(0, 0, 11, 11), 200);
  // Leaving the grid takes the cursor away.
  mouse_move(20, 300);
  frame(game);
  EXPECT_EQ(pixel(gx(11), gy(11)), work(11, 11));
  EXPECT_EQ(pixel(sheet_px(0, 11), sheet_py(0, 11)), work(11, 11));
  // The box cursor is a crosshair of complemented cells.
  tap(game, SDLK_b);
  mouse_move(gx(4), gy(7));
  frame(game);
  EXPECT_EQ(pixel(gx(20), gy(7)), uint8_t(~work(20, 7)));
  EXPECT_EQ(pixel(gx(4), gy(0)), uint8_t(~work(4, 0)));
  EXPECT_EQ(pixel(gx(5), gy(8)), work(5, 8));
  // Only cells that differ from what the grid shows are drawn again.
  fill_square8(381 + 8 * 15, 33 + 8 * 15, 99);
  EXPECT_FALSE(draw_magnified(paint.grid_shadow));
  EXPECT_EQ(pixel(gx(15), gy(15)), 99);
}

TEST_F(Animator, TileMirrorAndRotateKeys) {
  std::vector<uint8_t> before(paint.work_tile, paint.work_tile + 576);
  tap(game, SDLK_z);
  EXPECT_EQ(work(23, 0), before[0]);
  EXPECT_EQ(picture(0, 0, 23, 0), before[0]);
  tap(game, SDLK_z);
  tap(game, SDLK_z);
  tap(game, SDLK_z);
  EXPECT_EQ(std::vector<uint8_t>(paint.work_tile, paint.work_tile + 576), before);
  tap(game, SDLK_y);
  EXPECT_EQ(work(0, 0), before[24 * 23]);
  tap(game, SDLK_y);
  EXPECT_EQ(std::vector<uint8_t>(paint.work_tile, paint.work_tile + 576), before);
}

TEST_F(Animator, SetChangesKeepToolsAndShowTheSetsColours) {
  tap(game, SDLK_r);
  chord(game, SDLK_LALT, SDLK_2);
  EXPECT_EQ(current_set, 1);
  EXPECT_EQ(std::memcmp(current_palette, gfx_sets[1].cmap, 768), 0);
  EXPECT_EQ(pixel(sheet_px(7, 2), sheet_py(7, 2)), picture(1, 7, 2, 2));
  EXPECT_EQ(work(0, 0), picture(1, 0, 0, 0));
  EXPECT_EQ(animator.current_tool, TOOL_RECT);
  EXPECT_EQ(pixel(button_x(2), 32 + 12 + 1), 255);   // icons still from the fixtures
  // An undo right after a set change brings the old set's tile in.
  tap(game, SDLK_u);
  EXPECT_EQ(picture(1, 0, 0, 0), set_pixel(0, 0, 0));
  chord(game, SDLK_RALT, SDLK_4);
  EXPECT_EQ(current_set, 3);
  EXPECT_EQ(std::memcmp(current_palette, gfx_sets[3].cmap, 768), 0);
  tap(game, SDLK_4);   // without Alt nothing happens
  EXPECT_EQ(current_set, 3);
}

// Reads a binary PPM (as ilbmtoppm writes it).
bool read_ppm(const std::string& path, int* w, int* h, std::vector<uint8_t>* rgb) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  int maxval = 0;
  const bool ok = std::fscanf(f, "P6 %d %d %d", w, h, &maxval) == 3 && maxval == 255 && std::fgetc(f) != EOF;
  if (ok) {
    rgb->resize(size_t(*w) * *h * 3);
    if (std::fread(rgb->data(), 1, rgb->size(), f) != rgb->size()) rgb->clear();
  }
  std::fclose(f);
  return ok && !rgb->empty();
}

TEST_F(Animator, SaveAndReloadTheEditedSet) {
  chord(game, SDLK_LALT, SDLK_3);
  click(game, 1, sheet_px(14, 1), sheet_py(14, 1));
  click(game, 1, swatch_x(250), swatch_y(250));
  click(game, 1, gx(7), gy(9));
  mouse_button(1, true, 333, 300);   // the blue of colour 250 to 254
  frame(game);
  mouse_button(1, false, 333, 300);
  frame(game);
  const uint8_t want[3] = {gfx_sets[2].cmap[750], gfx_sets[2].cmap[751], 254};
  EXPECT_EQ(gfx_sets[2].cmap[752], 254);
  chord(game, SDLK_RSHIFT, SDLK_s);
  const std::string path = "burk/set2.lbm";

  // Read back by the game's reader...
  ASSERT_EQ(read_ilbm_path(path.c_str()), IlbmRead::OK) << ilbm_read_message();
  EXPECT_EQ(std::memcmp(picture_buffer, gfx_sets[2].picture, PICTURE_BYTES), 0);
  EXPECT_EQ(std::memcmp(picture_cmap, gfx_sets[2].cmap, 768), 0);
  // ...and by netpbm.
  const std::string ppm = dir + "/set2.ppm";
  ASSERT_EQ(std::system(("ilbmtoppm " + path + " > " + ppm + " 2>/dev/null").c_str()), 0);
  int w = 0, h = 0;
  std::vector<uint8_t> rgb;
  ASSERT_TRUE(read_ppm(ppm, &w, &h, &rgb));
  ASSERT_EQ(w, 320);
  ASSERT_EQ(h, 200);
  const int x = 24 * (14 % 12) + 7, y = 24 * (14 / 12) + 9;
  EXPECT_EQ(std::memcmp(&rgb[3 * (320 * y + x)], want, 3), 0);
  const uint8_t other = set_pixel(2, 0, 0);
  EXPECT_EQ(std::memcmp(&rgb[0], &gfx_sets[2].cmap[3 * other], 3), 0);

  // Edit more, then Shift+L brings the saved state back; undo still holds
  // the tile from before the last edit.
  click(game, 1, gx(0), gy(0));
  EXPECT_EQ(picture(2, 14, 0, 0), 250);
  chord(game, SDLK_LSHIFT, SDLK_l);
  EXPECT_EQ(picture(2, 14, 0, 0), set_pixel(2, 48, 24));
  EXPECT_EQ(picture(2, 14, 7, 9), 250);
  EXPECT_EQ(work(7, 9), 250);
  EXPECT_EQ(animator.current_tool, TOOL_DRAW);   // Shift+L is not the line key
  // A reload that fails leaves the set as it was.
  ASSERT_EQ(std::remove(path.c_str()), 0);
  click(game, 1, gx(1), gy(1));
  chord(game, SDLK_LSHIFT, SDLK_l);
  EXPECT_EQ(picture(2, 14, 1, 1), 250);
}

// A set that cannot be saved says so on the bottom line, as a capture does,
// and why in the log; the file stays as it was.
TEST_F(Animator, ASetThatCannotBeSavedIsSaidNotSaved) {
  close_log();
  unlink("BURKINFO.LOG");
  chord(game, SDLK_LALT, SDLK_3);
  const std::string path = "burk/set2.lbm", before = burk_test::read_file(path);
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  click(game, 1, gx(7), gy(9));
  chord(game, SDLK_RSHIFT, SDLK_s);
  chmod(path.c_str(), 0600);
  EXPECT_EQ(screen_test::trim(screen_test::read_text(320 - 4 * NOTICE_WIDTH, 444, NOTICE_WIDTH)), "SET2.LBM NOT SAVED");
  EXPECT_EQ(burk_test::read_file(path), before);
  EXPECT_NE(burk_test::read_file("BURKINFO.LOG").find("set2.lbm NOT SAVED: it cannot be replaced"), std::string::npos);
}

TEST_F(Animator, EscapeMergesTheEditedColoursAndTiles) {
  click(game, 1, swatch_x(201), swatch_y(201));
  mouse_button(1, true, 305, 300);   // colour 201 red 254: a colour no set had
  frame(game);
  mouse_button(1, false, 305, 300);
  frame(game);
  click(game, 1, gx(4), gy(4));   // tile 0 of the fixtures, cell (4, 4)
  tap(game, SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::ANIMATOR) << "unsaved work: asked first";
  tap(game, SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::DEMO);
  const uint8_t* rgb = gfx_sets[0].cmap + 3 * 201;
  const uint8_t screen_colour = tile_cache[0 * TILE_BYTES + 24 * 4 + 4];
  EXPECT_EQ(std::memcmp(screen_palette + 3 * screen_colour, rgb, 3), 0);
  EXPECT_EQ(std::memcmp(current_palette, screen_palette, 768), 0);
  // The file was not touched.
  ASSERT_EQ(read_ilbm_path("burk/set0.lbm"), IlbmRead::OK) << ilbm_read_message();
  EXPECT_EQ(picture_buffer[24 * 0 + 4 + 320 * 4], set_pixel(0, 4, 4));
  end_run(game);
}

// Leaving with work not saved asks once, on Escape, on Alt+x and on closing
// the window; a save says what it wrote and leaving then goes at once; with
// nothing changed too.
TEST_F(Animator, UnsavedWorkIsAskedAboutAndASaveSaysWhatItWrote) {
  auto bottom_words = [] { return screen_test::trim(screen_test::read_text(320 - 4 * NOTICE_WIDTH, 444, NOTICE_WIDTH)); };
  chord(game, SDLK_LALT, SDLK_3);
  struct Way {
    const char* what;
    bool (*quit)(Game& game);
    const char* words;
    int row;   // a cell of its own to paint, so each way starts from a change
  } ways[] = {{"Alt+x", alt_x_quits, ANIMATOR_QUIT_WARNING, 3},
              {"closing the window", window_close_quits, ANIMATOR_CLOSE_WARNING, 5}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    // Held back once with the words, and x does not mirror the tile.
    click(game, 1, gx(3), gy(way.row));
    const uint8_t painted = picture(2, 0, 3, way.row), other = picture(2, 0, 20, way.row);
    EXPECT_FALSE(way.quit(game));
    EXPECT_EQ(mode_now(game), Mode::ANIMATOR);
    EXPECT_EQ(bottom_words(), way.words);
    EXPECT_EQ(picture(2, 0, 3, way.row), painted);
    EXPECT_EQ(picture(2, 0, 20, way.row), other);
    EXPECT_TRUE(way.quit(game)) << "again, it quits";
    frame(game);
    chord(game, SDLK_RSHIFT, SDLK_s);
    EXPECT_EQ(bottom_words(), "SAVED SET2.LBM");
    EXPECT_TRUE(way.quit(game)) << "saved: it quits at once";
    frame(game);
  }
  // Escape after a change asks first; again, it leaves.
  click(game, 1, gx(7), gy(9));
  tap(game, SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::ANIMATOR);
  EXPECT_EQ(bottom_words(), ANIMATOR_LEAVE_WARNING);
  tap(game, SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::DEMO);
  end_run(game);
  // The change is still in memory, unsaved: asked again on the next visit.
  change_mode(game, Mode::ANIMATOR);
  frame(game);
  tap(game, SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::ANIMATOR);
  // Nothing changed since the last save: Escape leaves, Alt+x quits, at once.
  chord(game, SDLK_LSHIFT, SDLK_l);
  tap(game, SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::DEMO);
  end_run(game);
  change_mode(game, Mode::ANIMATOR);
  frame(game);
  EXPECT_TRUE(alt_x_quits(game));
  frame(game);
}

TEST_F(Animator, HitTestRegionsInOrder) {
  struct Hit {
    int x, y, region;
  } hits[] = {
      {396, 256, ANIM_REGION_PALETTE}, {587, 447, ANIM_REGION_PALETTE}, {395, 300, ANIM_REGION_NONE},
      {64, 32, ANIM_REGION_SHEET},     {363, 231, ANIM_REGION_SHEET},   {364, 100, ANIM_REGION_NONE},
      {592, 32, ANIM_REGION_BUTTONS},  {615, 115, ANIM_REGION_BUTTONS}, {600, 120, ANIM_REGION_NONE},
      {381, 33, ANIM_REGION_GRID},     {572, 224, ANIM_REGION_GRID},    {380, 33, ANIM_REGION_NONE},
      {573, 100, ANIM_REGION_NONE},    {300, 300, ANIM_REGION_SLIDERS}, {347, 427, ANIM_REGION_SLIDERS},
      {347, 428, ANIM_REGION_NONE},    {593, 185, ANIM_REGION_COLOUR_BOX}, {628, 224, ANIM_REGION_COLOUR_BOX},
      {592, 185, ANIM_REGION_NONE},
  };
  for (const Hit& h : hits) {
    pointer_x = h.x;
    pointer_y = h.y;
    EXPECT_EQ(animator_hit_test(), h.region) << h.x << "," << h.y;
  }
  pointer_x = 615;
  pointer_y = 115;
  EXPECT_EQ(button_at(), 13);
}

}  // namespace
