// SPDX-License-Identifier: GPL-2.0-or-later
// Headless replays of stored movies: outcomes, the end of a movie, bad input.
#include "rules_fixture.h"
#include "shell/level_store.h"
#include "shell/user_files.h"
#include "support/support.h"

#include <cstdio>

using namespace rules_test;

namespace {
struct TempStore {
  TempStore(Game& game, const char* tag) {
    std::string dir = burk_test::enter_temp_dir(tag);
    name_store(game.store, (dir + "/levels.bkl").c_str());
    burk_test::write_file(game.store.path, std::string("BURK\0\0\0\0", 8));
  }
  ~TempStore() { burk_test::leave_temp_dir(); }
};

// Stores a text layout as level n with a movie of (count, action) pairs.
void store_level(Game& game, int n, const std::string& text, std::vector<uint8_t> pairs, int score = 1234) {
  uint8_t packed[PACKED_LEVEL_SIZE];
  pack_text(text, packed);
  ASSERT_EQ(write_record(game.store, 2 * n - 2, packed, PACKED_LEVEL_SIZE), StoreStatus::OK);
  if (pairs.empty()) return;
  std::vector<uint8_t> m(MOVIE_HEADER, 0);
  for (int k = 0; k < 4; k++) m[k] = uint8_t(score >> (8 * k));
  m.insert(m.end(), pairs.begin(), pairs.end());
  ASSERT_EQ(write_record(game.store, 2 * n - 1, m.data(), int(m.size())), StoreStatus::OK);
}
}  // namespace

TEST(Replay, Outcomes) {
  Game game{};
  TempStore store(game, "replay");
  store_level(game, 1, "P E\n###\n", {20, 4});
  store_level(game, 2, "P\n#\n$\n", {10, 3});
  store_level(game, 3, "  E\n###\n", {10, 3});   // no hero start
  store_level(game, 4, "P\n#\n", {});            // no movie
  store_level(game, 5, "H\nHP\n##\n", {2, 4, 12, 3, 40, 1});
  struct Case { int level; int outcome; int ticks; const char* line; };
  const Case cases[] = {
      {1, OUTCOME_CAUGHT, 12, nullptr},
      {2, OUTCOME_UNFINISHED, 310, nullptr},   // 5 s of game time after the movie
      {3, OUTCOME_UNFINISHED, 0, nullptr},
      {5, OUTCOME_ESCAPED, 27,
       "level=5 outcome=escaped ticks=27 score=30000 stored_score=1234 flashing=-1 hidden=-1 penalties=0"},
  };
  for (const Case& c : cases) {
    ReplayResult r;
    ASSERT_TRUE(replay_level(game, c.level, &r)) << c.level;
    EXPECT_EQ(r.level, c.level);
    EXPECT_EQ(r.outcome, c.outcome) << c.level;
    EXPECT_EQ(r.ticks, c.ticks) << c.level;
    EXPECT_EQ(r.stored_score, 1234);
    if (c.line) {
      char line[160];
      format_replay(r, line, sizeof line);
      EXPECT_STREQ(line, c.line);
    }
  }
  ReplayResult r;
  EXPECT_FALSE(replay_level(game, 4, &r));    // a layout without a movie
  EXPECT_FALSE(replay_level(game, 6, &r));    // no layout
  EXPECT_FALSE(replay_level(game, 401, &r));
  EXPECT_FALSE(headless_begin(game, 3, false, 0));   // no hero: no run to play
  EXPECT_TRUE(headless_begin(game, 4, false, 0));    // a player's run needs no movie
  EXPECT_FALSE(headless_begin(game, 4, true, 0));
}

// A run's whole state is in the snapshot (the movie being played is the
// demonstration's, kept beside it): restoring both mid-way replays the rest
// exactly.
TEST(Replay, SnapshotRestoresMidRun) {
  Game game{};
  ASSERT_TRUE(headless_begin(game, 0, true, 0));
  for (int i = 0; i < 2500; i++) headless_frame(game, 0);
  static ::Run mid;
  static MovieState mid_movie;
  mid = game.run;
  mid_movie = game.movie;
  while (!game.run.hero_state.escaped && game.run.scoring.game_ticks < 10000) headless_frame(game, 0);
  ASSERT_TRUE(game.run.hero_state.escaped);
  int ticks = game.run.scoring.game_ticks, score = game.run.scoring.score;
  game.run = mid;
  game.movie = mid_movie;
  // Scribble over the live state to be sure nothing outside the copy counts.
  for (int i = 0; i < 300; i++) headless_frame(game, 0);
  game.run = mid;
  game.movie = mid_movie;
  while (!game.run.hero_state.escaped && game.run.scoring.game_ticks < 10000) headless_frame(game, 0);
  EXPECT_EQ(game.run.scoring.game_ticks, ticks);
  EXPECT_EQ(game.run.scoring.score, score);
  EXPECT_EQ(ticks, 4392);
}
