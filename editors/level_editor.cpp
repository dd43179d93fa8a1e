// SPDX-License-Identifier: GPL-2.0-or-later
// The level editor game mode: paint the field with the mouse, pick cell codes,
// undo and redo, move between level numbers and load levels.
#include "editors/level_editor.h"
#include "base/log.h"

#include <SDL/SDL.h>

#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <string>

#include "editors/level_name_entry.h"
#include "editors/level_rules.h"
#include "editors/level_test_play.h"
#include "editors/level_write.h"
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

namespace {

// Edits the live field in place, so game.run.field.map is the picture being painted, with no
// separate working copy. level_editor_enter loads a level and draws the screen; after that
// level_editor_step brings the top line up to date, redraws the field and follows the mouse, while
// level_editor_mode acts on keys. Both share the one LevelEditorState, where small counters and
// flags set by one are picked up by the other. Loads pass through load_or_empty, which also
// empties the undo history and sets the layout that later changes are compared with. Leaving and
// quitting share the flag leave_asked, so unsaved work is pointed out once for both.
constexpr int MESSAGE_FRAMES = 120;

LevelEditorState& ed = level_editor;

using LevelMap = std::array<uint8_t, MAP_CELLS>;
// The history copies whole fields with memcpy, taking the size from FieldState::map, so the two
// sizes must be equal.
static_assert(sizeof(LevelMap) == sizeof(FieldState::map));
// Undo and redo: the field before each stroke or fill, the oldest dropped
// when full.
std::array<LevelMap, LEVEL_EDITOR_UNDO_STEPS> undo_maps, redo_maps;
static_assert(LEVEL_EDITOR_UNDO_STEPS >= 20);


bool ctrl_held() { return key_held(SDLK_LCTRL) || key_held(SDLK_RCTRL); }

// Puts the field on top of a stack of maps. When all 64 slots are taken, the upper 63 move down by
// one, slot 0 is lost and the new map goes into slot 63.
void push_map(Game& game, std::array<LevelMap, LEVEL_EDITOR_UNDO_STEPS>& maps, int& steps) {
  if (steps == LEVEL_EDITOR_UNDO_STEPS) {
    std::memmove(&maps[0], &maps[1], sizeof(LevelMap) * (LEVEL_EDITOR_UNDO_STEPS - 1));
    --steps;
  }
  std::memcpy(maps[size_t(steps++)].data(), game.run.field.map, sizeof(FieldState::map));
}

// Before a change: the field as it is goes on the undo list, redo is gone.
void keep_undo_step(Game& game) {
  push_map(game, undo_maps, ed.undo_steps);
  ed.redo_steps = 0;
}

// Old steps belong to another layout and must not be undone into this one; the field as it stands
// becomes the one that changes are judged against.
void forget_history(Game& game) {
  ed.undo_steps = ed.redo_steps = 0;
  level_editor_saved(game);
}



// The early return matters because a held F-key calls this in each step: the frames are redrawn
// only when the pick changes.
void select_code(int code) {
  if (code == ed.selected_cell_code) return;
  level_editor_frame_code(ed.selected_cell_code, COLOUR_BLACK);
  ed.selected_cell_code = code;
  level_editor_frame_code(code, COLOUR_WHITE);
  view_reset();
}


// Turns a map index back into screen pixels. The map has two border columns on the left and one
// border row on top, hence the - 2 and - 1. Needed after redraw_cell, which draws the tile without
// the editor's mark.
void mark_if_false(Game& game, int cell) {
  if (game.run.field.map[cell] != CELL_TRAP) return;
  mark_false_brick(LEVEL_FIELD_LEFT + 24 * (cell % MAP_COLUMNS - 2), LEVEL_FIELD_TOP + 24 * (cell / MAP_COLUMNS - 1));
}


// A level that cannot be loaded is edited as an empty one. Its name and
// hint come with it.
void load_or_empty(Game& game) {
  // Name and hint are emptied first, so that a level without them, or one that fails to load, does
  // not keep those of the level before.
  ed.name[0] = ed.hint[0] = 0;
  ed.name_cleared = false;
  ed.save_asked = false;
  if (load_level(game, game.run.level) != LevelLoad::OK) {
    fill_level_map(game.run.field.map, CELL_EMPTY);
  } else {
    // The name and hint are looked up by level number together with the packed layout, so the map
    // has to be loaded before this.
    uint8_t packed[PACKED_LEVEL_SIZE];
    pack_level(game.run.field.map, packed);
    if (const char* name = level_name(game.run.level, packed)) copy_level_text(ed.name, sizeof ed.name, name);
    if (const char* hint = level_hint(game.run.level, packed)) copy_level_text(ed.hint, sizeof ed.hint, hint);
  }
  forget_history(game);
}

void redraw_whole_field() { ed.field_redraw_count = 2; }

// Compares whole maps instead of just setting the flag: undoing back to the layout last loaded or
// written makes the level count as unmodified again.
void set_modified(Game& game) { ed.level_modified = level_editor_unsaved(game); }

// One routine for both directions: the present field goes onto the opposite stack before the top
// map of the chosen stack replaces it, so each undo can be redone and the other way round. With an
// empty stack only a message is given and the field stays.
void undo_or_redo(Game& game, bool undo) {
  ed.number_entry = false;
  int& from = undo ? ed.undo_steps : ed.redo_steps;
  if (from == 0) {
    level_editor_message(game, undo ? "nothing to undo" : "nothing to redo");
    return;
  }
  auto& source = undo ? undo_maps : redo_maps;
  auto& target = undo ? redo_maps : undo_maps;
  push_map(game, target, undo ? ed.redo_steps : ed.undo_steps);
  std::memcpy(game.run.field.map, source[size_t(--from)].data(), sizeof(FieldState::map));
  set_modified(game);
  ed.leave_asked = ed.save_asked = false;
  redraw_whole_field();
}

// Changes only the number, not the field; the layout stays until a load. The countdown of 1 makes
// the next step show the status text with the new number.
void change_level(Game& game, int delta, bool allowed) {
  ed.number_entry = false;
  if (!allowed) return;
  game.run.level += delta;
  ed.status_countdown = 1;
}

// Unlike change_level this replaces the field at once, so the callers check for unsaved work and
// for the range of level numbers first.
void step_and_load(Game& game, int delta) {
  ed.status_countdown = 1;
  game.run.level += delta;
  load_or_empty(game);
  ed.level_modified = false;
  ed.leave_asked = false;
  ed.field_redraw_count = 2;
}

// The field may hold an edited layout, so the level is loaded afresh before play. If that number
// cannot be loaded, level 1 is taken instead.
void leave_editor(Game& game) {
  ed.number_entry = false;
  if (game.run.level == 0) game.run.level = 1;
  if (load_level(game, game.run.level) != LevelLoad::OK) {
    game.run.level = 1;
    load_level(game, 1);
  }
  clear_screen();
  request_mode(game, Mode::PLAY, game.run.level);
}

// Builds the number digit by digit: 1 and then 2 gives 1 * 10 + 2 = 12. The first digit replaces
// the old number, a leading 0 is ignored, and a result above LEVEL_COUNT falls back to 1 and ends
// the entry. One call takes at most one digit, and none while the level is modified.
void number_keys(Game& game) {
  if (ed.level_modified) return;
  for (int d = 0; d <= 9; ++d) {
    if (!key_pressed(SDLK_KP0 + d) && !key_pressed(SDLK_0 + d)) continue;
    if (d == 0 && !ed.number_entry) return;
    if (!ed.number_entry) {
      game.run.level = d;
      ed.number_entry = true;
    } else {
      game.run.level = game.run.level * 10 + d;
    }
    if (game.run.level > LEVEL_COUNT) {
      game.run.level = 1;
      ed.number_entry = false;
    }
    ed.status_countdown = 1;
    return;
  }
}


// --- painting ----------------------------------------------------------------------

// Floor division: a point left of or above the field gives a negative cell.
int cell_of(int pixel, int origin) { return (pixel - origin) >= 0 ? (pixel - origin) / 24 : -((origin - pixel + 23) / 24); }

// Cells outside the field are ignored, which keeps the border intact. A cell that already has the
// value is no change, so a stroke that alters nothing leaves no undo step. The first real change
// of a stroke saves the field before the cell is written; later cells join that same step, so one
// undo takes back the whole stroke.
void paint_cell(Game& game, int column, int row, int value) {
  if (column < 0 || column >= FIELD_COLUMNS || row < 0 || row >= FIELD_ROWS) return;
  const int cell = MAP_COLUMNS * (row + 1) + column + 2;
  if (game.run.field.map[cell] == value) return;
  if (!ed.stroke_changed) {
    keep_undo_step(game);
    ed.stroke_changed = true;
  }
  game.run.field.map[cell] = static_cast<uint8_t>(value);
  // The neighbours' shading depends on this cell.
  redraw_cell(game.run, cell);
  // The cells to the right and below may lie in the border when the painted cell is at the field's
  // edge; they are still inside the map.
  redraw_cell(game.run, cell + 1);
  redraw_cell(game.run, cell + MAP_COLUMNS);
  redraw_cell(game.run, cell + MAP_COLUMNS + 1);
  for (int c : {cell, cell + 1, cell + MAP_COLUMNS, cell + MAP_COLUMNS + 1}) mark_if_false(game, c);
  ed.level_modified = true;
  ed.leave_asked = false;
  ed.save_asked = false;
}

// Every cell on the way from one to the other.
void paint_line(Game& game, int c0, int r0, int c1, int r1, int value) {
  // Bresenham's line with one error term for both axes; dr is kept negative. From (0,0) to (3,1)
  // err starts at 3 - 1 = 2, and the cells painted are (0,0), (1,0), (2,1) and (3,1). Both ends
  // are painted, and equal ends give a single cell.
  const int dc = std::abs(c1 - c0), dr = -std::abs(r1 - r0);
  const int sc = c0 < c1 ? 1 : -1, sr = r0 < r1 ? 1 : -1;
  int err = dc + dr;
  for (;;) {
    paint_cell(game, c0, r0, value);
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
void follow_pointer(Game& game) {
  for (int i = 0; i < pointer_trail_count(); ++i) {
    const PointerPoint p = pointer_trail(i);
    // A second button going down during a stroke does not start a new one; region and value stay
    // as decided at the first press.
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
      // The region test has already limited x to one of the 12 tiles, so the quotient is a valid
      // code: x = 170 gives (170 - 128) / 32 = 1.
      if (ed.press_region == LEVEL_REGION_PALETTE) select_code((p.x - LEVEL_PALETTE_X) / LEVEL_PALETTE_STEP);
    }
    // Only a press that began in the field paints, so dragging in from the palette does nothing. A
    // point with no button down ends the stroke without painting.
    if (ed.stroke_active && p.buttons != 0 && ed.press_region == LEVEL_REGION_FIELD) {
      ed.number_entry = false;
      // With bit 1 in the press mask the picked code is painted; any other button erases.
      const int value = (ed.press_mask & 1) ? ed.selected_cell_code : CELL_EMPTY;
      if (level_editor_region_at(p.x, p.y) == LEVEL_REGION_FIELD) {
        const int column = cell_of(p.x, LEVEL_FIELD_LEFT), row = cell_of(p.y, LEVEL_FIELD_TOP);
        if (ed.have_last)
          paint_line(game, ed.last_column, ed.last_row, column, row, value);
        else
          paint_cell(game, column, row, value);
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


}  // namespace











// Sets the state before the first visit without loading or drawing; that is left to
// level_editor_enter.
void level_editor_init(Game&) {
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



// Loads the level afresh on each visit, so the field and its history start clean, while the picked
// palette code is kept from the visit before. Level 0 is turned into 1 before loading.
void level_editor_enter(Game& game) {
  if (game.run.level == 0) game.run.level = 1;
  load_or_empty(game);
  ed.level_modified = false;
  ed.leave_asked = false;
  // A stroke or typing left unfinished on an earlier visit is over.
  ed.stroke_active = ed.have_last = false;
  ed.entry = ENTRY_NONE;
  level_editor_draw_screen(game);
  SDL_ShowCursor(1);
  ed.status_countdown = 0;
  ed.field_redraw_count = 2;
}

void level_editor_step(Game& game) {
  // A waiting message wins over a running countdown. It is drawn now and the countdown set to 119,
  // so the status text returns in the 119th step after this one.
  if (ed.message_pending) {
    level_editor_draw_top_line();
    ed.message_pending = false;
    ed.status_countdown = MESSAGE_FRAMES - 1;
    if (ed.status_countdown == 0) level_editor_show_status(game);
  } else if (ed.status_countdown != 0) {
    if (--ed.status_countdown == 0) level_editor_show_status(game);
  }

  if (alt_held() && key_pressed(SDLK_f)) {
    ed.number_entry = false;
    keep_undo_step(game);
    fill_level_map(game.run.field.map, ed.selected_cell_code);
    ed.field_redraw_count = 2;
  }

  if (ed.field_redraw_count != 0) {
    --ed.field_redraw_count;
    draw_field(game.run);
    // Must follow draw_field, which paints over the marks.
    level_editor_mark_false_bricks(game);
    update_screen();
  }

  follow_pointer(game);

  if (ed.entry != ENTRY_NONE) return;   // F-keys are not typed text, but no code is picked meanwhile
  for (int i = 0; i < LEVEL_PALETTE_CODES; ++i) {
    if (!key_held(SDLK_F1 + i)) continue;
    ed.number_entry = false;
    select_code(i);
  }
}

// level_editor_message cuts longer texts at EDITOR_LINE_WIDTH, so a warning that grows past 72
// characters stops the build instead of losing its end.
constexpr bool fits_line(const char* words) { return std::char_traits<char>::length(words) <= EDITOR_LINE_WIDTH; }
static_assert(fits_line(LEVEL_EDITOR_LEAVE_WARNING) && fits_line(LEVEL_EDITOR_QUIT_WARNING) &&
              fits_line(LEVEL_EDITOR_CLOSE_WARNING), "the words fit the editor's line");

// Returns true to hold the quit back, which happens once per warning. The flag is the one Escape
// uses: after either warning the other way out is open too, until painting, undo or a load clears
// it.
static bool edited_level_holds_quit(Game& game, QuitBy how, bool testing) {
  if (!ed.level_modified || ed.leave_asked) return false;
  ed.leave_asked = true;
  ed.number_entry = false;
  const char* words = how == QuitBy::WINDOW ? LEVEL_EDITOR_CLOSE_WARNING : LEVEL_EDITOR_QUIT_WARNING;
  // A test play hides the editor's line and its W: the editor comes back to say it.
  if (testing)
    level_test_end_saying(words);
  else
    level_editor_message(game, words);
  return true;
}

bool level_editor_holds_quit(Game& game, QuitBy how) { return edited_level_holds_quit(game, how, false); }
bool level_test_holds_quit(Game& game, QuitBy how) { return edited_level_holds_quit(game, how, true); }

void level_editor_mode(Game& game) {
  // While a name or hint is typed, letters and digits are text, so no command below may see them.
  if (ed.entry != ENTRY_NONE) {
    level_name_entry_keys(game);
    return;
  }
  // Ctrl+Z undoes; Ctrl+Y or Ctrl+Shift+Z redoes. The return keeps the chord from reaching the
  // commands below.
  if (ctrl_held() && (key_pressed(SDLK_z) || key_pressed(SDLK_y))) {
    undo_or_redo(game, key_pressed(SDLK_z) && !level_editor_shift_held());
    return;
  }
  if (key_pressed(SDLK_ESCAPE) || key_pressed(SDLK_SPACE)) {
    // Unsaved work is pointed out once; the next press leaves all the same.
    if (ed.level_modified && !ed.leave_asked) {
      ed.leave_asked = true;
      ed.number_entry = false;
      level_editor_message(game, LEVEL_EDITOR_LEAVE_WARNING);
      return;
    }
    leave_editor(game);
    return;   // the rest belongs to the editor, which is no longer current
  } else if (key_pressed(SDLK_LEFT)) {
    change_level(game, -1, game.run.level > 1);
  } else if (key_pressed(SDLK_RIGHT)) {
    change_level(game, 1, game.run.level < LEVEL_COUNT);
  } else if (key_pressed(SDLK_UP)) {
    // The limits keep the jumps in range: from 390 one step up gives 400, from 11 one step down
    // gives 1.
    change_level(game, 10, game.run.level < 391);
  } else if (key_pressed(SDLK_DOWN)) {
    change_level(game, -10, game.run.level > 10);
  }
  if (key_pressed(SDLK_PAGEUP)) change_level(game, 100, game.run.level < 301);
  if (key_pressed(SDLK_PAGEDOWN)) change_level(game, -100, game.run.level > 100);

  number_keys(game);

  if (key_pressed(SDLK_KP_PLUS) || key_pressed(SDLK_EQUALS)) {
    if (ed.level_modified) {
      level_editor_message(game, "Save or load before changing levels");
    } else if (game.run.level < LEVEL_COUNT) {
      step_and_load(game, 1);
    }
  } else if (key_pressed(SDLK_KP_MINUS) || key_pressed(SDLK_MINUS)) {
    if (ed.level_modified) {
      level_editor_message(game, "Save or load before changing levels");
    } else {
      ed.number_entry = false;
      if (game.run.level > 1) step_and_load(game, -1);
    }
  } else if (key_pressed(SDLK_l) || key_pressed(SDLK_KP_ENTER) || key_pressed(SDLK_RETURN)) {
    ed.number_entry = false;
    if (game.run.level == 0) game.run.level = 1;
    // Loading throws away the edited field and its history, so a modified level needs Alt as well.
    if (ed.level_modified && !alt_held()) {
      level_editor_message(game, "use alt-l to load over modified level");
    } else {
      load_or_empty(game);
      level_editor_show_status(game);
      ed.level_modified = false;
      ed.leave_asked = false;
      ed.field_redraw_count = 2;
    }
  }

  if (key_pressed(SDLK_w)) level_editor_write(game);
  if (key_pressed(SDLK_n) && !alt_held()) {
    ed.number_entry = false;
    // The pause state is remembered here because typing a letter may toggle it;
    // level_name_entry_keys puts it back.
    ed.entry_paused = paused;
    level_name_entry_begin(ENTRY_NAME);
  } else if (key_pressed(SDLK_t)) {
    level_test_start(game);
  }
}

