// SPDX-License-Identifier: GPL-2.0-or-later
// Score, clock, objects, the flashing object, the prize, penalties, the
// escape ladders.
#include "rules_fixture.h"

using namespace rules_test;

TEST(Scoring, FlashingBonusOnlyForTheFirstObject) {
  Game game{};
  // flashing_state reads 1 once the bonus is earned, 0 while it is open or after it is lost, and
  // -1 when the layout has no '*'. In the second case the plain object goes first, so the '*' then
  // pays the ordinary 250 and the total is 30500 instead of 38250.
  struct Case { const char* level; int flashing_state; int score; };
  // The hero walks right over both cells.
  const Case cases[] = {
      {"P*$\n###\n", 1, 30000 + 8000 + 250},
      {"P$*\n###\n", 0, 30000 + 250 + 250},
      {"P$$\n###\n", -1, 30000 + 250 + 250},
  };
  for (const Case& c : cases) {
    start(game, c.level);
    // A cell takes 12 steps to cross, so 24 steps reach both objects. Stepping the hero alone
    // leaves the clock still, so no time is charged against the 30000 a run starts with.
    for (int i = 0; i < 24; i++) hero_step(game.run, ACTION_RIGHT);
    EXPECT_EQ(game.run.scoring.flashing_state, c.flashing_state) << c.level;
    EXPECT_EQ(game.run.scoring.score, c.score) << c.level;
    EXPECT_EQ(game.run.scoring.flashing.cell, -1) << c.level;   // no longer special
    EXPECT_EQ(game.run.scoring.objects_left, 0);
  }
  // Stopping after the first cell keeps the bonus message from being followed by a second pickup.
  start(game, "P*$\n###\n");
  for (int i = 0; i < 12; i++) hero_step(game.run, ACTION_RIGHT);
  EXPECT_STREQ(game.run.scoring.message, "+8000 Flashing ");
  EXPECT_EQ(game.run.scoring.message_timer, 120);
}

TEST(Scoring, FlashingObjectIsCandidatePhaseModCount) {
  Game game{};
  struct Case { int phase; int col; };
  // The column is twice the phase modulo 3: phase 23 leaves 2, which picks column 4. The '*' in
  // column 6 is past the list and is not picked, yet it still counts among the four objects left.
  const Case cases[] = {{0, 0}, {1, 2}, {2, 4}, {3, 0}, {23, 4}};
  for (const Case& c : cases) {
    start(game, "* * * *\n#######\n P\n###\n", c.phase);   // four candidates, three listed
    EXPECT_EQ(game.run.scoring.flashing.cell, at(0, c.col)) << c.phase;
    EXPECT_EQ(game.run.scoring.flashing.x, px(c.col));
    EXPECT_EQ(game.run.scoring.flashing.y, py(0));
    EXPECT_EQ(game.run.scoring.objects_left, 4);
  }
}

TEST(Scoring, SpecialStatesFollowTheLayout) {
  Game game{};
  struct Case { const char* level; int flashing, hidden; };
  // hidden_state follows '%' as flashing_state follows '*': -1 without one in the layout, 0 with
  // one still to be won.
  const Case cases[] = {{"P\n#\n", -1, -1}, {"P*\n#%\n", 0, 0}, {"P$\n#%\n", -1, 0}};
  for (const Case& c : cases) {
    start(game, c.level);
    EXPECT_EQ(game.run.scoring.flashing_state, c.flashing) << c.level;
    EXPECT_EQ(game.run.scoring.hidden_state, c.hidden) << c.level;
  }
}

TEST(Scoring, PrizeIsWorthTenThousandAndIsNoObject) {
  Game game{};
  start(game, "P \n##\n");
  // The prize is put in after the start, when the objects have already been counted, so taking it
  // must leave objects_left at 0.
  game.run.field.map[at(0, 1)] = CELL_PRIZE;
  for (int i = 0; i < 12; i++) hero_step(game.run, ACTION_RIGHT);
  EXPECT_EQ(code(game, 0, 1), CELL_EMPTY);
  EXPECT_EQ(game.run.scoring.hidden_state, 1);
  EXPECT_EQ(game.run.scoring.score, 40000);
  EXPECT_EQ(game.run.scoring.objects_left, 0);
  EXPECT_STREQ(game.run.scoring.message, "+10000 Hidden  ");
}

