// SPDX-License-Identifier: GPL-2.0-or-later
// Menu screen, one-line text entry (player name) and key remapping.
#pragma once

#include <cstddef>

constexpr int MENU_LINE_MAX = (640 - 140) / 8;   // characters from x 140 to the edge

void draw_menu();
// The menu's lines for the game speed (F6) and the movement and dig keys.
void speed_menu_line(char* out, size_t out_size);
void keys_menu_line(char* out, size_t out_size);
void show_menu();
void enter_player_name();
void edit_text(char* text, int max_length, const char* prompt);
void remap_keys();
bool ask_key(const char* prompt, int* binding);   // true: Escape cancelled
