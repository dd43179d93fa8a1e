// SPDX-License-Identifier: GPL-2.0-or-later
// Menu screen, one-line text entry (player name) and key remapping.
#pragma once

#include "base/safe_files.h"

#include <cstddef>

struct Game;

constexpr int MENU_LINE_MAX = (640 - 140) / 8;   // characters from x 140 to the edge

void draw_menu(Game& game);
// The menu's lines for the game speed (F6) and the movement and dig keys.
void speed_menu_line(char* out, size_t out_size);
void keys_menu_line(char* out, size_t out_size);
void show_menu(Game& game);
// A change made on the menu that could not be kept: what (e.g. "KEYS NOT
// SAVED:") and the file with why (a FileStatus) below the menu's lines.
void menu_not_saved(const char* what, const char* path, FileStatus status);

// Name entry and key remapping are modal screens: each call draws the screen,
// opens it and returns; `then` runs once it is done, cancelled or not (not
// when Alt+x ends the program).
using ScreenDone = void (*)(Game& game);
void enter_player_name(Game& game, ScreenDone then);
void edit_text(Game& game, char* text, int max_length, const char* prompt, ScreenDone then);
// The character a key gives in text entry (letters as capitals), or 0.
char key_character(int key, bool shift);
void remap_keys(Game& game, ScreenDone then);   // Escape restores all six bindings
