// SPDX-License-Identifier: GPL-2.0-or-later
// The level chooser: the levels of a store in pages of twelve, each with its
// number, name, whether the player passed it, the best score and time, and
// a picture of its field. Keys, the mouse or a typed number pick one.
#pragma once
#include "base/paths.h"

struct Game;

constexpr int CHOOSER_COLUMNS = 4;
constexpr int CHOOSER_ROWS = 3;
constexpr int CHOOSER_PAGE = CHOOSER_COLUMNS * CHOOSER_ROWS;
// Where level slot i of a page has its picture (game pixels), 144 x 90.
constexpr int CHOOSER_PITCH = 158;   // from one column's picture to the next
constexpr int chooser_picture_x(int slot) { return 14 + CHOOSER_PITCH * (slot % CHOOSER_COLUMNS); }
constexpr int chooser_picture_y(int slot) { return 30 + 136 * (slot / CHOOSER_COLUMNS); }

// What the chooser lists: a store (its path) and from which level on the
// levels are the player's own. The game's own store unless set otherwise.
struct ChooserSource {
  char title[32];
  char store[PATH_SIZE];
  int own_from;   // 0: none
};
// Lists the store at path under title; a null path goes back to the store
// in use (the game's store), levels from 201 on the player's own.
void chooser_use_store(const char* title, const char* path, int own_from);
const ChooserSource& chooser_source(Game& game);

// What the player did: a level to play, its demonstration, or nothing.
enum class Chosen { PLAY, DEMONSTRATE, CANCEL };
using ChooserDone = void (*)(Game& game, Chosen how, int level);
// Opens the chooser on the page of level `at` as a modal screen; done runs
// once it closes (not when Alt+x ends the program).
void open_chooser(Game& game, int at, ChooserDone done);
// The level selected now, and whether the chooser is the screen shown (tests).
int chooser_selected();
bool chooser_open(Game& game);
