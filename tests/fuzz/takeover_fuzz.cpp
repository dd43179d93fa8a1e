// SPDX-License-Identifier: GPL-2.0-or-later
// A take-over of any movie record at any tick: the recording goes on at a
// pair boundary inside the buffer, and stays on pairs while the player plays.
//
// Input: 2 bytes of ticks to demonstrate, then the movie record of a level
// with the built-in layout.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "play/field.h"
#include "play/hero.h"
#include "shell/replay.h"
#include "play/tick.h"
#include "shell/level_store.h"
#include "shell/modes.h"
#include "shell/movie.h"
#include "shell/startup.h"
#include "tests/fuzz/fuzz_dir.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_work_dir();
  sound_enabled = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int ticks = (data[0] << 8 | data[1]) % 6000;
  size_t movie_length = size - 2;
  if (movie_length > size_t(MOVIE_CAPACITY)) movie_length = MOVIE_CAPACITY;
  Game game{};
  game.store = fuzz::work_store();
  fuzz::put_file(game.store.path, reinterpret_cast<const uint8_t*>("BURK\0\0\0\0"), 8);
  const StoreChange records[2] = {{0, BUILTIN_LEVEL, PACKED_LEVEL_SIZE}, {1, data + 2, int(movie_length)}};
  if (write_records(game.store, records, 2) != StoreStatus::OK) abort();
  if (!headless_begin(game, 1, true, 0)) return 0;
  for (int t = 0; t < ticks && !game.run.hero_state.escaped && !game.run.hero_state.caught; t++) headless_frame(game, 0);
  take_over(game);
  const int cursor = game.movie.movie_cursor;
  if (cursor < MOVIE_HEADER || cursor % 2 != 1 || cursor + 1 >= MOVIE_CAPACITY) abort();
  if (game.run.in_control) {
    if (game.movie.movie_buffer[cursor] != 0) abort();
    for (int t = 0; t < 20; t++) headless_frame(game, 1 + t % 6);
    if (game.movie.movie_cursor % 2 != 1 || game.movie.movie_cursor + 1 >= MOVIE_CAPACITY) abort();
  }
  return 0;
}
