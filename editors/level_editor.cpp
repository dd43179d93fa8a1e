// SPDX-License-Identifier: GPL-2.0-or-later
// The level editor game mode: paint the field with the mouse, pick cell codes,
// move between level numbers, load, check and write levels.
#include "editors/level_editor.h"
#include "base/log.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "editors/level_rules.h"
#include "media/display.h"
#include "media/input.h"
#include "view/draw.h"
#include "play/field.h"
#include "play/hero.h"
#include "play/scoring.h"
#include "shell/game_run.h"
#include "shell/level_names.h"
#include "shell/level_store.h"
#include "shell/menu.h"
#include "shell/modes.h"
#include "shell/movie.h"
#include "shell/startup.h"
#include "shell/user_files.h"

#include <array>
#include <cstdlib>

LevelEditorState level_editor;

namespace {

constexpr int TOP_LINE_X = 32;
constexpr int TOP_LINE_Y = 24;
constexpr int FIELD_LEFT = 32;
constexpr int FIELD_TOP = 60;
constexpr int PALETTE_X = 128;
constexpr int PALETTE_Y = 450;
constexpr int PALETTE_STEP = 32;
constexpr int MESSAGE_FRAMES = 120;
constexpr char CAPTION[] = "F1 - F12 ->";

static_assert(FIELD_LEFT + 24 * FIELD_COLUMNS - 1 == 607 && FIELD_TOP + 24 * FIELD_ROWS - 1 == 419);

LevelEditorState& ed = level_editor;

using LevelMap = std::array<uint8_t, MAP_CELLS>;
static_assert(sizeof(LevelMap) == sizeof game_run.field.map);
// Undo and redo: the field before each stroke or fill, the oldest dropped
// when full.
std::array<LevelMap, LEVEL_EDITOR_UNDO_STEPS> undo_maps, redo_maps;
static_assert(LEVEL_EDITOR_UNDO_STEPS >= 20);
// The field as last loaded or written: what "modified" is judged against.
LevelMap saved_map;
// The layout being test-played, given back to the editor afterwards.
LevelMap test_map;


// A bounded copy, cut to fit.
void copy_text(char* out, size_t out_size, const char* text) {
  const size_t n = strnlen(text, out_size - 1);
  std::memcpy(out, text, n);
  out[n] = 0;
}
bool ctrl_held() { return key_held(SDLK_LCTRL) || key_held(SDLK_RCTRL); }
bool shift_held() { return key_held(SDLK_LSHIFT) || key_held(SDLK_RSHIFT); }

void push_map(std::array<LevelMap, LEVEL_EDITOR_UNDO_STEPS>& maps, int& steps) {
  if (steps == LEVEL_EDITOR_UNDO_STEPS) {
    std::memmove(&maps[0], &maps[1], sizeof(LevelMap) * (LEVEL_EDITOR_UNDO_STEPS - 1));
    --steps;
  }
  std::memcpy(maps[size_t(steps++)].data(), game_run.field.map, sizeof game_run.field.map);
}

// Before a change: the field as it is goes on the undo list, redo is gone.
void keep_undo_step() {
  push_map(undo_maps, ed.undo_steps);
  ed.redo_steps = 0;
}

void forget_history() {
  ed.undo_steps = ed.redo_steps = 0;
  std::memcpy(saved_map.data(), game_run.field.map, sizeof game_run.field.map);
}

void draw_top_line() {
  draw_text(ed.message_line, TOP_LINE_X, TOP_LINE_Y, white_index);
  view.top_line_changed = true;
}

void frame_palette_code(int code, int colour) {
  frame_square(PALETTE_X + PALETTE_STEP * code, PALETTE_Y, 25, colour);
}

void select_code(int code) {
  if (code == ed.selected_cell_code) return;
  frame_palette_code(ed.selected_cell_code, COLOUR_BLACK);
  ed.selected_cell_code = code;
  frame_palette_code(code, COLOUR_WHITE);
  view_reset();
}

// The field's false bricks get their mark again after the field was drawn.
void mark_false_bricks() {
  for (int r = 0; r < FIELD_ROWS; ++r)
    for (int c = 0; c < FIELD_COLUMNS; ++c)
      if (game_run.field.map[MAP_COLUMNS * (r + 1) + c + 2] == CELL_TRAP) mark_false_brick(FIELD_LEFT + 24 * c, FIELD_TOP + 24 * r);
}

void mark_if_false(int cell) {
  if (game_run.field.map[cell] != CELL_TRAP) return;
  mark_false_brick(FIELD_LEFT + 24 * (cell % MAP_COLUMNS - 2), FIELD_TOP + 24 * (cell / MAP_COLUMNS - 1));
}

void draw_help_line() {
  const int length = static_cast<int>(std::strlen(LEVEL_EDITOR_HELP));
  draw_text(LEVEL_EDITOR_HELP, 320 - 8 * (length / 2), LEVEL_EDITOR_HELP_Y, white_index);
}

// A level that cannot be loaded is edited as an empty one. Its name and
// hint come with it.
void load_or_empty() {
  ed.name[0] = ed.hint[0] = 0;
  ed.name_cleared = false;
  ed.save_asked = false;
  if (!load_level(game_run.level)) {
    fill_level_map(game_run.field.map, CELL_EMPTY);
  } else {
    uint8_t packed[PACKED_LEVEL_SIZE];
    pack_level(game_run.field.map, packed);
    if (const char* name = level_name(game_run.level, packed)) copy_text(ed.name, sizeof ed.name, name);
    if (const char* hint = level_hint(game_run.level, packed)) copy_text(ed.hint, sizeof ed.hint, hint);
  }
  forget_history();
}

void redraw_whole_field() { ed.field_redraw_count = 2; }

void set_modified() { ed.level_modified = std::memcmp(game_run.field.map, saved_map.data(), sizeof game_run.field.map) != 0; }

void undo_or_redo(bool undo) {
  ed.number_entry = false;
  int& from = undo ? ed.undo_steps : ed.redo_steps;
  if (from == 0) {
    level_editor_message(undo ? "nothing to undo" : "nothing to redo");
    return;
  }
  auto& source = undo ? undo_maps : redo_maps;
  auto& target = undo ? redo_maps : undo_maps;
  push_map(target, undo ? ed.redo_steps : ed.undo_steps);
  std::memcpy(game_run.field.map, source[size_t(--from)].data(), sizeof game_run.field.map);
  set_modified();
  ed.leave_asked = ed.save_asked = false;
  redraw_whole_field();
}

void change_level(int delta, bool allowed) {
  ed.number_entry = false;
  if (!allowed) return;
  game_run.level += delta;
  ed.status_countdown = 1;
}

void step_and_load(int delta) {
  ed.status_countdown = 1;
  game_run.level += delta;
  load_or_empty();
  ed.level_modified = false;
  ed.leave_asked = false;
  ed.field_redraw_count = 2;
}

void leave_editor() {
  ed.number_entry = false;
  if (game_run.level == 0) game_run.level = 1;
  if (!load_level(game_run.level)) {
    game_run.level = 1;
    load_level(1);
  }
  clear_screen();
  change_mode(Mode::PLAY, game_run.level);
}

void number_keys() {
  if (ed.level_modified) return;
  for (int d = 0; d <= 9; ++d) {
    if (!key_pressed(SDLK_KP0 + d) && !key_pressed(SDLK_0 + d)) continue;
    if (d == 0 && !ed.number_entry) return;
    if (!ed.number_entry) {
      game_run.level = d;
      ed.number_entry = true;
    } else {
      game_run.level = game_run.level * 10 + d;
    }
    if (game_run.level > LEVEL_COUNT) {
      game_run.level = 1;
      ed.number_entry = false;
    }
    ed.status_countdown = 1;
    return;
  }
}

// The base name of the store, for the save message.
const char* store_file_name() {
  const char* slash = std::strrchr(levels_path, '/');
  return slash ? slash + 1 : levels_path;
}

// The words beside the store for the layout written, in the file and in
// the names the game shows: an edit keeps the level's name and hint.
bool write_words(const uint8_t* packed) {
  char path[PATH_SIZE];
  if (!ed.name[0]) {
    if (!ed.name_cleared) return true;
    // The level loses the words it had.
    if (!names_path_beside(levels_path, path, sizeof path) || !write_level_name(path, game_run.level, packed, ""))
      return false;
    forget_level_name(game_run.level);
    ed.name_cleared = false;
    return true;
  }
  char words[LEVEL_NAME_MAX + LEVEL_HINT_MAX + 8];
  std::snprintf(words, sizeof words, "%.*s:%s%.*s", LEVEL_NAME_MAX, ed.name, ed.hint[0] ? " " : "", LEVEL_HINT_MAX,
                ed.hint);
  if (!names_path_beside(levels_path, path, sizeof path) || !write_level_name(path, game_run.level, packed, words))
    return false;
  char line[LEVEL_NAME_MAX + LEVEL_HINT_MAX + 32];
  std::snprintf(line, sizeof line, "%03d %08x %s", game_run.level, unsigned(layout_fingerprint(packed)), words);
  add_level_name_line(line);
  ed.name_cleared = false;
  return true;
}

void write_level() {
  ed.number_entry = false;
  if (const char* broken = validate_level(game_run.field.map, level_rules_relaxed())) {
    level_editor_message(broken);
    return;
  }
  if (game_run.level == 0) {
    level_editor_message("cannot write level 0");
    return;
  }
  const int record = layout_record(game_run.level);
  auto not_saved = [](int result) {
    log_message("LEVEL %04d NOT SAVED: %s\n", game_run.level, store_error_text(result));
    level_editor_message(result == STORE_READ_ONLY    ? "could not write level: store is read-only"
                         : result == STORE_DAMAGED    ? "could not write level: store is damaged"
                         : result == STORE_TEMP_IN_WAY ? "could not write level: levels.new in the way"
                         : result == STORE_BUSY       ? "store busy: another program writes it; try again"
                                                       : "could not write level");
  };
  // No other writer between the look at the old level and the rename.
  int result = lock_store();
  if (result < 0) {
    not_saved(result);
    return;
  }
  uint8_t old_layout[PACKED_LEVEL_SIZE + 1];
  // A read error counts as an absent record: the write is tried.
  const int old_length = read_record(record, old_layout, sizeof old_layout);
  if (!alt_held() && old_length > 0) {
    unlock_store();
    level_editor_message("use alt-w to overwrite existing level");
    return;
  }
  uint8_t packed[PACKED_LEVEL_SIZE];
  pack_level(game_run.field.map, packed);
  const bool same_layout = old_length == PACKED_LEVEL_SIZE && std::memcmp(old_layout, packed, PACKED_LEVEL_SIZE) == 0;
  char said[160];   // cut to the line by level_editor_message
  if (same_layout) {
    // Only the words changed: the layout and its best run stay as they are.
    unlock_store();
    const bool clearing = !ed.name[0] && ed.name_cleared;
    if (!write_words(packed)) {
      level_editor_message("could not write the name to levelnames.txt");
      return;
    }
    std::snprintf(said, sizeof said, clearing ? "took the name of level %d out of levelnames.txt"
                                              : "saved the name of level %d in levelnames.txt",
                  game_run.level);
  } else {
    uint8_t movie_bytes[MOVIE_HEADER];
    if (!ed.save_asked && read_record(movie_record(game_run.level), movie_bytes, MOVIE_HEADER) == MOVIE_HEADER) {
      // The best run was played on the old layout: say what goes before it goes.
      unlock_store();
      const MovieHeader h = read_movie_header(movie_bytes);
      char warning[160];
      std::snprintf(warning, sizeof warning, "w again deletes the best run of %s (%d points) and saves", h.name,
                    int(h.score));
      ed.save_asked = true;
      level_editor_message(warning);
      return;
    }
    // The old movie was played on the old layout: it goes in the same
    // rewrite, so the store never holds the new layout with the old movie.
    result = write_level_layout(game_run.level, packed);
    unlock_store();
    if (result < 0) {
      not_saved(result);
      return;
    }
    const bool words = ed.name[0] != 0;
    const bool words_written = write_words(packed);
    std::snprintf(said, sizeof said, "saved level %d%s in %.24s%s", game_run.level,
                  !words ? "" : words_written ? " and its name" : " (not its name)", store_file_name(),
                  result == LAYOUT_STORED_MOVIE_DELETED ? ", best run deleted" : "");
  }
  level_editor_message(said);
  std::memcpy(saved_map.data(), game_run.field.map, sizeof game_run.field.map);
  ed.level_modified = false;
  ed.leave_asked = false;
  ed.save_asked = false;
}

// --- painting ----------------------------------------------------------------------

// Floor division: a point left of or above the field gives a negative cell.
int cell_of(int pixel, int origin) { return (pixel - origin) >= 0 ? (pixel - origin) / 24 : -((origin - pixel + 23) / 24); }

void paint_cell(int column, int row, int value) {
  if (column < 0 || column >= FIELD_COLUMNS || row < 0 || row >= FIELD_ROWS) return;
  const int cell = MAP_COLUMNS * (row + 1) + column + 2;
  if (game_run.field.map[cell] == value) return;
  if (!ed.stroke_changed) {
    keep_undo_step();
    ed.stroke_changed = true;
  }
  game_run.field.map[cell] = static_cast<uint8_t>(value);
  // The neighbours' shading depends on this cell.
  redraw_cell(game_run, cell);
  redraw_cell(game_run, cell + 1);
  redraw_cell(game_run, cell + MAP_COLUMNS);
  redraw_cell(game_run, cell + MAP_COLUMNS + 1);
  for (int c : {cell, cell + 1, cell + MAP_COLUMNS, cell + MAP_COLUMNS + 1}) mark_if_false(c);
  ed.level_modified = true;
  ed.leave_asked = false;
  ed.save_asked = false;
}

// Every cell on the way from one to the other.
void paint_line(int c0, int r0, int c1, int r1, int value) {
  const int dc = std::abs(c1 - c0), dr = -std::abs(r1 - r0);
  const int sc = c0 < c1 ? 1 : -1, sr = r0 < r1 ? 1 : -1;
  int err = dc + dr;
  for (;;) {
    paint_cell(c0, r0, value);
    if (c0 == c1 && r0 == r1) return;
    const int e2 = 2 * err;
    if (e2 >= dr) {
      err += dr;
      c0 += sc;
    }
    if (e2 <= dc) {
      err += dc;
      r0 += sr;
    }
  }
}

// The frame's pointer events in order: a click paints however short, a
// drag paints every cell between the points it passed.
void follow_pointer() {
  for (int i = 0; i < pointer_trail_count(); ++i) {
    const PointerPoint p = pointer_trail(i);
    if (p.pressed && !ed.stroke_active) {
      ed.number_entry = false;
      ed.stroke_active = true;
      ed.stroke_changed = false;
      ed.have_last = false;
      ed.press_x = p.x;
      ed.press_y = p.y;
      // The stroke's value is decided by the buttons pressed in its frame.
      ed.press_mask = pointer_clicks ? pointer_clicks : p.buttons;
      ed.press_region = level_editor_region_at(p.x, p.y);
      if (ed.press_region == LEVEL_REGION_PALETTE) select_code((p.x - PALETTE_X) / PALETTE_STEP);
    }
    if (ed.stroke_active && p.buttons != 0 && ed.press_region == LEVEL_REGION_FIELD) {
      ed.number_entry = false;
      const int value = (ed.press_mask & 1) ? ed.selected_cell_code : CELL_EMPTY;
      if (level_editor_region_at(p.x, p.y) == LEVEL_REGION_FIELD) {
        const int column = cell_of(p.x, FIELD_LEFT), row = cell_of(p.y, FIELD_TOP);
        if (ed.have_last)
          paint_line(ed.last_column, ed.last_row, column, row, value);
        else
          paint_cell(column, row, value);
        ed.have_last = true;
        ed.last_column = column;
        ed.last_row = row;
      } else {
        ed.have_last = false;   // it stops outside and goes on where it comes back
      }
    }
    if (p.buttons == 0) {
      ed.stroke_active = false;
      ed.have_last = false;
    }
  }
}

// --- name and hint -------------------------------------------------------------------

void show_entry() {
  const char* prompt = ed.entry == ENTRY_NAME ? "name: " : "hint: ";
  const size_t room = EDITOR_LINE_WIDTH - 7;
  const size_t n = std::strlen(ed.entry_text);
  const char* shown = n > room ? ed.entry_text + (n - room) : ed.entry_text;   // the end being typed
  std::snprintf(ed.message_line, sizeof ed.message_line, "%s%.*s<", prompt, int(room), shown);
  for (size_t i = std::strlen(ed.message_line); i < EDITOR_LINE_WIDTH; ++i) ed.message_line[i] = ' ';
  ed.message_line[EDITOR_LINE_WIDTH] = 0;
  ed.message_pending = false;
  ed.status_countdown = 0;
  draw_top_line();
}

void begin_entry(int which) {
  ed.entry = which;
  copy_text(ed.entry_text, sizeof ed.entry_text, which == ENTRY_NAME ? ed.name : ed.hint);
  show_entry();
}

// Keys go into the text while it is typed; Return takes it, Escape drops
// both name and hint as typed.
void entry_keys() {
  static char typed_name[LEVEL_NAME_MAX + 1];
  paused = ed.entry_paused;   // a 'p' typed is a letter, not the pause
  const size_t max = ed.entry == ENTRY_NAME ? LEVEL_NAME_MAX : LEVEL_HINT_MAX;
  for (int i = 0; i < pressed_count(); ++i) {
    const int key = pressed_key(i);
    size_t n = std::strlen(ed.entry_text);
    if (key == SDLK_ESCAPE) {
      ed.entry = ENTRY_NONE;
      level_editor_message("name and hint left as they were");
      return;
    }
    if (key == SDLK_RETURN || key == SDLK_KP_ENTER) {
      if (ed.entry == ENTRY_NAME) {
        copy_text(typed_name, sizeof typed_name, ed.entry_text);
        begin_entry(ENTRY_HINT);
        continue;
      }
      ed.entry = ENTRY_NONE;
      const bool changed = std::strcmp(typed_name, ed.name) != 0 || std::strcmp(ed.entry_text, ed.hint) != 0;
      if (!typed_name[0] && ed.name[0]) ed.name_cleared = true;
      copy_text(ed.name, sizeof ed.name, typed_name);
      copy_text(ed.hint, sizeof ed.hint, ed.name[0] ? ed.entry_text : "");
      if (changed) {
        ed.level_modified = true;
        ed.leave_asked = false;
      }
      level_editor_message(ed.name[0] ? "name and hint kept with the level: alt-w writes them"
                                      : "no name: the level is written without one");
      return;
    }
    if (key == SDLK_BACKSPACE) {
      if (n > 0) ed.entry_text[n - 1] = 0;
      continue;
    }
    char c = key_character(key, shift_held());
    if (!c || n >= max) continue;
    if (ed.entry == ENTRY_NAME && (c == ':' || (c == ' ' && n == 0))) continue;   // the name ends at a colon
    ed.entry_text[n] = c;
    ed.entry_text[n + 1] = 0;
  }
  show_entry();
}

// --- test play ------------------------------------------------------------------------

void start_test_play() {
  ed.number_entry = false;
  if (const char* broken = validate_level(game_run.field.map, true)) {
    level_editor_message(broken);
    return;
  }
  std::memcpy(test_map.data(), game_run.field.map, sizeof game_run.field.map);
  ed.testing = true;
  clear_screen();
  change_mode(Mode::LEVEL_TEST);
}

void end_test_play(const char* said) {
  end_run();
  std::memcpy(game_run.field.map, test_map.data(), sizeof game_run.field.map);
  ed.testing = false;
  take_mode(Mode::LEVEL_EDITOR);   // back to the level as it is being edited
  level_editor_draw_screen();
  SDL_ShowCursor(1);
  ed.field_redraw_count = 2;
  level_editor_message(said);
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
                        "LEVEL %04d  L=LOAD W=WRITE ESC=EXIT 0-9 CHANGE LEVEL KP +- UP/DN LEVEL", game_run.level);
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

int level_editor_hit_test() { return level_editor_region_at(pointer_x, pointer_y); }

int level_editor_region_at(int x, int y) {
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
  ed.save_asked = false;
  ed.stroke_active = false;
  ed.entry = ENTRY_NONE;
  ed.testing = false;
  ed.undo_steps = ed.redo_steps = 0;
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
  draw_text(LEVEL_EDITOR_KEYS, 320 - 4 * int(std::strlen(LEVEL_EDITOR_KEYS)), LEVEL_EDITOR_KEYS_Y, white_index);
  level_editor_show_status();
  for (int i = 0; i < LEVEL_PALETTE_CODES; ++i) draw_tile(129 + PALETTE_STEP * i, 451, i);
  mark_false_brick(129 + PALETTE_STEP * CELL_TRAP, 451);
  frame_palette_code(ed.selected_cell_code, COLOUR_WHITE);
  update_screen();
}

void level_editor_enter() {
  if (game_run.level == 0) game_run.level = 1;
  load_or_empty();
  ed.level_modified = false;
  ed.leave_asked = false;
  // A stroke or typing left unfinished on an earlier visit is over.
  ed.stroke_active = ed.have_last = false;
  ed.entry = ENTRY_NONE;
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
    keep_undo_step();
    fill_level_map(game_run.field.map, ed.selected_cell_code);
    ed.field_redraw_count = 2;
  }

