// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics editor (animator) game mode: repaint the tiles of the four
// graphics sets and their colour maps.
#include "editors/animator.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editors/anim_tools.h"
#include "editors/animator_saving.h"
#include "media/display.h"
#include "media/gfx_sets.h"
#include "media/input.h"
#include "media/text.h"
#include "view/draw.h"
#include "shell/modes.h"
#include "shell/notice.h"
#include "shell/startup.h"

// Edits the tiles and colours of the graphics sets in memory, driven by the pointer and keys.
// animator_step turns each frame's input into changes of paint.work_tile, and an edit that raises
// commit_pending is written into the set's picture at the end of that step. Cursors and box
// outlines go through paint.scratch_tile and never reach the picture. animator_mode handles
// saving, switching sets and leaving. animator_init has to come before animator_enter, which loads
// the tile and draws the whole screen; after that the steps redraw only what changed, apart from a
// slider or a reload.
int current_set;
AnimatorState animator;

namespace {

AnimatorState& an = animator;

constexpr int SHEET_COLUMNS = 12;
constexpr int SHEET_ROWS = 8;
constexpr int GRID_X = 381;
constexpr int GRID_Y = 33;
static_assert(SHEET_COLUMNS * SHEET_ROWS == SET_TILES);
// The grid shows each cell as 8 x 8 pixels, so it covers 381..572 across and 33..224 down, the
// same bounds animator_hit_test uses.
static_assert(GRID_X + 8 * TILE_SIDE - 1 == 572 && GRID_Y + 8 * TILE_SIDE - 1 == 224);

constexpr int HELP_LINES = 13;
constexpr const char* HELP[HELP_LINES] = {
    "ESCAPE   EXIT ANIMATOR", "SHIFT S  SAVE CHANGES",    "SHIFT L  RELOAD LAST SAVE",
    " ALT 1   FIXTURES",      " ALT 2   HERO POSES",      " ALT 3   ENEMY POSES",
    " ALT 4   HIDDEN POSES",  "  U      UNDO LAST EDIT",  "  X      MIRROR X",
    "  Y      MIRROR Y",      "  Z      ROTATE 90 CW",    "D F B R  DRAW,FILL,BOX,RECT",
    ", . L    GET COLOR,DOT,LINE",
};

bool shift_held() { return key_held(SDLK_LSHIFT) || key_held(SDLK_RSHIFT); }

// Points into the current set itself, so a write through it changes that set's colours at once.
uint8_t* set_cmap() { return gfx_sets[current_set].cmap; }

void draw_string(const char* text, int x, int y) {
  for (; *text; ++text, x += 8) draw_char(x, y, static_cast<unsigned char>(*text), white_index);
}

// Cuts tile n out of a sheet of 12 tiles a row: tile 13 starts 24 pixels in and 24 picture rows
// down. With no picture or a number out of range the buffer becomes all zero rather than keeping
// old pixels.
void copy_tile_out(const uint8_t* picture, uint8_t* buffer, int n) {
  if (!picture || n < 0 || n >= SET_TILES) {
    std::memset(buffer, 0, TILE_CELLS);
    return;
  }
  const uint8_t* src = picture + TILE_SIDE * (n % SHEET_COLUMNS) + SET_WIDTH * TILE_SIDE * (n / SHEET_COLUMNS);
  for (int row = 0; row < TILE_SIDE; ++row) std::memcpy(buffer + TILE_SIDE * row, src + SET_WIDTH * row, TILE_SIDE);
}

// Reads set 0 whichever set is being edited; the button panel is drawn from its tiles.
void load_fixture_tile(uint8_t* buffer, int n) { copy_tile_out(gfx_sets[0].picture, buffer, n); }

// A step of 25 leaves one pixel between 24-pixel tiles for their frames. Tile 13 sits at x 90, y
// 58.
int sheet_x(int n) { return 65 + 25 * (n % SHEET_COLUMNS); }
int sheet_y(int n) { return 33 + 25 * (n / SHEET_COLUMNS); }

void frame_tile(int n, int colour) { frame_square(sheet_x(n) - 1, sheet_y(n) - 1, 25, colour); }

void frame_swatch(int c, int colour) { frame_square(396 + 12 * (c % 16), 256 + 12 * (c / 16), 12, colour); }

// Two neighbouring values share a row, as the slider is half as tall as the range: 0 is at y 426,
// 200 at 326 and 255 at 299.
void draw_slider_markers(int red, int green, int blue, int colour) {
  const int v[3] = {red, green, blue};
  for (int k = 0; k < 3; ++k) frame_rect(304 + 16 * k, 426 - v[k] / 2, 7, 1, colour);
}

void colour_markers(int c, int colour) {
  const uint8_t* rgb = set_cmap() + 3 * c;
  draw_slider_markers(rgb[0], rgb[1], rgb[2], colour);
}

// The middle 3 x 3 squares show the left colour and the ring around them the right colour.
void draw_colour_box() {
  for (int j = 0; j < 5; ++j)
    for (int i = 0; i < 5; ++i) {
      const bool inner = i >= 1 && i <= 3 && j >= 1 && j <= 3;
      fill_square8(593 + 8 * i, 185 + 8 * j, inner ? paint.left_colour : paint.right_colour);
    }
}

// Buttons lie in two columns, 12 pixels apart: button 9 is at x 604, y 80. The marker is toggled,
// not set, so callers must toggle the old button before changing the selection.
void toggle_button(int b) { toggle_marker(592 + 12 * (b % 2), 32 + 12 * (b / 2)); }

void show_number(int value, int x) {
  // 99 stands for nothing to show, which also keeps the number to two digits.
  const bool blank = value >= 99;
  draw_char(x, 16, blank ? ' ' : '0' + value / 10, white_index);
  draw_char(x + 8, 16, blank ? ' ' : '0' + value % 10, white_index);
}

void show_readout(int a, int b) {
  show_number(a, 460);
  show_number(b, 484);
}

void draw_tile_sheet() {
  for (int n = 0; n < SET_TILES; ++n) {
    load_tile(paint.scratch_tile, n);
    put_pixels24(sheet_x(n), sheet_y(n), paint.scratch_tile);
  }
  draw_magnified(paint.work_tile);
}

// The old markers are erased by drawing them again in black at the heights read from the colour
// map, so this must run before the old colour's values change. A slider change redraws the whole
// screen instead.
void select_left_colour(int c) {
  if (c == paint.left_colour) return;
  frame_swatch(paint.left_colour, COLOUR_BLACK);
  colour_markers(paint.left_colour, COLOUR_BLACK);
  paint.left_colour = c;
  frame_swatch(c, COLOUR_WHITE);
  colour_markers(c, COLOUR_WHITE);
  draw_colour_box();
  view_reset();
}

void select_tool(int t) {
  // Without this return the same button would be toggled twice and the rest would be done for
  // nothing.
  if (t == an.current_tool) return;
  if (an.current_tool != 0) toggle_button(an.current_tool);
  an.current_tool = t;
  toggle_button(t);
  view_reset();
}

// Brushes 1..6 have buttons 8..13, hence the 7. The custom brush, 0, has no button and so no
// marker.
void select_brush(int n) {
  if (paint.current_brush != 0) toggle_button(paint.current_brush + 7);
  paint.current_brush = n;
  if (n != 0) toggle_button(n + 7);
  view_reset();
}

// Puts the work tile into the set in memory, the grid and the sheet. Drawing the work tile also
// wipes a cursor or outline left in the grid. Nothing goes to disk here.
void commit_work_tile() {
  store_tile(an.current_tile, paint.work_tile);
  if (draw_magnified(paint.work_tile)) view_reset();
  put_pixels24(an.tile_x, an.tile_y, paint.work_tile);
  an.commit_pending = false;
}

// Previews go through the scratch tile, so only changed grid cells are drawn.
void show_scratch() {
  if (draw_magnified(paint.scratch_tile)) view_reset();
  put_pixels24(an.tile_x, an.tile_y, paint.scratch_tile);
}

// What a fixture tile draws: the field's cells come in four variants each
// (code + 12 x variant), all of which a change should cover.
void show_tile_name() {
  static const char* const CELLS[12] = {"EMPTY",  "BRICK",       "SOLID BLOCK", "LADDER",
                                        "BAR",    "FALSE BRICK", "ESCAPE LADDER", "OBJECT",
                                        "ENEMY START", "HERO START", "HIDDEN BRICK", "FLASHING OBJECT"};
  // Just long enough for the longest line, "TILE 47 FLASHING OBJECT, VARIANT 4 OF 4". Shorter
  // lines are padded with spaces to this width so that they cover what the last one left.
  constexpr int WIDTH = 39;
  char line[WIDTH + 1];
  const int n = an.current_tile;
  if (current_set == 0 && n >= 0 && n < 48)
    std::snprintf(line, sizeof line, "TILE %02d %s, VARIANT %d OF 4", n, CELLS[n % 12], n / 12 + 1);
  else
    std::snprintf(line, sizeof line, "TILE %02d", n);
  for (size_t i = std::strlen(line); i < WIDTH; ++i) line[i] = ' ';
  line[WIDTH] = 0;
  draw_string(line, 60, 460);
}

// Changes the selection only. The callers decide what happens to the pixels, which lets a sheet
// drag keep the source tile in the work tile while the selection moves to the target.
void move_to_tile(int n) {
  view_reset();
  // The old frame goes white first, so that black is drawn last where two frames meet.
  frame_tile(an.current_tile, COLOUR_WHITE);
  an.current_tile = n;
  an.tile_x = sheet_x(n);
  an.tile_y = sheet_y(n);
  frame_tile(n, COLOUR_BLACK);
  show_tile_name();
}

void reload_set() {
  if (load_gfx_set(current_set) == SetLoad::OK) saving_keep_set(current_set);   // a set that fails to load stays as it was
  set_palette(set_cmap());
  draw_tile_sheet();
  // The work tile still holds pixels from before the reload; it has to be read again, or the next
  // commit would write them back into the set.
  load_tile(paint.work_tile, an.current_tile);
  draw_magnified(paint.work_tile);
  view_reset();
}

// Mirror and rotate act on the work tile, or on the custom brush when it is selected.
void transform(void (*on_tile)(), void (*on_brush)()) {
  if (paint.current_brush != CUSTOM_BRUSH) {
    on_tile();
    an.commit_pending = true;
  } else {
    // Changing the brush leaves the tile alone, so there is nothing to commit.
    on_brush();
  }
}

// A brush only shows its effect with the line or draw tool, so any other tool gives way to draw.
void draw_with_dot_or_line() {
  if (an.current_tool != TOOL_LINE && an.current_tool != TOOL_DRAW) select_tool(TOOL_DRAW);
}

void press_button(int b) {
  if (b >= 8 && b <= 13) {
    if (b - 7 != paint.current_brush) {
      select_brush(b - 7);
      draw_with_dot_or_line();
    }
  } else if (b == 0) {
    swap_undo();
    an.commit_pending = true;
  } else if (b == 7) {
    save_undo();
    std::memset(paint.work_tile, paint.right_colour, TILE_CELLS);
    an.commit_pending = true;
  } else if (b >= 1 && b <= 6) {
    // Pressing the box button twice must not record the box tool as the one to return to.
    if (b == TOOL_BOX && an.current_tool != TOOL_BOX) an.previous_tool = an.current_tool;
    select_tool(b);
  }
}

// Runs on each step while a button is held in the grid after a press there. Line and rectangle
// start again from undo_tile, saved at the press, so only the latest shape stays; draw adds stamp
// upon stamp; the box is only a preview.
void grid_drag(int col, int row) {
  switch (an.current_tool) {
    case TOOL_LINE:
      std::memcpy(paint.work_tile, paint.undo_tile, TILE_CELLS);
      draw_brush_line(paint.work_tile, an.press_col, an.press_row, col, row, pointer_buttons);
      an.commit_pending = true;
      break;
    case TOOL_BOX:
      std::memcpy(paint.scratch_tile, paint.work_tile, TILE_CELLS);
      invert_rect_outline(paint.scratch_tile, an.press_col, an.press_row, col, row);
      show_scratch();
      break;
    case TOOL_RECT:
      std::memcpy(paint.work_tile, paint.undo_tile, TILE_CELLS);
      fill_rect(paint.work_tile, an.press_col, an.press_row, col, row, pointer_buttons);
      an.commit_pending = true;
      break;
    case TOOL_DRAW:
      stamp_brush(paint.work_tile, col, row, pointer_buttons);
      an.commit_pending = true;
      break;
    default:
      break;
  }
}

void box_release(int col, int row) {
  if (paint.current_brush != CUSTOM_BRUSH) select_brush(CUSTOM_BRUSH);
  paint.current_brush = CUSTOM_BRUSH;
  // The grab comes before the fill below, or the brush would pick up the cleared area.
  grab_brush(paint.work_tile, an.press_col, an.press_row, col, row);
  // The button is already up by now, so last step's buttons tell which one drew the box.
  if (an.previous_buttons & 2) {   // a right-button box cuts the area out
    fill_rect(paint.work_tile, an.press_col, an.press_row, col, row, an.previous_buttons);
    an.commit_pending = true;
  }
  // Only line and draw are returned to. After a grab begun from the rectangle tool, for example,
  // draw is selected.
  select_tool(an.previous_tool == TOOL_LINE || an.previous_tool == TOOL_DRAW ? an.previous_tool : TOOL_DRAW);
}

// Shows the brush or crosshair over a copy of the work tile. Called with in_grid false, it shows
// the bare copy and so removes the cursor.
void grid_cursor(bool in_grid, int col, int row) {
  const int t = an.current_tool;
  if (t != TOOL_BOX && t != TOOL_RECT && t != TOOL_DRAW && t != TOOL_LINE) return;
  std::memcpy(paint.scratch_tile, paint.work_tile, TILE_CELLS);
  if (in_grid) {
    if (t == TOOL_BOX || t == TOOL_RECT)
      invert_crosshair(paint.scratch_tile, col, row);
    else
      stamp_brush(paint.scratch_tile, col, row, 0);
  }
  show_scratch();
}

void step_keys() {
  if (key_pressed(SDLK_LEFTBRACKET))
    select_left_colour((paint.left_colour + 255) % 256);
  else if (key_pressed(SDLK_RIGHTBRACKET))
    select_left_colour((paint.left_colour + 1) % 256);
  if (key_pressed(SDLK_u)) {
    swap_undo();
    an.commit_pending = true;
  }
  if (key_pressed(SDLK_v)) select_tool(TOOL_LINE);
  if (key_pressed(SDLK_x)) transform(mirror_tile_x, mirror_brush_x);
  if (key_pressed(SDLK_y)) transform(mirror_tile_y, mirror_brush_y);
  if (key_pressed(SDLK_z)) transform(rotate_tile, rotate_brush);
  if (key_pressed(SDLK_b)) {
    if (shift_held()) {
      if (paint.current_brush != CUSTOM_BRUSH) select_brush(CUSTOM_BRUSH);
    } else if (an.current_tool != TOOL_BOX) {
      an.previous_tool = an.current_tool;
      select_tool(TOOL_BOX);
    }
  }
  if (key_pressed(SDLK_f)) {
    select_tool(TOOL_FILL);
    // The fill tool has no cursor of its own, so the commit is what clears the one the former tool
    // left in the grid.
    an.commit_pending = true;
  }
  if (key_pressed(SDLK_r)) select_tool(TOOL_RECT);
  if (key_pressed(SDLK_l)) {
    if (shift_held())
      reload_set();
    else
      select_tool(TOOL_LINE);
  }
  // Both keys keep to brushes 1..6 and do nothing while the custom brush is selected.
  if ((key_pressed(SDLK_KP_MINUS) || key_pressed(SDLK_MINUS)) && paint.current_brush > 1)
    select_brush(paint.current_brush - 1);
  if ((key_pressed(SDLK_KP_PLUS) || key_pressed(SDLK_EQUALS)) && paint.current_brush >= 1 &&
      paint.current_brush <= BRUSH_COUNT - 1)
    select_brush(paint.current_brush + 1);
  if (key_pressed(SDLK_PERIOD)) {
    if (paint.current_brush != 1) select_brush(1);
    draw_with_dot_or_line();
  }
  if (key_pressed(SDLK_d)) select_tool(TOOL_DRAW);
  if (key_pressed(SDLK_COMMA)) {
    an.pick_mode = 1;
    // The commit wipes the cursor from the grid, and pick_mode keeps it from coming back, so the
    // click reads the tile's own colours.
    an.commit_pending = true;
  }
}

}  // namespace

