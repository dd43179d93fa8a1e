// SPDX-License-Identifier: GPL-2.0-or-later
// Menu screen, one-line text entry (player name) and key remapping.
#pragma once

void draw_menu();
void show_menu();
void enter_player_name();
void edit_text(char* text, int max_length, const char* prompt);
void remap_keys();
bool ask_key(const char* prompt, int* binding);   // true: Escape cancelled
