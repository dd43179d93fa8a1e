// SPDX-License-Identifier: GPL-2.0-or-later
// The build links: every module is present.
#include <gtest/gtest.h>
#include "shell/game_run.h"

TEST(Smoke, SnapshotRoundTrip) {
  RunSnapshot a{};
  game_run.field.map[30] = 7;
  save_run(&a);
  game_run.field.map[30] = 0;
  restore_run(&a);
  EXPECT_EQ(game_run.field.map[30], 7);
}