void load_tile(uint8_t* buffer, int n) { copy_tile_out(gfx_sets[current_set].picture, buffer, n); }

// A store with no picture loaded or a number out of range is dropped.
void store_tile(int n, const uint8_t* buffer) {
  uint8_t* picture = gfx_sets[current_set].picture;
  if (!picture || n < 0 || n >= SET_TILES) return;
  uint8_t* dst = picture + TILE_SIDE * (n % SHEET_COLUMNS) + SET_WIDTH * TILE_SIDE * (n / SHEET_COLUMNS);
  for (int row = 0; row < TILE_SIDE; ++row) std::memcpy(dst + SET_WIDTH * row, buffer + TILE_SIDE * row, TILE_SIDE);
}

// Draws only cells that differ from grid_shadow and returns whether there were any. This works
// only while grid_shadow matches the screen, so whoever clears the screen must reset it too. Cell
// 50 is column 2, row 2, drawn at 397, 49.
bool draw_magnified(const uint8_t* tile) {
  bool changed = false;
  for (int i = 0; i < TILE_CELLS; ++i) {
    if (tile[i] == paint.grid_shadow[i]) continue;
    paint.grid_shadow[i] = tile[i];
    fill_square8(GRID_X + 8 * (i % TILE_SIDE), GRID_Y + 8 * (i / TILE_SIDE), tile[i]);
    changed = true;
  }
  return changed;
}

