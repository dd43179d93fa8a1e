// SPDX-License-Identifier: GPL-2.0-or-later
// What the level editor keeps and shows: its state, its top line, and its
// screen drawn whole.
#include "editors/level_editor_screen.h"

#include <SDL/SDL.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "media/display.h"
#include "media/input.h"
#include "play/field.h"
#include "shell/frame_loop.h"
#include "shell/game.h"
#include "view/draw.h"

// Holds the editor's one shared state and draws what belongs to its screen. Texts for the top line
// are first composed in message_line at the full width of 72; status text is drawn at once, while
// a message only sets message_pending and is drawn by the editor's next step. The same palette and
// field positions serve both the drawing and the test of where a press landed. A private copy of
// the map, renewed by level_editor_saved, decides whether the field has unsaved changes.
LevelEditorState level_editor;

namespace {

constexpr int TOP_LINE_X = 32;
constexpr int TOP_LINE_Y = 24;
constexpr char CAPTION[] = "F1 - F12 ->";

// level_editor_region_at has the edges 607 and 419 as plain numbers; this stops the build if the
// field's place or size no longer agrees with them.
static_assert(LEVEL_FIELD_LEFT + 24 * FIELD_COLUMNS - 1 == 607 && LEVEL_FIELD_TOP + 24 * FIELD_ROWS - 1 == 419);

LevelEditorState& ed = level_editor;

// The field as last loaded or written: what "modified" is judged against.
std::array<uint8_t, MAP_CELLS> saved_map;
static_assert(sizeof(saved_map) == sizeof(FieldState::map));

void draw_help_line() {
  const int length = static_cast<int>(std::strlen(LEVEL_EDITOR_HELP));
  // Centred at x = 320 with 8 pixels a character. The halved length is rounded down, so the 77
  // characters start at 320 - 8 * 38 = 16.
  draw_text(LEVEL_EDITOR_HELP, 320 - 8 * (length / 2), LEVEL_EDITOR_HELP_Y, white_index);
}

}  // namespace

bool level_editor_unsaved(const Game& game) {
  return std::memcmp(game.run.field.map, saved_map.data(), sizeof(FieldState::map)) != 0;
}

void level_editor_frame_code(int code, int colour) {
  frame_square(LEVEL_PALETTE_X + LEVEL_PALETTE_STEP * code, LEVEL_PALETTE_Y, 25, colour);
}

void level_editor_mark_false_bricks(const Game& game) {
  for (int r = 0; r < FIELD_ROWS; ++r)
    for (int c = 0; c < FIELD_COLUMNS; ++c)
      if (game.run.field.map[MAP_COLUMNS * (r + 1) + c + 2] == CELL_TRAP) mark_false_brick(LEVEL_FIELD_LEFT + 24 * c, LEVEL_FIELD_TOP + 24 * r);
}


bool level_editor_shift_held() { return key_held(SDLK_LSHIFT) || key_held(SDLK_RSHIFT); }

void level_editor_draw_top_line() {
  draw_text(ed.message_line, TOP_LINE_X, TOP_LINE_Y, white_index);
  view_top_line_drawn();
}

void level_editor_saved(Game& game) { std::memcpy(saved_map.data(), game.run.field.map, sizeof(FieldState::map)); }

bool level_rules_relaxed() { return key_held(SDLK_RALT) != 0; }

// Writes the whole map: the top and bottom rows, columns 0 and 1 and those past 25 become border,
// the rest gets the code.
void fill_level_map(uint8_t* map, int code) {
  for (int i = 0; i < MAP_CELLS; ++i) {
    const int row = i / MAP_COLUMNS, column = i % MAP_COLUMNS;
    const bool border = row == 0 || row == MAP_ROWS - 1 || column < 2 || column > 25;
    map[i] = static_cast<uint8_t>(border ? CELL_BORDER : code);
  }
}

// Pads with spaces to exactly 72 characters, so out must have room for 73 bytes. A failed snprintf
// counts as length 0 and gives a blank line.
void level_editor_status_text(Game& game, char* out) {
  int n = std::snprintf(out, EDITOR_LINE_WIDTH + 1,
                        "LEVEL %04d  L=LOAD W=WRITE ESC=EXIT 0-9 CHANGE LEVEL KP +- UP/DN LEVEL", game.run.level);
  if (n < 0) n = 0;
  for (int i = n; i < EDITOR_LINE_WIDTH; ++i) out[i] = ' ';
  out[EDITOR_LINE_WIDTH] = 0;
}

void level_editor_show_status(Game& game) {
  level_editor_status_text(game, ed.message_line);
  level_editor_draw_top_line();
  draw_text(CAPTION, 30, 457, white_index);
}

// Centres the text and cuts it at 72 characters: "nothing to undo" has 15, so it starts at column
// (72 - 15) / 2 = 28. A second message before the next step replaces the first.
void level_editor_message(Game&, const char* text) {
  size_t length = std::strlen(text);
  if (length > EDITOR_LINE_WIDTH) length = EDITOR_LINE_WIDTH;
  const size_t left = (EDITOR_LINE_WIDTH - length) / 2;
  std::memset(ed.message_line, ' ', EDITOR_LINE_WIDTH);
  std::memcpy(ed.message_line + left, text, length);
  ed.message_line[EDITOR_LINE_WIDTH] = 0;
  ed.message_pending = true;
}

int level_editor_hit_test() { return level_editor_region_at(pointer_x, pointer_y); }

// Palette tiles are 24 wide but stand 32 apart, and the gaps count as no region: x = 153 is 25
// past the first tile's start and misses, x = 160 hits code 1.
int level_editor_region_at(int x, int y) {
  if (x >= 32 && x <= 607 && y >= 60 && y <= 419) return LEVEL_REGION_FIELD;
  if (y >= 450 && y <= 473 && x >= LEVEL_PALETTE_X) {
    const int k = (x - LEVEL_PALETTE_X) / LEVEL_PALETTE_STEP;
    if (k < LEVEL_PALETTE_CODES && (x - LEVEL_PALETTE_X) % LEVEL_PALETTE_STEP < 24) return LEVEL_REGION_PALETTE;
  }
  return LEVEL_REGION_NONE;
}

void mark_false_brick(int x, int y) {
  // A dotted square inside the tile: brick stays brick-coloured around it.
  for (int k = 3; k <= 20; k += 2) {
    for (int edge_y : {y + 3, y + 20}) {
      // Rows for which screen_row gives nullptr are skipped.
      if (uint8_t* row = screen_row(edge_y)) row[x + k] = white_index;
    }
    if (uint8_t* row = screen_row(y + k)) {
      row[x + 3] = white_index;
      row[x + 20] = white_index;
    }
  }
}

// Order matters: the marks go over the drawn field and over the palette's own trap tile, and the
// white frame comes last, around the picked code.
void level_editor_draw_screen(Game& game) {
  clear_screen();
  draw_field(game.run);
  level_editor_mark_false_bricks(game);
  draw_help_line();
  draw_text(LEVEL_EDITOR_KEYS, 320 - 4 * int(std::strlen(LEVEL_EDITOR_KEYS)), LEVEL_EDITOR_KEYS_Y, white_index);
  level_editor_show_status(game);
  for (int i = 0; i < LEVEL_PALETTE_CODES; ++i) draw_tile(129 + LEVEL_PALETTE_STEP * i, 451, i);
  mark_false_brick(129 + LEVEL_PALETTE_STEP * CELL_TRAP, 451);
  level_editor_frame_code(ed.selected_cell_code, COLOUR_WHITE);
  update_screen();
}
