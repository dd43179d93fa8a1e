// SPDX-License-Identifier: GPL-2.0-or-later
// A run is a value: two levels' master movies stepped at once in two
// threads, each on its own run and movie, end exactly as replaying them one
// after the other does, down to the hash of the whole run state.
#include <gtest/gtest.h>

#include "play/run_hash.h"
#include "shell/game_run.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/replay.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

struct Recorded {
  int level;
  uint8_t layout[PACKED_LEVEL_SIZE];
  uint8_t movie[MOVIE_CAPACITY];
  int length;
};

// The level's layout and movie as the store holds them (level 0: built in).
bool read_level(int level, Recorded* r) {
  r->level = level;
  if (level == 0) {
    memcpy(r->layout, BUILTIN_LEVEL, PACKED_LEVEL_SIZE);
    memcpy(r->movie, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH);
    r->length = BUILTIN_MOVIE_LENGTH;
    return true;
  }
  if (read_record(layout_record(level), r->layout, PACKED_LEVEL_SIZE) != PACKED_LEVEL_SIZE) return false;
  r->length = read_record(movie_record(level), r->movie, MOVIE_CAPACITY);
  return r->length > 0;
}

std::string line_of(const ReplayResult& r) {
  char line[200];
  format_replay(r, line, sizeof line);
  return line;
}

TEST(TwoRuns, StepSideBySideInTwoThreadsAsOneAfterTheOther) {
  const std::string store = burk_test::binary_dir() + "/data/masters.bkl";
  snprintf(levels_path, sizeof levels_path, "%s", store.c_str());
  // Two long masters of different levels, one with the hidden monster.
  static Recorded recorded[2];
  ASSERT_TRUE(read_level(200, &recorded[0])) << store;
  ASSERT_TRUE(read_level(0, &recorded[1]));

  std::string one_after_other[2];
  uint32_t hash_after_other[2];
  for (int k = 0; k < 2; k++) {
    ReplayResult r;
    ASSERT_TRUE(replay_level(recorded[k].level, &r));
    EXPECT_EQ(r.outcome, OUTCOME_ESCAPED) << line_of(r);
    one_after_other[k] = line_of(r);
    hash_after_other[k] = hash_run(game_run).all;
  }

  static ::Run runs[2];
  static MovieState movies[2];
  ReplayResult side_by_side[2];
  bool ok[2] = {false, false};
  auto play = [&](int k) {
    const Recorded& r = recorded[k];
    ok[k] = replay_movie(runs[k], movies[k], r.level, r.layout, r.movie, r.length, &side_by_side[k]);
  };
  std::thread first(play, 0), second(play, 1);
  first.join();
  second.join();

  for (int k = 0; k < 2; k++) {
    ASSERT_TRUE(ok[k]) << recorded[k].level;
    EXPECT_EQ(line_of(side_by_side[k]), one_after_other[k]);
    EXPECT_EQ(hash_run(runs[k]).all, hash_after_other[k]) << "level " << recorded[k].level;
  }
}

}  // namespace