// The bounds are exact multiples of the item sizes, which keeps the indexes computed from them in
// range: 16 x 16 swatches of 12 pixels, 12 x 8 tiles of 25, 2 x 7 buttons of 12 and three sliders
// of 16.
int animator_hit_test() {
  const int x = pointer_x, y = pointer_y;
  if (x >= 396 && x <= 587 && y >= 256 && y <= 447) return ANIM_REGION_PALETTE;
  if (x >= 64 && x <= 363 && y >= 32 && y <= 231) return ANIM_REGION_SHEET;
  if (x >= 592 && x <= 615 && y >= 32 && y <= 115) return ANIM_REGION_BUTTONS;
  if (x >= GRID_X && x <= 572 && y >= GRID_Y && y <= 224) return ANIM_REGION_GRID;
  if (x >= 300 && x <= 347 && y >= 300 && y <= 427) return ANIM_REGION_SLIDERS;
  if (x >= 593 && x <= 632 && y >= 185 && y <= 224) return ANIM_REGION_COLOUR_BOX;
  return ANIM_REGION_NONE;
}

// Valid only with the pointer in the button region. At 610, 90 it gives 1 + 2 * 4 = 9.
int button_at() { return (pointer_x - 592) / 12 + 2 * ((pointer_y - 32) / 12); }

