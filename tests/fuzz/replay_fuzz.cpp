// SPDX-License-Identifier: GPL-2.0-or-later
// Any movie record, replayed as a demonstration on the built-in level's
// layout and on any 180-byte layout, each twice: the run ends, stays in its
// buffers and comes out the same both times.
//
// Input: 180 bytes of layout, then the movie record (any length).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "play/field.h"
#include "shell/replay.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/startup.h"
#include "tests/fuzz/fuzz_dir.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::enter_work_dir();
  sound_enabled = false;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < PACKED_LEVEL_SIZE) return 0;
  size_t movie_length = size - PACKED_LEVEL_SIZE;
  if (movie_length > size_t(MOVIE_CAPACITY)) movie_length = MOVIE_CAPACITY;
  // Level 1: the built-in layout; level 2: the fuzzed one; both with the movie.
  Game game{};
  game.store = fuzz::work_store();
  fuzz::put_file(game.store.path, reinterpret_cast<const uint8_t*>("BURK\0\0\0\0"), 8);
  const uint8_t* fuzzed_movie = data + PACKED_LEVEL_SIZE;
  const StoreChange records[4] = {{0, BUILTIN_LEVEL, PACKED_LEVEL_SIZE},
                                  {1, fuzzed_movie, int(movie_length)},
                                  {2, data, PACKED_LEVEL_SIZE},
                                  {3, fuzzed_movie, int(movie_length)}};
  if (write_records(game.store, records, 4) != StoreStatus::OK) abort();
  for (int level = 1; level <= 2; level++) {
    ReplayResult first, second;
    const bool a = replay_level(game, level, &first);
    const bool b = replay_level(game, level, &second);
    if (a != b) abort();
    if (a && memcmp(&first, &second, sizeof first) != 0) abort();
    if (movie_length > 0 && level == 1 && !a) abort();
  }
  return 0;
}
