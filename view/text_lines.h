// SPDX-License-Identifier: GPL-2.0-or-later
// The words the view draws: the top status line, the line under the field, text helpers.
#pragma once
#include <cstdint>

struct Run;

extern int32_t text_x, text_y;
// The name a player's run shows under the field (the shell's player name).
extern const char* shown_player_name;

// The centred words under the field: text (at most 26 characters), or with
// null the run's own: the player's name, or how to reach the menu.
void draw_bottom_line(const Run& run, const char* text);

void clear_status_lines();
void status_refresh(const Run& run);

void draw_text(const char* text, int x, int y, int colour);
void draw_text_at_cursor(const char* text);
void draw_menu_line(const char* text);
void draw_centred_line(const char* text);