void animator_init(Game&) {
  saving_forget_kept();   // the sets as loaded next are the saved ones
  current_set = 0;
  an.current_tile = 0;
  an.tile_x = 65;
  an.tile_y = 33;
  paint.left_colour = 1;
  paint.right_colour = 0;
  paint.current_brush = 1;
  an.current_tool = TOOL_DRAW;
  an.previous_tool = 0;
  an.pick_mode = 0;
  an.press_region = 0;
  an.previous_buttons = 0;
  an.previous_region = 0;
  an.commit_pending = false;
  paint.custom_brush.width = 0;
  paint.custom_brush.height = 0;
}

// Must follow animator_draw_screen, which clears the screen.
void animator_draw_help() {
  for (int i = 0; i < HELP_LINES; ++i) draw_string(HELP[i], 60, 250 + 16 * i);
  draw_string("R G B", 305, 282);
  show_tile_name();
}

void animator_draw_screen() {
  std::memset(paint.grid_shadow, 0, TILE_CELLS);   // the screen is about to be cleared to 0
  set_palette(set_cmap());
  clear_screen();
  colour_markers(paint.left_colour, COLOUR_WHITE);
  for (int c = 0; c < 256; ++c) fill_square(397 + 12 * (c % 16), 257 + 12 * (c / 16), 11, c);
  frame_square(592, 184, 41, COLOUR_WHITE);
  for (int n = 0; n < SET_TILES; ++n) frame_tile(n, COLOUR_WHITE);
  frame_square(380, 32, 193, COLOUR_WHITE);
  frame_swatch(paint.left_colour, COLOUR_WHITE);
  // Follows the loop that frames every tile in white, which would otherwise paint over the
  // selection.
  frame_tile(an.current_tile, COLOUR_BLACK);
  draw_tile_sheet();
  // Tiles 84..87 of set 0, stacked downwards, are the picture of the button panel. The markers are
  // toggled only after this, on a freshly drawn panel.
  for (int i = 0; i < 4; ++i) {
    load_fixture_tile(paint.scratch_tile, 84 + i);
    put_pixels24(592, 32 + 24 * i, paint.scratch_tile);
  }
  if (paint.current_brush != 0) toggle_button(paint.current_brush + 7);
  for (int k = 0; k < 3; ++k) frame_rect(300 + 16 * k, 298, 16, 130, COLOUR_WHITE);
  if (an.current_tool != 0) toggle_button(an.current_tool);
  draw_colour_box();
}

