// SPDX-License-Identifier: GPL-2.0-or-later
// The graphics editor (animator) game mode.
#pragma once
#include "shell/mode.h"

#include <cstdint>

struct Game;

extern int current_set;   // the set being edited, 0..3

// Tools, numbered like their buttons.
constexpr int TOOL_LINE = 1;
constexpr int TOOL_BOX = 2;
constexpr int TOOL_RECT = 3;
constexpr int TOOL_FILL = 4;
constexpr int TOOL_IDLE = 5;
constexpr int TOOL_DRAW = 6;

// Screen regions of animator_hit_test.
constexpr int ANIM_REGION_NONE = 0;
constexpr int ANIM_REGION_PALETTE = 1;
constexpr int ANIM_REGION_SHEET = 2;
constexpr int ANIM_REGION_GRID = 3;
constexpr int ANIM_REGION_BUTTONS = 4;
constexpr int ANIM_REGION_SLIDERS = 5;
constexpr int ANIM_REGION_COLOUR_BOX = 6;

// Kept from one visit of the editor to the next. The tiles, the colours and
// the brush are the tools' (editors/anim_tools.h).
struct AnimatorState {
  int current_tile;          // 0..95
  int tile_x, tile_y;        // where current_tile sits in the sheet
  int current_tool;
  int previous_tool;         // to return to after a box grab
  int pick_mode;             // 1 or 2: the next click takes the left or right colour
  int press_region;
  int press_x, press_y;
  int press_col, press_row;
  int previous_buttons;
  int previous_region;
  bool commit_pending;
  int shown_readout[2];
};
extern AnimatorState animator;

// Said once when Escape, Alt+x or closing the window would drop edits not saved.
constexpr const char* ANIMATOR_LEAVE_WARNING = "UNSAVED WORK: ESC AGAIN LEAVES";
constexpr const char* ANIMATOR_QUIT_WARNING = "UNSAVED WORK: ALT+X AGAIN QUITS";
constexpr const char* ANIMATOR_CLOSE_WARNING = "UNSAVED WORK: CLOSE AGAIN QUITS";
// Alt+x or the window closed in the animator with unsaved work: said, and
// held back once.
bool animator_holds_quit(Game& game, QuitBy how);

void animator_init(Game& game);
void animator_enter(Game& game);
void animator_step(Game& game);
void animator_mode(Game& game);

void animator_draw_screen();
void animator_draw_help();
int animator_hit_test();
int button_at();
bool draw_magnified(const uint8_t* tile);
void load_tile(uint8_t* buffer, int n);
void store_tile(int n, const uint8_t* buffer);
