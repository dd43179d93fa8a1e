// SPDX-License-Identifier: GPL-2.0-or-later
// A game of one's own.
#include "shell/game.h"

#include "play/field.h"

#include <cstring>

// Plays a level's movie back headlessly from a store opened once for it, or from the built-in
// level and movie when the level is 0. A newly opened store replaces the one before it;
// game_begin_demonstration then loads layout and movie into a replay, and game_step moves that
// replay on by one tick per call.
int game_open_store(Game& game, const char* path) {
  game_close_store(game);
  const int opened = open_store_reader(&game.store, path);
  game.store_open = opened == 0;
  return opened;
}

void game_close_store(Game& game) {
  if (game.store_open) close_store_reader(&game.store);
  game.store_open = false;
}

bool game_begin_demonstration(Game& game, int level) {
  // Read into the game's own buffer first: begin_replay copies from it.
  static_assert(sizeof game.movie.movie_buffer == MOVIE_CAPACITY, "a whole movie record");
  // The spare byte lets a record longer than a layout be told apart and refused.
  uint8_t layout[PACKED_LEVEL_SIZE + 1];
  uint8_t* bytes = game.movie.movie_buffer;
  int length = BUILTIN_MOVIE_LENGTH;
  if (level == 0) {
    memcpy(layout, BUILTIN_LEVEL, PACKED_LEVEL_SIZE);
    memcpy(bytes, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH);
  } else {
    if (!game.store_open || level < 1 || level > LEVEL_COUNT) return false;
    if (reader_record(game.store, layout_record(level), layout, sizeof layout) != PACKED_LEVEL_SIZE) return false;
    length = reader_record(game.store, movie_record(level), bytes, MOVIE_CAPACITY);
  }
  return begin_replay(game.run, game.movie, level, layout, bytes, length, &game.progress);
}

bool game_step(Game& game) { return replay_tick(game.run, game.movie, &game.progress); }
