// SPDX-License-Identifier: GPL-2.0-or-later
// What the level editor keeps and shows: its state from visit to visit, its
// top line, and the field, palette and help lines drawn as the editor has them.
#pragma once
#include <cstdint>

#include "shell/level_names.h"

struct Game;

constexpr int EDITOR_LINE_WIDTH = 72;
constexpr int LEVEL_PALETTE_CODES = 12;

// Press regions.
constexpr int LEVEL_REGION_NONE = 0;
constexpr int LEVEL_REGION_PALETTE = 1;
constexpr int LEVEL_REGION_FIELD = 2;

// Kept from one visit of the editor to the next.
struct LevelEditorState {
  int selected_cell_code;      // 0..11, what the left button paints
  bool level_modified;         // painted since the last load or write
  bool number_entry;           // number keys extend the level number
  char message_line[EDITOR_LINE_WIDTH + 1];
  bool message_pending;
  int status_countdown;        // frames until the status text returns
  int field_redraw_count;      // frames in which the whole field is redrawn
  int press_x, press_y;
  int press_mask;              // buttons that went down at the press
  int press_region;
  bool leave_asked;            // unsaved work was pointed out on leaving
  bool save_asked;             // a save that deletes the best run was pointed out
  bool stroke_active;          // a button is down since a press
  bool stroke_changed;         // the stroke has painted (its undo step is kept)
  bool have_last;              // the stroke's last cell, while inside the field
  int last_column, last_row;
  int undo_steps, redo_steps;  // steps that undo and redo can take
  // The level's name and hint, loaded with it and written with it.
  char name[LEVEL_NAME_MAX + 1];
  char hint[LEVEL_HINT_MAX + 1];
  bool name_cleared;           // the name was typed away: a write takes its line out
  int entry;                   // ENTRY_NONE, ENTRY_NAME or ENTRY_HINT
  char entry_text[LEVEL_HINT_MAX + 1];
  bool entry_paused;           // the pause as it was before typing began
  bool testing;                // a test play of the edited layout runs
};
constexpr int ENTRY_NONE = 0;
constexpr int ENTRY_NAME = 1;
constexpr int ENTRY_HINT = 2;
constexpr int LEVEL_EDITOR_UNDO_STEPS = 64;
extern LevelEditorState level_editor;

// Where the field and the palette stand on the editor's screen.
constexpr int LEVEL_FIELD_LEFT = 32;
constexpr int LEVEL_FIELD_TOP = 60;
constexpr int LEVEL_PALETTE_X = 128;
constexpr int LEVEL_PALETTE_Y = 450;
constexpr int LEVEL_PALETTE_STEP = 32;

void level_editor_draw_screen(Game& game);
void level_editor_show_status(Game& game);
void level_editor_message(Game& game, const char* text);
// For the editor's own parts: the top line drawn as it now reads, the
// field kept as the one written, and either Shift held.
void level_editor_draw_top_line();
void level_editor_saved(Game& game);
bool level_editor_shift_held();
// The editor's help line above the top line, and the mark that tells false
// brick from brick while editing (play keeps it disguised).
constexpr const char* LEVEL_EDITOR_HELP =
    "MOUSE LEFT PAINTS, RIGHT ERASES  ALT-F FILL  ALT-L LOAD OVER  ALT-W OVERWRITE";
constexpr int LEVEL_EDITOR_HELP_Y = 8;
constexpr const char* LEVEL_EDITOR_KEYS = "CTRL-Z UNDO  CTRL-Y REDO  N NAME AND HINT  T TEST PLAY";
constexpr int LEVEL_EDITOR_KEYS_Y = 429;
constexpr const char* LEVEL_EDITOR_LEAVE_WARNING = "unsaved changes: w writes, esc or space again leaves";
constexpr const char* LEVEL_EDITOR_QUIT_WARNING = "unsaved changes: w writes, alt+x again quits";
constexpr const char* LEVEL_EDITOR_CLOSE_WARNING = "unsaved changes: w writes, closing again quits";
void mark_false_brick(int x, int y);
// The 72-character status text for the current level (out: 73 bytes).
void level_editor_status_text(Game& game, char* out);
int level_editor_hit_test();
int level_editor_region_at(int x, int y);
void fill_level_map(uint8_t* map, int code);
// Only the right Alt held while writing relaxes the level rules.
bool level_rules_relaxed();
// The field as last loaded or written differs from the one edited.
bool level_editor_unsaved(const Game& game);
// The frame around a palette code, in a colour (white: the code picked).
void level_editor_frame_code(int code, int colour);
// The field's false bricks get their mark again after the field was drawn.
void level_editor_mark_false_bricks(const Game& game);
