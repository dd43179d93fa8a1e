// SPDX-License-Identifier: GPL-2.0-or-later
// The player's run stored as the level's movie.
#pragma once
struct Game;

// The run as the level's movie: write_record's result, 0 also when there is
// nothing to write (level 0).
int store_movie(Game& game);
// The run as the level's movie when it still beats the store's best at the
// moment of storing: judged under the store's lock (escaped, then score,
// then fewer ticks) against the movie stored there now, which another
// program may have written since the run began. RUN_STORED, RUN_NOT_BETTER
// (nothing written), or a negative store code (STORE_BUSY: ask again later).
constexpr int RUN_STORED = 0;
constexpr int RUN_NOT_BETTER = 1;
int store_best_run(Game& game);