void animator_enter(Game&) {
  saving_enter();
  an.previous_region = 0;
  an.press_region = 0;
  an.pick_mode = 0;
  load_tile(paint.work_tile, an.current_tile);
  save_undo();
  // No readout is ever -1, so the first step is sure to draw it.
  an.shown_readout[0] = an.shown_readout[1] = -1;
  animator_draw_screen();
  animator_draw_help();
  update_screen();
  SDL_ShowCursor(1);
}

// The order matters: the press is recorded first, then releases and drags use it, then the cursor
// and keys follow, and one commit at the end covers all edits of the step.
void animator_step(Game&) {
  const int region = animator_hit_test();
  const bool in_grid = region == ANIM_REGION_GRID;
  int col = 0, row = 0;
  if (in_grid) {
    col = (pointer_x - GRID_X) / 8;
    row = (pointer_y - GRID_Y) / 8;
  }

  // Two 99s blank the readout outside the grid. Inside it shows the cell, or during a drag the
  // size with both ends counted: from column 5 to 9 is 5.
  int a = 99, b = 99;
  if (in_grid) {
    if (pointer_buttons != 0 && an.press_region == ANIM_REGION_GRID) {
      a = std::abs(an.press_col - col) + 1;
      b = std::abs(an.press_row - row) + 1;
    } else {
      a = col;
      b = row;
    }
  }
  if (a != an.shown_readout[0] || b != an.shown_readout[1]) {
    view_reset();
    show_readout(a, b);
    an.shown_readout[0] = a;
    an.shown_readout[1] = b;
  }

  if (pointer_clicks != 0) {
    // Any click ends the pick, but only one in the grid takes a colour.
    if (an.pick_mode != 0) {
      if (an.pick_mode == 2) {
        if (in_grid) paint.right_colour = paint.grid_shadow[TILE_SIDE * row + col];
        draw_colour_box();
      } else if (in_grid) {
        select_left_colour(paint.grid_shadow[TILE_SIDE * row + col]);
      }
      view_reset();
      an.pick_mode = 0;
      an.press_region = 0;   // the pick click starts nothing else
    } else {
      an.press_region = region;
      an.press_x = pointer_x;
      an.press_y = pointer_y;
      an.press_col = col;
      an.press_row = row;
      // Saved once at the press, so a whole stroke is undone together; line and rectangle drags
      // also redraw from this copy.
      if (in_grid) save_undo();
      if (region == ANIM_REGION_COLOUR_BOX) {
        an.pick_mode = (pointer_clicks & 1) ? 1 : 2;
        an.commit_pending = true;   // clears any cursor so the pick reads true colours
      } else if (region == ANIM_REGION_BUTTONS) {
        press_button(button_at());
      } else if (in_grid && an.current_tool == TOOL_FILL) {
        flood_fill(paint.work_tile, col, row, (pointer_clicks & 1) ? paint.left_colour : paint.right_colour);
        an.commit_pending = true;
      }
    }
  }

  // A box released outside the grid grabs nothing, and the box tool stays selected.
  if (an.current_tool == TOOL_BOX && an.press_region == ANIM_REGION_GRID && pointer_buttons == 0 &&
      an.previous_buttons != 0 && in_grid)
    box_release(col, row);

  // The press must have begun here too, so a drag coming in from elsewhere picks no colour.
  if (region == ANIM_REGION_PALETTE && an.press_region == ANIM_REGION_PALETTE && pointer_buttons != 0) {
    // At 420, 270 this is 2 + 16 * 1 = 18.
    const int c = (pointer_x - 396) / 12 + 16 * ((pointer_y - 256) / 12);
    if (pointer_buttons & 1) {
      select_left_colour(c);
    } else {
      paint.right_colour = c;
      draw_colour_box();
      view_reset();
    }
  }

  if (region == ANIM_REGION_SHEET && an.press_region == ANIM_REGION_SHEET) {
    const int n = (pointer_x - 64) / 25 + SHEET_COLUMNS * ((pointer_y - 32) / 25);
    // The left button selects whatever tile it is dragged over. The right one selects only on its
    // click, so during a right drag the work tile remains the source.
    if (((pointer_buttons & 1) || (pointer_clicks & 2)) && n != an.current_tile) {
      move_to_tile(n);
      load_tile(paint.work_tile, n);
      draw_magnified(paint.work_tile);
      save_undo();
    }
    // A right-button drag from one tile to another copies it there; undo
    // brings the target's old pixels back.
    if ((an.previous_buttons & 2) && !(pointer_buttons & 2) && n != an.current_tile) {
      move_to_tile(n);
      // The target's pixels must be read into undo_tile before the next line overwrites them.
      load_tile(paint.undo_tile, n);
      store_tile(n, paint.work_tile);
      put_pixels24(an.tile_x, an.tile_y, paint.work_tile);
    }
  }

  if (an.press_region == ANIM_REGION_SLIDERS && pointer_buttons != 0) {
    // The channel comes from where the press began, so moving sideways during a drag does not jump
    // to another slider.
    const int k = (an.press_x - 300) / 16;
    // A drag may run past the ends, hence the limits below: y 327 gives 200, y 299 gives 256 and
    // becomes 255, and anything below 427 becomes 0.
    int v = 2 * (427 - pointer_y);
    if (v < 0) v = 0;
    if (v > 255) v = 255;
    uint8_t& channel = set_cmap()[3 * paint.left_colour + k];
    // The redraw below covers the whole screen, so it is skipped while the value stays the same.
    if (channel != v) {
      view_reset();
      channel = static_cast<uint8_t>(v);
      animator_draw_screen();
      animator_draw_help();
    }
  }

  if (an.press_region == ANIM_REGION_GRID && in_grid && pointer_buttons != 0) grid_drag(col, row);

  // The step after the pointer leaves the grid still comes here, to remove the cursor.
  if ((in_grid || an.previous_region == ANIM_REGION_GRID) && pointer_buttons == 0 && an.pick_mode == 0)
    grid_cursor(in_grid, col, row);

  step_keys();

  if (an.commit_pending) commit_work_tile();

  // Kept last, since the release checks above compare with the step before.
  an.previous_buttons = pointer_buttons;
  an.previous_region = region;
}

