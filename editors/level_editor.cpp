// SPDX-License-Identifier: GPL-2.0-or-later
// The level editor game mode: paint the field with the mouse, pick cell codes,
// move between level numbers, load, check and write levels.
#include "editors/level_editor.h"
#include "base/log.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "editors/level_rules.h"
#include "media/display.h"
#include "media/input.h"
#include "view/draw.h"
#include "play/field.h"
#include "shell/level_store.h"
#include "shell/modes.h"
#include "shell/startup.h"

LevelEditorState level_editor;

namespace {

constexpr int TOP_LINE_X = 32;
constexpr int TOP_LINE_Y = 24;
constexpr int FIELD_LEFT = 32;
constexpr int FIELD_TOP = 60;
constexpr int PALETTE_X = 128;
constexpr int PALETTE_Y = 450;
constexpr int MAX_LEVEL = LEVEL_COUNT;
constexpr int PALETTE_STEP = 32;
constexpr int MESSAGE_FRAMES = 120;
constexpr char CAPTION[] = "F1 - F12 ->";

static_assert(FIELD_LEFT + 24 * FIELD_COLUMNS - 1 == 607 && FIELD_TOP + 24 * FIELD_ROWS - 1 == 419);

LevelEditorState& ed = level_editor;

bool alt_held() { return key_held(SDLK_LALT) || key_held(SDLK_RALT); }

void draw_top_line() {
  draw_text(ed.message_line, TOP_LINE_X, TOP_LINE_Y, white_index);
  top_line_changed = true;
}

void frame_palette_code(int code, int colour) {
  frame_square(PALETTE_X + PALETTE_STEP * code, PALETTE_Y, 25, colour);
}

void select_code(int code) {
  if (code == ed.selected_cell_code) return;
  frame_palette_code(ed.selected_cell_code, COLOUR_BLACK);
  ed.selected_cell_code = code;
  frame_palette_code(code, COLOUR_WHITE);
  full_update_pending = true;
}

// The field's false bricks get their mark again after the field was drawn.
void mark_false_bricks() {
  for (int r = 0; r < FIELD_ROWS; ++r)
    for (int c = 0; c < FIELD_COLUMNS; ++c)
      if (field.map[MAP_COLUMNS * (r + 1) + c + 2] == CELL_TRAP) mark_false_brick(FIELD_LEFT + 24 * c, FIELD_TOP + 24 * r);
}

void mark_if_false(int cell) {
  if (field.map[cell] != CELL_TRAP) return;
  mark_false_brick(FIELD_LEFT + 24 * (cell % MAP_COLUMNS - 2), FIELD_TOP + 24 * (cell / MAP_COLUMNS - 1));
}

void draw_help_line() {
  const int length = static_cast<int>(std::strlen(LEVEL_EDITOR_HELP));
  draw_text(LEVEL_EDITOR_HELP, 320 - 8 * (length / 2), LEVEL_EDITOR_HELP_Y, white_index);
}

// A level that cannot be loaded is edited as an empty one.
void load_or_empty() {
  if (!load_level(current_level)) fill_level_map(field.map, CELL_EMPTY);
}

void change_level(int delta, bool allowed) {
  ed.number_entry = false;
  if (!allowed) return;
  current_level += delta;
  ed.status_countdown = 1;
}

void step_and_load(int delta) {
  ed.status_countdown = 1;
  current_level += delta;
  load_or_empty();
  ed.level_modified = false;
  ed.leave_asked = false;
  ed.field_redraw_count = 2;
}

void leave_editor() {
  ed.number_entry = false;
  if (current_level == 0) current_level = 1;
  if (!load_level(current_level)) {
    current_level = 1;
    load_level(1);
  }
  clear_screen();
  change_mode(Mode::PLAY, current_level);
}

void number_keys() {
  if (ed.level_modified) return;
  for (int d = 0; d <= 9; ++d) {
    if (!key_pressed(SDLK_KP0 + d) && !key_pressed(SDLK_0 + d)) continue;
    if (d == 0 && !ed.number_entry) return;
    if (!ed.number_entry) {
      current_level = d;
      ed.number_entry = true;
    } else {
      current_level = current_level * 10 + d;
    }
    if (current_level > MAX_LEVEL) {
      current_level = 1;
      ed.number_entry = false;
    }
    ed.status_countdown = 1;
    return;
  }
}

void write_level() {
  ed.number_entry = false;
  if (const char* broken = validate_level(field.map, level_rules_relaxed())) {
    level_editor_message(broken);
    return;
  }
  if (current_level == 0) {
    level_editor_message("cannot write level 0");
    return;
  }
  const int record = layout_record(current_level);
  // No other writer between the look at the old level and the rename.
  int result = lock_store();
  if (result == 0 && !alt_held()) {
    uint8_t probe[16];
    // A read error counts as an absent record: the write is tried.
    if (read_record(record, probe, sizeof probe) > 0) {
      unlock_store();
      level_editor_message("use alt-w to overwrite existing level");
      return;
    }
  }
  uint8_t packed[PACKED_LEVEL_SIZE];
  pack_level(field.map, packed);
  // The old movie was played on the old layout: it goes in the same
  // rewrite, so the store never holds the new layout with the old movie.
  if (result == 0) {
    result = write_level_layout(current_level, packed);
    unlock_store();
  }
  if (result < 0) {
    log_message("LEVEL %04d NOT SAVED: %s\n", current_level, store_error_text(result));
    level_editor_message(result == STORE_READ_ONLY    ? "could not write level: store is read-only"
                         : result == STORE_DAMAGED    ? "could not write level: store is damaged"
                         : result == STORE_TEMP_IN_WAY ? "could not write level: levels.new in the way"
                         : result == STORE_BUSY       ? "store busy: another program writes it; try again"
                                                       : "could not write level");
    return;
  }
  if (result == LAYOUT_STORED_MOVIE_DELETED) {
    level_editor_message("level saved, old movie deleted");
    ed.level_modified = false;
    return;
  }
  level_editor_message("level saved");
  ed.level_modified = false;
  ed.leave_asked = false;
}

}  // namespace