  if (ed.field_redraw_count != 0) {
    --ed.field_redraw_count;
    draw_field(game_run);
    mark_false_bricks();
    update_screen();
  }

  follow_pointer();

  if (ed.entry != ENTRY_NONE) return;   // F-keys are not typed text, but no code is picked meanwhile
  for (int i = 0; i < LEVEL_PALETTE_CODES; ++i) {
    if (!key_held(SDLK_F1 + i)) continue;
    ed.number_entry = false;
    select_code(i);
  }
}

constexpr bool fits_line(const char* words) { return std::char_traits<char>::length(words) <= EDITOR_LINE_WIDTH; }
static_assert(fits_line(LEVEL_EDITOR_LEAVE_WARNING) && fits_line(LEVEL_EDITOR_QUIT_WARNING) &&
              fits_line(LEVEL_EDITOR_CLOSE_WARNING), "the words fit the editor's line");

bool level_editor_holds_quit(QuitBy how) {
  if (mode_now() != Mode::LEVEL_EDITOR || !ed.level_modified || ed.leave_asked) return false;
  ed.leave_asked = true;
  ed.number_entry = false;
  level_editor_message(how == QuitBy::WINDOW ? LEVEL_EDITOR_CLOSE_WARNING : LEVEL_EDITOR_QUIT_WARNING);
  return true;
}

