// SPDX-License-Identifier: GPL-2.0-or-later
// The build links: every module is present.
#include <gtest/gtest.h>
#include "shell/game_run.h"

TEST(Smoke, SnapshotRoundTrip) {
  Game game{};
  ::Run a{};
  game.run.field.map[30] = 7;
  a = game.run;
  game.run.field.map[30] = 0;
  game.run = a;
  EXPECT_EQ(game.run.field.map[30], 7);
}