bool level_rules_relaxed() { return key_held(SDLK_RALT) != 0; }

void fill_level_map(uint8_t* map, int code) {
  for (int i = 0; i < MAP_CELLS; ++i) {
    const int row = i / MAP_COLUMNS, column = i % MAP_COLUMNS;
    const bool border = row == 0 || row == MAP_ROWS - 1 || column < 2 || column > 25;
    map[i] = static_cast<uint8_t>(border ? CELL_BORDER : code);
  }
}

void level_editor_status_text(char* out) {
  int n = std::snprintf(out, EDITOR_LINE_WIDTH + 1,
                        "LEVEL %04d  L=LOAD W=WRITE ESC=EXIT 0-9 CHANGE LEVEL KP +- UP/DN LEVEL", current_level);
  if (n < 0) n = 0;
  for (int i = n; i < EDITOR_LINE_WIDTH; ++i) out[i] = ' ';
  out[EDITOR_LINE_WIDTH] = 0;
}

void level_editor_show_status() {
  level_editor_status_text(ed.message_line);
  draw_top_line();
  draw_text(CAPTION, 30, 457, white_index);
}

void level_editor_message(const char* text) {
  size_t length = std::strlen(text);
  if (length > EDITOR_LINE_WIDTH) length = EDITOR_LINE_WIDTH;
  const size_t left = (EDITOR_LINE_WIDTH - length) / 2;
  std::memset(ed.message_line, ' ', EDITOR_LINE_WIDTH);
  std::memcpy(ed.message_line + left, text, length);
  ed.message_line[EDITOR_LINE_WIDTH] = 0;
  ed.message_pending = true;
}

int level_editor_hit_test() {
  const int x = pointer_x, y = pointer_y;
  if (x >= 32 && x <= 607 && y >= 60 && y <= 419) return LEVEL_REGION_FIELD;
  if (y >= 450 && y <= 473 && x >= PALETTE_X) {
    const int k = (x - PALETTE_X) / PALETTE_STEP;
    if (k < LEVEL_PALETTE_CODES && (x - PALETTE_X) % PALETTE_STEP < 24) return LEVEL_REGION_PALETTE;
  }
  return LEVEL_REGION_NONE;
}

void level_editor_init() {
  ed.selected_cell_code = CELL_BRICK;
  ed.level_modified = false;
  ed.leave_asked = false;
  ed.message_pending = false;
  ed.status_countdown = 0;
}

void mark_false_brick(int x, int y) {
  // A dotted square inside the tile: brick stays brick-coloured around it.
  for (int k = 3; k <= 20; k += 2) {
    for (int edge_y : {y + 3, y + 20}) {
      if (uint8_t* row = screen_row(edge_y)) row[x + k] = white_index;
    }
    if (uint8_t* row = screen_row(y + k)) {
      row[x + 3] = white_index;
      row[x + 20] = white_index;
    }
  }
}

void level_editor_draw_screen() {
  clear_screen();
  draw_field(game_run);
  mark_false_bricks();
  draw_help_line();
  level_editor_show_status();
  for (int i = 0; i < LEVEL_PALETTE_CODES; ++i) draw_tile(129 + PALETTE_STEP * i, 451, i);
  mark_false_brick(129 + PALETTE_STEP * CELL_TRAP, 451);
  frame_palette_code(ed.selected_cell_code, COLOUR_WHITE);
  update_screen();
}

void level_editor_enter() {
  if (current_level == 0) current_level = 1;
  load_or_empty();
  ed.level_modified = false;
  ed.leave_asked = false;
  level_editor_draw_screen();
  SDL_ShowCursor(1);
  ed.status_countdown = 0;
  ed.field_redraw_count = 2;
}

