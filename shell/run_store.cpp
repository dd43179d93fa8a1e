// SPDX-License-Identifier: GPL-2.0-or-later
// The player's run stored as the level's movie.
#include "shell/run_store.h"

#include "shell/game_run.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/replay.h"
#include "shell/user_files.h"

#include <cstring>

StoreStatus store_movie(Game& game) {
  uint8_t* buf = game.movie.movie_buffer;
  uint32_t s = uint32_t(game.run.scoring.score);
  for (int k = 0; k < 4; k++) buf[k] = uint8_t(s >> (8 * k));
  size_t n = strnlen(player_name, 16);
  memset(buf + 4, 0, 16);
  memcpy(buf + 4, player_name, n);
  if (game.run.level < 1 || game.run.level > LEVEL_COUNT) return StoreStatus::OK;
  int c = game.movie.movie_cursor;
  if (c < MOVIE_HEADER || c + 1 >= MOVIE_CAPACITY) return StoreStatus::OK;
  return write_record(game.store, movie_record(game.run.level), buf, c + 2);
}

// True when the movie stored for the current level now escapes with a score
// and time the run does not beat.
static bool stored_best_stands(Game& game) {
  static thread_local uint8_t stored[MOVIE_CAPACITY];
  int length = read_record(game.store, movie_record(game.run.level), stored, MOVIE_CAPACITY);
  if (length < MOVIE_HEADER + 2) return false;   // none: any run is the best
  uint8_t layout[PACKED_LEVEL_SIZE + 1];
  if (read_record(game.store, layout_record(game.run.level), layout, sizeof layout) != PACKED_LEVEL_SIZE) return false;
  // Replayed on a run of its own: the game's run and movie stay as they are.
  static thread_local Run run;
  static thread_local MovieState played;
  ReplayResult r;
  if (!replay_movie(run, played, game.run.level, layout, stored, length, &r) || r.outcome != OUTCOME_ESCAPED)
    return false;
  int best_score = read_movie_header(stored).score;
  int best_ticks = movie_ticks(stored, length);
  return !(game.run.scoring.score > best_score || (game.run.scoring.score == best_score && game.run.scoring.game_ticks < best_ticks));
}

StoreStatus store_best_run(Game& game, bool* not_better) {
  *not_better = false;
  if (game.run.level < 1 || game.run.level > LEVEL_COUNT) return StoreStatus::OK;   // level 0 is never written
  const StoreStatus locked = lock_store(game.store);
  if (locked != StoreStatus::OK) return locked;
  *not_better = stored_best_stands(game);
  const StoreStatus result = *not_better ? StoreStatus::OK : store_movie(game);
  unlock_store(game.store);
  return result;
}
