// SPDX-License-Identifier: GPL-2.0-or-later
// The player's run stored as the level's movie.
#pragma once
#include "shell/level_store.h"

struct Game;

// The run as the level's movie: write_record's result, OK also when there
// is nothing to write (level 0).
StoreStatus store_movie(Game& game);
// The run as the level's movie when it still beats the store's best at the
// moment of storing: judged under the store's lock (escaped, then score,
// then fewer ticks) against the movie stored there now, which another
// program may have written since the run began. OK with *not_better when
// the stored one stands (nothing written), or why the store failed (BUSY:
// ask again later).
StoreStatus store_best_run(Game& game, bool* not_better);