void level_editor_step() {
  if (ed.message_pending) {
    draw_top_line();
    ed.message_pending = false;
    ed.status_countdown = MESSAGE_FRAMES - 1;
    if (ed.status_countdown == 0) level_editor_show_status();
  } else if (ed.status_countdown != 0) {
    if (--ed.status_countdown == 0) level_editor_show_status();
  }

  if (alt_held() && key_pressed(SDLK_f)) {
    ed.number_entry = false;
    fill_level_map(field.map, ed.selected_cell_code);
    ed.field_redraw_count = 2;
  }

  if (ed.field_redraw_count != 0) {
    --ed.field_redraw_count;
    draw_field(game_run);
    mark_false_bricks();
    update_screen();
  }

  const int region = level_editor_hit_test();

  if (pointer_clicks != 0) {
    ed.number_entry = false;
    ed.press_x = pointer_x;
    ed.press_y = pointer_y;
    ed.press_mask = pointer_clicks;
    ed.press_region = region;
    if (ed.press_region == LEVEL_REGION_PALETTE) select_code((pointer_x - PALETTE_X) / PALETTE_STEP);
  }

  if (pointer_buttons != 0) {
    ed.number_entry = false;
    if (ed.press_region == LEVEL_REGION_FIELD && region == LEVEL_REGION_FIELD) {
      // The stroke's value was decided by the buttons at the press.
      const int value = (ed.press_mask & 1) ? ed.selected_cell_code : CELL_EMPTY;
      const int cell = MAP_COLUMNS * ((pointer_y - FIELD_TOP) / 24 + 1) + (pointer_x - FIELD_LEFT) / 24 + 2;
      if (field.map[cell] != value) {
        field.map[cell] = static_cast<uint8_t>(value);
        // The neighbours' shading depends on this cell.
        redraw_cell(game_run, cell);
        redraw_cell(game_run, cell + 1);
        redraw_cell(game_run, cell + MAP_COLUMNS);
        redraw_cell(game_run, cell + MAP_COLUMNS + 1);
        for (int c : {cell, cell + 1, cell + MAP_COLUMNS, cell + MAP_COLUMNS + 1}) mark_if_false(c);
        ed.level_modified = true;
        ed.leave_asked = false;
      }
    }
  }

  for (int i = 0; i < LEVEL_PALETTE_CODES; ++i) {
    if (!key_held(SDLK_F1 + i)) continue;
    ed.number_entry = false;
    select_code(i);
  }
}

void level_editor_mode() {
  if (key_pressed(SDLK_ESCAPE) || key_pressed(SDLK_SPACE)) {
    // Unsaved work is pointed out once; the next press leaves all the same.
    if (ed.level_modified && !ed.leave_asked) {
      ed.leave_asked = true;
      ed.number_entry = false;
      level_editor_message(LEVEL_EDITOR_LEAVE_WARNING);
      return;
    }
    leave_editor();
    return;   // the rest belongs to the editor, which is no longer current
  } else if (key_pressed(SDLK_LEFT)) {
    change_level(-1, current_level > 1);
  } else if (key_pressed(SDLK_RIGHT)) {
    change_level(1, current_level < MAX_LEVEL);
  } else if (key_pressed(SDLK_UP)) {
    change_level(10, current_level < 391);
  } else if (key_pressed(SDLK_DOWN)) {
    change_level(-10, current_level > 10);
  }
  if (key_pressed(SDLK_PAGEUP)) change_level(100, current_level < 301);
  if (key_pressed(SDLK_PAGEDOWN)) change_level(-100, current_level > 100);

  number_keys();

  if (key_pressed(SDLK_KP_PLUS) || key_pressed(SDLK_EQUALS)) {
    if (ed.level_modified) {
      level_editor_message("Save or load before changing levels");
    } else if (current_level < MAX_LEVEL) {
      step_and_load(1);
    }
  } else if (key_pressed(SDLK_KP_MINUS) || key_pressed(SDLK_MINUS)) {
    if (ed.level_modified) {
      level_editor_message("Save or load before changing levels");
    } else {
      ed.number_entry = false;
      if (current_level > 1) step_and_load(-1);
    }
  } else if (key_pressed(SDLK_l) || key_pressed(SDLK_KP_ENTER) || key_pressed(SDLK_RETURN)) {
    ed.number_entry = false;
    if (current_level == 0) current_level = 1;
    if (ed.level_modified && !alt_held()) {
      level_editor_message("use alt-l to load over modified level");
    } else {
      load_or_empty();
      level_editor_show_status();
      ed.level_modified = false;
      ed.leave_asked = false;
      ed.field_redraw_count = 2;
    }
  }

  if (key_pressed(SDLK_w)) write_level();
}
