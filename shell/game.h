// SPDX-License-Identifier: GPL-2.0-or-later
// A game of one's own: a run, the movie played on it, and the level store
// it plays from, all in one value. The frame loop plays the program's game
// (game_run, movie, levels_path); a Game plays beside it and touches none
// of them, so two games step in one process, or in two threads, side by side.
#pragma once
#include "play/run.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/replay.h"

struct Game {
  Run run;
  MovieState movie;
  StoreReader store;
  bool store_open;
  ReplayProgress progress;
};

// Opens the store the game plays: 0 or a store code (store_error_text).
int game_open_store(Game& game, const char* path);
void game_close_store(Game& game);
// Begins a demonstration of the level's movie from the game's store (level
// 0: the built-in one); false when the level or its movie cannot be read.
bool game_begin_demonstration(Game& game, int level);
// One tick of the demonstration; false once it has ended, and
// game.progress.result then tells how.
bool game_step(Game& game);
