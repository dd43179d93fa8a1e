// SPDX-License-Identifier: GPL-2.0-or-later
// The hero's tick: support, moves, climbing, bars, digging, grace walk,
// collecting, being caught and escaping.
#include "rules_fixture.h"

using namespace rules_test;

TEST(Hero, EscapesThroughTheTopRowOnlyWhenNothingIsLeft) {
  Game game{};
  start(game, "H\nH\nHP\n###\n");
  place(game, hero(game), px(0), py(0));
  hero(game).anim = 5;
  hero_step(game.run, ACTION_UP);
  EXPECT_EQ(game.run.hero_state.escaped, 1);
  EXPECT_EQ(hero(game).y, 60);
  EXPECT_EQ(hero(game).anim, 5);   // the tick ends at once
  EXPECT_EQ(game.run.field.occupancy[at(0, 0)], 0x80);

  // One object left: the border above is no way up.
  start(game, "H\nH\nHP $\n####\n");
  place(game, hero(game), px(0), py(0));
  hero_step(game.run, ACTION_UP);
  EXPECT_EQ(game.run.hero_state.escaped, 0);
  EXPECT_EQ(hero(game).y, 60);
  EXPECT_EQ(hero(game).anim, 0);
}

TEST(Hero, ClimbsOnUntilAlignedAboveTheLadderTop) {
  Game game{};
  start(game, "\n\nH\nHP\n##\n");
  place(game, hero(game), px(0), py(3));
  for (int i = 0; i < 40; i++) hero_step(game.run, ACTION_UP);
  EXPECT_EQ(hero(game).y, py(1));
  EXPECT_EQ(hero(game).flags & ACTOR_FALLING, 0);   // the ladder top carries him
  // Off the ladder's column the up key does nothing.
  place(game, hero(game), px(1), py(3));
  hero_step(game.run, ACTION_UP);
  EXPECT_EQ(hero(game).y, py(3));
}

TEST(Hero, BarHoldsOnlyAtItsHeight) {
  Game game{};
  start(game, "P\n\n-----\n");
  place(game, hero(game), px(0), py(2) - 2);
  hero_step(game.run, ACTION_NONE);
  EXPECT_TRUE(hero(game).flags & ACTOR_FALLING);
  EXPECT_EQ(hero(game).y, py(2));
  hero_step(game.run, ACTION_NONE);
  EXPECT_FALSE(hero(game).flags & ACTOR_FALLING);
  EXPECT_EQ(hero(game).y, py(2));
  hero_step(game.run, ACTION_RIGHT);   // hand over hand
  EXPECT_EQ(hero(game).x, px(0) + 2);
  EXPECT_EQ(hero(game).y, py(2));
  hero_step(game.run, ACTION_DOWN);    // lets go
  EXPECT_EQ(hero(game).y, py(2) + 2);
}

TEST(Hero, DigNeedsAnEmptyNeighbourWithBrickBelowAndNoEnemy) {
  Game game{};
  struct Case { const char* name; const char* level; bool digs; };
  const Case cases[] = {
      {"empty beside, brick below", " P\n##\n", true},
      {"open hole beside", " P\n##\n", true},
      {"enemy beside", "EP\n##\n", false},
      {"ladder beside", "HP\n##\n", false},
      {"solid below", " P\n@#\n", false},
      {"false brick below", " P\nX#\n", false},
      {"brick beside", "#P\n##\n", false},
  };
  for (const Case& c : cases) {
    start(game, c.level);
    if (std::string(c.name) == "open hole beside") game.run.field.map[at(0, 0)] = CELL_OPEN_HOLE;
    hero_step(game.run, ACTION_DIG_LEFT);
    EXPECT_EQ(bool(hero(game).flags & ACTOR_DIGGING), c.digs) << c.name;
    EXPECT_EQ(game.run.holes.hole[0].timer, c.digs ? -1 : 0) << c.name;
    EXPECT_EQ(game.run.holes.hole[0].cell, c.digs ? at(1, 0) : 0) << c.name;
    EXPECT_EQ(hero(game).facing, c.digs ? ACTION_DIG_LEFT : ACTION_RIGHT) << c.name;
    EXPECT_EQ(hero(game).anim, c.digs ? 1 : 0) << c.name;
    EXPECT_EQ(hero(game).x, px(1)) << c.name;
  }
  // Not while falling.
  start(game, " P\n \n##\n");
  hero_step(game.run, ACTION_DIG_LEFT);
  EXPECT_FALSE(hero(game).flags & ACTOR_DIGGING);
}

TEST(Hero, DigLocksTheHeroFor23TicksAfterTheFirst) {
  Game game{};
  start(game, "  P\n###\n");
  frame(game, ACTION_DIG_LEFT);
  ASSERT_TRUE(hero(game).flags & ACTOR_DIGGING);
  int held = 1;
  while ((hero(game).flags & ACTOR_DIGGING) && held < 100) {
    frame(game, ACTION_RIGHT);
    held++;
    if (hero(game).flags & ACTOR_DIGGING) {
      EXPECT_EQ(hero(game).x, px(2));
    }
  }
  EXPECT_EQ(held, 25);              // the starting tick, 23 locked ones
  EXPECT_EQ(hero(game).x, px(2) + 2);   // and the 24th after the start acts
  EXPECT_EQ(code(game, 1, 1), CELL_OPEN_HOLE);
  EXPECT_EQ(hero(game).facing, ACTION_RIGHT);
}