TEST(Clock, HundredPointsPerSecondForAHundredSeconds) {
  Game game{};
  start(game, "P\n#\n$\n");
  EXPECT_STREQ(game.run.scoring.message, "-100 EACH SEC.  ");
  frame(game, ACTION_LEFT);   // the first move's tick already counts
  EXPECT_EQ(game.run.scoring.game_ticks, 1);
  struct Point { int ticks; int score; int seconds; int bonus; };
  // Each full 60 ticks cost 100 points, so tick 119 still shows 29900 and tick 120 shows 29800.
  // The bonus is 100 less the seconds and stops at 0, which holds the score at 20000 from tick
  // 6000 on.
  const Point points[] = {{59, 30000, 0, 100},  {60, 29900, 1, 99},    {119, 29900, 1, 99},
                          {120, 29800, 2, 98},  {6000, 20000, 100, 0}, {6060, 20000, 101, 0},
                          {9000, 20000, 150, 0}};
  // One run is carried through all the points, so their ticks must ascend.
  for (const Point& p : points) {
    while (game.run.scoring.game_ticks < p.ticks) frame(game, ACTION_NONE);
    EXPECT_EQ(game.run.scoring.score, p.score) << p.ticks;
    EXPECT_EQ(game.run.scoring.game_seconds, p.seconds) << p.ticks;
    EXPECT_EQ(game.run.scoring.time_bonus, p.bonus) << p.ticks;
  }
}

TEST(Clock, MessageIsBlankedAfterItsTime) {
  Game game{};
  start(game, "P\n#\n$\n");
  frame(game, ACTION_LEFT);
  while (game.run.scoring.game_ticks < 119) frame(game, ACTION_NONE);
  // The timer starts at 120 and drops by one a tick, leaving 1 after 119 ticks. The next tick
  // overwrites the text with spaces instead of making it an empty string.
  EXPECT_EQ(game.run.scoring.message_timer, 1);
  frame(game, ACTION_NONE);
  EXPECT_EQ(game.run.scoring.message_timer, 0);
  EXPECT_STREQ(game.run.scoring.message, "               ");
}

TEST(Penalties, EachChargedOnce) {
  Game game{};
  start(game, "P\n#\n");
  charge_trapping(game.run);
  charge_trapping(game.run);
  EXPECT_EQ(game.run.scoring.score, 20000);
  EXPECT_EQ(game.run.scoring.penalties, PENALTY_TRAPPING);
  charge_killing(game.run);
  charge_killing(game.run);
  charge_trapping(game.run);
  EXPECT_EQ(game.run.scoring.score, 10000);
  EXPECT_EQ(game.run.scoring.penalties, PENALTY_BITS);
  EXPECT_STREQ(game.run.scoring.message, "-10000 Killing ");

  // Killing first also counts as the trapping penalty.
  start(game, "P\n#\n");
  // Order changes the total: trapping then killing costs 20000, but killing sets both bits at
  // once, so the later trapping charge finds its bit set and the cost stays 10000.
  charge_killing(game.run);
  charge_trapping(game.run);
  EXPECT_EQ(game.run.scoring.score, 20000);
  EXPECT_EQ(game.run.scoring.penalties, PENALTY_BITS);
}

TEST(EscapeLadders, AppearWhenTheLastObjectGoes) {
  Game game{};
  start(game, "S  \nS  \nS P$\n####\n");
  // An escape ladder reads as an empty cell until the last object is gone.
  EXPECT_EQ(code(game, 0, 0), CELL_EMPTY);
  EXPECT_EQ(game.run.scoring.objects_left, 1);
  object_gone(game.run);   // lost by an enemy, not taken by the hero
  for (int r = 0; r < 3; r++) EXPECT_EQ(code(game, r, 0), CELL_LADDER) << r;
  // New ladders change the map the enemies' masks were built from, so the masks must be marked out
  // of date.
  EXPECT_FALSE(game.run.enemies.masks_current);
  EXPECT_FALSE(game.run.enemies.no_ladder_rows[0] & (1 << 1));
  // Now up the ladder and out.
  place(game, hero(game), px(0), py(2));
  // The limit of 60 steps makes a hero who cannot get out fail the checks below instead of looping
  // forever.
  for (int i = 0; i < 60 && !game.run.hero_state.escaped; i++) hero_step(game.run, ACTION_UP);
  EXPECT_EQ(game.run.hero_state.escaped, 1);
  EXPECT_EQ(hero(game).y, 60);
}

TEST(EscapeLadders, LevelWithoutObjectsCanBeLeftAtOnce) {
  Game game{};
  start(game, "HS\nHS\nHP\n##\n");
  EXPECT_EQ(game.run.scoring.objects_left, 0);
  place(game, hero(game), px(0), py(2));
  // The way out is the ordinary ladder in column 0. With no object to lose, nothing sets off the
  // escape ladders in column 1, and leaving does not depend on them.
  for (int i = 0; i < 60 && !game.run.hero_state.escaped; i++) hero_step(game.run, ACTION_UP);
  EXPECT_EQ(game.run.hero_state.escaped, 1);
  EXPECT_EQ(code(game, 0, 1), CELL_EMPTY);   // escape ladders never appear
}
