// SPDX-License-Identifier: GPL-2.0-or-later
// A run is a value: two levels' master movies stepped at once in two
// threads, each on its own run and movie, end exactly as replaying them one
// after the other does, down to the hash of the whole run state.
#include <gtest/gtest.h>

#include "play/run_hash.h"
#include "shell/game.h"
#include "shell/game_run.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/replay.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

struct Recorded {
  int level;
  uint8_t layout[PACKED_LEVEL_SIZE];
  uint8_t movie[MOVIE_CAPACITY];
  int length;
};

// The level's layout and movie as the store holds them (level 0: built in).
bool read_level(Game& game, int level, Recorded* r) {
  r->level = level;
  if (level == 0) {
    memcpy(r->layout, BUILTIN_LEVEL, PACKED_LEVEL_SIZE);
    memcpy(r->movie, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH);
    r->length = BUILTIN_MOVIE_LENGTH;
    return true;
  }
  if (read_record(game.store, layout_record(level), r->layout, PACKED_LEVEL_SIZE) != PACKED_LEVEL_SIZE) return false;
  r->length = read_record(game.store, movie_record(level), r->movie, MOVIE_CAPACITY);
  return r->length > 0;
}

// A tick of a demonstration as the frame loop plays it, on the game's own
// store, movie and run; false once the hero is out or caught.
bool frame_tick(Game& game) {
  if (game.run.hero_state.escaped || game.run.hero_state.caught || game.run.scoring.game_ticks > 20000) return false;
  headless_frame(game, 0);
  return true;
}

std::string line_of(const ReplayResult& r) {
  char line[200];
  format_replay(r, line, sizeof line);
  return line;
}

TEST(TwoRuns, StepSideBySideInTwoThreadsAsOneAfterTheOther) {
  Game game{};
  const std::string store = burk_test::binary_dir() + "/data/masters.bkl";
  name_store(game.store, store.c_str());
  // Two long masters of different levels, one with the hidden monster.
  static Recorded recorded[2];
  ASSERT_TRUE(read_level(game, 200, &recorded[0])) << store;
  ASSERT_TRUE(read_level(game, 0, &recorded[1]));

  std::string one_after_other[2];
  uint32_t hash_after_other[2];
  for (int k = 0; k < 2; k++) {
    ReplayResult r;
    ASSERT_TRUE(replay_level(game, recorded[k].level, &r));
    EXPECT_EQ(r.outcome, OUTCOME_ESCAPED) << line_of(r);
    one_after_other[k] = line_of(r);
    hash_after_other[k] = hash_run(game.run).all;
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

// Two games, each with its own store (level 1 is another level in each),
// stepped a tick each in turn, end as each alone does, and leave a third
// game (the test's own, as the program's would be) as it was: first on the
// replay's code, then on the frame loop's.
TEST(TwoGames, EachStepsItsOwnRunFromItsOwnStoreAsAloneDoes) {
  Game game{};
  const std::string masters = burk_test::binary_dir() + "/data/masters.bkl";
  name_store(game.store, masters.c_str());
  static Recorded seven;
  ASSERT_TRUE(read_level(game, 7, &seven)) << masters;
  const std::string dir = burk_test::enter_temp_dir("two_games");
  const StoreChange level_one[] = {{layout_record(1), seven.layout, PACKED_LEVEL_SIZE},
                                   {movie_record(1), seven.movie, seven.length}};
  const int fd = open("seven.bkl", O_WRONLY | O_CREAT | O_EXCL, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_TRUE(write_new_store(fd, level_one, 2));
  ASSERT_EQ(close(fd), 0);
  const std::string stores[2] = {masters, dir + "/seven.bkl"};
  const uint32_t third_game = hash_run(game.run).all;

  static Game games[2];
  for (int k = 0; k < 2; k++) {
    ASSERT_EQ(game_open_store(games[k], stores[k].c_str()), StoreStatus::OK) << stores[k];
    ASSERT_TRUE(game_begin_demonstration(games[k], 1)) << stores[k];
  }
  for (bool going[2] = {true, true}; going[0] || going[1];)
    for (int k = 0; k < 2; k++)
      if (going[k]) going[k] = game_step(games[k]);

  static Game alone;
  for (int k = 0; k < 2; k++) {
    ASSERT_EQ(game_open_store(alone, stores[k].c_str()), StoreStatus::OK);
    ASSERT_TRUE(game_begin_demonstration(alone, 1));
    while (game_step(alone)) {
    }
    EXPECT_EQ(games[k].progress.result.outcome, OUTCOME_ESCAPED) << line_of(games[k].progress.result);
    EXPECT_EQ(line_of(games[k].progress.result), line_of(alone.progress.result)) << stores[k];
    EXPECT_EQ(hash_run(games[k].run).all, hash_run(alone.run).all) << stores[k];
    game_close_store(games[k]);
  }
  game_close_store(alone);
  EXPECT_NE(games[0].progress.result.ticks, games[1].progress.result.ticks) << "two levels, not one";

  // The same through the frame loop's own code: the level, the movie and
  // each tick come from the game's own store, movie and run.
  static Game framed[2];
  for (int k = 0; k < 2; k++) {
    ASSERT_TRUE(name_store(framed[k].store, stores[k].c_str()));
    ASSERT_TRUE(headless_begin(framed[k], 1, true, 0)) << stores[k];
  }
  for (bool going[2] = {true, true}; going[0] || going[1];)
    for (int k = 0; k < 2; k++)
      if (going[k]) going[k] = frame_tick(framed[k]);
  for (int k = 0; k < 2; k++) {
    static Game one;
    one = Game{};
    ASSERT_TRUE(name_store(one.store, stores[k].c_str()));
    ASSERT_TRUE(headless_begin(one, 1, true, 0));
    while (frame_tick(one)) {
    }
    EXPECT_TRUE(framed[k].run.hero_state.escaped) << stores[k];
    EXPECT_EQ(hash_run(framed[k].run).all, hash_run(one.run).all) << stores[k];
  }
  EXPECT_NE(framed[0].run.scoring.game_ticks, framed[1].run.scoring.game_ticks) << "two levels, not one";
  EXPECT_EQ(hash_run(game.run).all, third_game) << "the third game is untouched";
  EXPECT_EQ(std::string(game.store.path), masters) << "and so is its store";
  burk_test::leave_temp_dir();
}

}  // namespace