void level_editor_mode() {
  if (ed.entry != ENTRY_NONE) {
    entry_keys();
    return;
  }
  if (ctrl_held() && (key_pressed(SDLK_z) || key_pressed(SDLK_y))) {
    undo_or_redo(key_pressed(SDLK_z) && !shift_held());
    return;
  }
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
    change_level(-1, game_run.level > 1);
  } else if (key_pressed(SDLK_RIGHT)) {
    change_level(1, game_run.level < LEVEL_COUNT);
  } else if (key_pressed(SDLK_UP)) {
    change_level(10, game_run.level < 391);
  } else if (key_pressed(SDLK_DOWN)) {
    change_level(-10, game_run.level > 10);
  }
  if (key_pressed(SDLK_PAGEUP)) change_level(100, game_run.level < 301);
  if (key_pressed(SDLK_PAGEDOWN)) change_level(-100, game_run.level > 100);

  number_keys();

  if (key_pressed(SDLK_KP_PLUS) || key_pressed(SDLK_EQUALS)) {
    if (ed.level_modified) {
      level_editor_message("Save or load before changing levels");
    } else if (game_run.level < LEVEL_COUNT) {
      step_and_load(1);
    }
  } else if (key_pressed(SDLK_KP_MINUS) || key_pressed(SDLK_MINUS)) {
    if (ed.level_modified) {
      level_editor_message("Save or load before changing levels");
    } else {
      ed.number_entry = false;
      if (game_run.level > 1) step_and_load(-1);
    }
  } else if (key_pressed(SDLK_l) || key_pressed(SDLK_KP_ENTER) || key_pressed(SDLK_RETURN)) {
    ed.number_entry = false;
    if (game_run.level == 0) game_run.level = 1;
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
  if (key_pressed(SDLK_n) && !alt_held()) {
    ed.number_entry = false;
    ed.entry_paused = paused;
    begin_entry(ENTRY_NAME);
  } else if (key_pressed(SDLK_t)) {
    start_test_play();
  }
}

void level_test_mode() {
  if (key_pressed(SDLK_ESCAPE) || key_pressed(SDLK_q)) {
    end_test_play("test play ended, nothing stored");
    return;
  }
  char said[160];   // cut to the line by level_editor_message
  if (game_run.hero_state.escaped || game_run.hero_state.caught) {
    const int ticks = game_run.scoring.game_ticks;
    std::snprintf(said, sizeof said, "test play: %s at %d.%02d with %d points, nothing stored",
                  game_run.hero_state.escaped ? "escaped" : "caught", ticks / 60, ticks % 60, game_run.scoring.score);
    end_test_play(said);
  } else if (key_pressed(SDLK_k)) {
    restart_run();
  }
}