void animator_mode(Game& game) {
  // With unsaved work the first Escape only leaves words to say, and the return below keeps the
  // mode. The second finds the question already asked, gets no words and goes on to leave.
  if (key_pressed(SDLK_ESCAPE)) saving_ask_before_leaving(ANIMATOR_LEAVE_WARNING);
  if (const char* words = saving_take_words()) {
    notice_show(game, words, NOTICE_FRAMES);
    return;
  }
  if (key_pressed(SDLK_ESCAPE)) {
    clear_screen();
    update_screen();
    // Colours of all the sets are merged into a reset palette before it is applied, and the tile
    // cache is built again, so edits kept in memory are carried along.
    reset_screen_palette();
    for (int k = 0; k < GFX_SET_COUNT; ++k) merge_set_colours(k);
    apply_screen_palette();
    build_tile_cache();
    request_mode(game, Mode::DEMO);
    return;
  }
  if (key_pressed(SDLK_s) && shift_held()) saving_save_set(game);
  if (alt_held()) {
    for (int k = 0; k < GFX_SET_COUNT; ++k) {
      if (!key_pressed(SDLK_1 + k)) continue;
      current_set = k;
      // The same tile number is kept but read from the new set; otherwise the next commit would
      // write the former set's tile into this one.
      load_tile(paint.work_tile, an.current_tile);
      animator_draw_screen();
      animator_draw_help();
      update_screen();
      break;
    }
  }
}
