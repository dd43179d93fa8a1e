// SPDX-License-Identifier: GPL-2.0-or-later
// The built-in movie, replayed on level 0, must reach the exit on its last tick.
#include "shell/game_run.h"
#include "shell/replay.h"
#include "play/scoring.h"
#include "shell/movie.h"

#include <gtest/gtest.h>

TEST(BuiltinMovie, ReachesTheExitOnItsLastTick) {
  Game game{};
  ReplayResult r;
  ASSERT_TRUE(replay_level(game, 0, &r));
  EXPECT_EQ(r.outcome, OUTCOME_ESCAPED);
  EXPECT_EQ(r.ticks, 4392);
  EXPECT_EQ(r.score, 43450);
  EXPECT_EQ(r.stored_score, 43450);
  EXPECT_EQ(r.flashing, 1);
  EXPECT_EQ(r.hidden, 1);
  EXPECT_EQ(r.penalties, 0);
  EXPECT_EQ(game.run.scoring.objects_left, 0);
  EXPECT_TRUE(movie_exhausted(game.movie));

  char line[160];
  format_replay(r, line, sizeof line);
  EXPECT_STREQ(line,
               "level=0 outcome=escaped ticks=4392 score=43450 stored_score=43450 flashing=1 hidden=1 penalties=0");
}