// The hero stands on an enemy's head (the enemy stays put: no enemy ticks).
TEST(Hero, GraceWalkOffAnEnemysHead) {
  Game game{};
  const char* level = " P\n E\n #\n";
  start(game, level);
  int x0 = hero(game).x;
  int steps = 0;
  while (!(hero(game).flags & ACTOR_FALLING) && steps < 40) {
    hero_step(game.run, ACTION_RIGHT);
    steps++;
  }
  // Nine steps on the head (dx 0 to 16), six of grace, then the fall.
  EXPECT_EQ(steps, 16);
  EXPECT_EQ(hero(game).x, x0 + 30 - 2);   // the fall pulls him back toward his column
  EXPECT_EQ(hero(game).y, py(0) + 2);

  // Turning back after stepping off ends the grace at once.
  start(game, level);
  for (int i = 0; i < 10; i++) hero_step(game.run, ACTION_RIGHT);
  ASSERT_FALSE(hero(game).flags & ACTOR_FALLING);
  hero_step(game.run, ACTION_LEFT);
  EXPECT_TRUE(hero(game).flags & ACTOR_FALLING);

  // Standing still off the head is no grace either.
  start(game, level);
  for (int i = 0; i < 10; i++) hero_step(game.run, ACTION_RIGHT);
  hero_step(game.run, ACTION_NONE);
  EXPECT_TRUE(hero(game).flags & ACTOR_FALLING);
}

TEST(Hero, CarriedByAnEnemyInTheCellBelow) {
  Game game{};
  struct Case { int hero_dx, enemy_dx, enemy_dy; bool carried; };
  const Case cases[] = {
      {-10, 10, 24, true},    // 20 pixels aside, but in the cell below
      {0, 0, 24, true},
      {0, 17, 20, true},      // near enough above a walking enemy
      {0, 17, 26, false},     // near, but more than 24 below and not in the cell below
      {0, 18, 24, false},     // the enemy's cell is the next column
      {0, 0, 30, false},
  };
  for (const Case& c : cases) {
    start(game, "   \n E \n###\n");
    place(game, hero(game), px(1) + c.hero_dx, py(0));
    place(game, enemy(game, 1), px(1) + c.enemy_dx, py(0) + c.enemy_dy);
    hero_step(game.run, ACTION_NONE);
    EXPECT_EQ(!(hero(game).flags & ACTOR_FALLING), c.carried)
        << c.hero_dx << " " << c.enemy_dx << " " << c.enemy_dy;
  }
}

TEST(Hero, CollectsOnlyWhenAligned) {
  Game game{};
  start(game, "P$ \n###\n");
  int left = game.run.scoring.objects_left;
  for (int i = 0; i < 11; i++) hero_step(game.run, ACTION_RIGHT);
  EXPECT_EQ(code(game, 0, 1), CELL_OBJECT);   // in the cell, 2 pixels short
  hero_step(game.run, ACTION_RIGHT);
  EXPECT_EQ(code(game, 0, 1), CELL_EMPTY);
  EXPECT_EQ(game.run.scoring.objects_left, left - 1);
  EXPECT_EQ(game.run.scoring.score, 30250);
}

TEST(Hero, CaughtByAnEnemyOrABrick) {
  Game game{};
  start(game, "PE\n##\n");
  for (int i = 0; i < 6; i++) hero_step(game.run, ACTION_RIGHT);
  EXPECT_EQ(game.run.hero_state.caught, 1);   // entered the enemy's cell on the sixth step
  EXPECT_EQ(game.run.field.occupancy[at(0, 1)], 0xC0);

  // A brick closing on him while an enemy shares his cell: both count.
  start(game, "PE\n##\n");
  place(game, hero(game), px(1), py(0));
  game.run.field.map[at(0, 1)] = CELL_BRICK;
  hero_step(game.run, ACTION_NONE);
  EXPECT_EQ(game.run.hero_state.caught, 2);
}

TEST(Hero, FallsIntoGapsAndOpenHolesButNotOntoLadders) {
  Game game{};
  struct Case { char below; bool falls; };
  const Case cases[] = {{' ', true}, {'-', true}, {'X', true}, {'$', true}, {'#', false},
                        {'@', false}, {'H', false}, {'%', false}};
  for (const Case& c : cases) {
    std::string level = "P\n";
    level += c.below;
    level += "\n#\n";
    start(game, level);
    hero_step(game.run, ACTION_NONE);
    EXPECT_EQ(bool(hero(game).flags & ACTOR_FALLING), c.falls) << c.below;
  }
  start(game, "P\n#\n");
  game.run.field.map[at(1, 0)] = CELL_OPEN_HOLE;
  hero_step(game.run, ACTION_NONE);
  EXPECT_TRUE(hero(game).flags & ACTOR_FALLING);
}

TEST(Hero, FallFlagsTrackTheStartAndEndOfAFall) {
  Game game{};
  start(game, "P\n \n#\n");
  hero_step(game.run, ACTION_NONE);
  EXPECT_EQ(hero(game).flags & (ACTOR_FALLING | ACTOR_WAS_FALLING), ACTOR_FALLING);
  int ticks = 1;
  while (hero(game).flags & ACTOR_FALLING) {
    hero_step(game.run, ACTION_NONE);
    ticks++;
  }
  EXPECT_EQ(ticks, 13);   // 12 ticks of 2 pixels, then standing
  EXPECT_EQ(hero(game).y, py(1));
  EXPECT_TRUE(hero(game).flags & ACTOR_WAS_FALLING);
  hero_step(game.run, ACTION_NONE);
  EXPECT_FALSE(hero(game).flags & ACTOR_WAS_FALLING);
}
