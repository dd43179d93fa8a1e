// SPDX-License-Identifier: GPL-2.0-or-later
// Holes: the life of a hole, the dig abort, burying, the hidden enemy's bricks.
#include "rules_fixture.h"

using namespace rules_test;

// The hero stands at row 0, column 2 above a brick floor and digs left.
static const char* const FLOOR = "  P\n###\n";

TEST(Holes, LifeOfAHole) {
  Game game{};
  start(game, FLOOR);
  frame(game, ACTION_DIG_LEFT);
  // The reference stays on slot 0, so each check below sees the live hole without fetching it
  // again.
  const Hole& h = game.run.holes.hole[0];
  EXPECT_EQ(h.timer, 1);   // the hole's first step is in the same frame
  EXPECT_EQ(code(game, 1, 1), CELL_SOLID);
  EXPECT_NE(h.sprite, NO_SPRITE);
  // The rows come in pairs on either side of a change: 24 and 25, 335 and 336, 359 and 360. A
  // limit that is off by one tick therefore fails.
  struct Stage { int timer; uint8_t code; bool sprite; bool digging; };
  const Stage stages[] = {
      {24, CELL_SOLID, true, true},        {25, CELL_OPEN_HOLE, false, false},
      {335, CELL_OPEN_HOLE, false, false}, {336, CELL_OPEN_HOLE, true, false},
      {359, CELL_OPEN_HOLE, true, false},  {360, CELL_BRICK, false, false},
  };
  int timer = 1;
  for (const Stage& s : stages) {
    // The local timer carries over from stage to stage and counts frames in step with the hole.
    // Reaching 24 from 1 takes 23 frames, and the next stage needs just one more.
    while (timer < s.timer) {
      frame(game, ACTION_NONE);
      timer++;
    }
    EXPECT_EQ(code(game, 1, 1), s.code) << s.timer;
    EXPECT_EQ(h.sprite != NO_SPRITE, s.sprite) << s.timer;
    EXPECT_EQ(bool(hero(game).flags & ACTOR_DIGGING), s.digging) << s.timer;
    // At 360 the slot is free again, which shows as timer 0 and not as 360.
    EXPECT_EQ(h.timer, s.timer == 360 ? 0 : s.timer);
  }
  // The open hole was in the enemies' route masks while it lasted.
  EXPECT_FALSE(game.run.enemies.open_rows[1 + 1] & (1 << 2));
}

TEST(Holes, DigUndoneBeforeTwelveOnly) {
  Game game{};
  struct Case { int enter_at; bool undone; };
  const Case cases[] = {{2, true}, {11, true}, {12, false}};
  for (const Case& c : cases) {
    start(game, FLOOR);
    frame(game, ACTION_DIG_LEFT);
    while (game.run.holes.hole[0].timer < c.enter_at - 1) frame(game, ACTION_NONE);
    // The loop stops one tick short, at 1, 10 or 11, so the holes_tick below is the one that
    // brings the timer to enter_at. At 11 the dig is still undone; at 12 it carries on.
    game.run.field.occupancy[at(0, 1)] |= 0x40;   // an enemy steps in beside the hero
    holes_tick(game.run);
    EXPECT_EQ(code(game, 1, 1), c.undone ? CELL_BRICK : CELL_SOLID) << c.enter_at;
    EXPECT_EQ(game.run.holes.hole[0].timer, c.undone ? 0 : c.enter_at) << c.enter_at;
    EXPECT_EQ(bool(hero(game).flags & ACTOR_DIGGING), !c.undone) << c.enter_at;
  }
  // Freed at once: the next tick moves him.
  start(game, FLOOR);
  frame(game, ACTION_DIG_LEFT);
  frame(game, ACTION_NONE);
  // A brick in the cell above the dig undoes it just as an enemy does. Were the dig still holding
  // him, the last frame would leave him at px(2).
  game.run.field.map[at(0, 1)] = CELL_BRICK;
  frame(game, ACTION_NONE);
  frame(game, ACTION_RIGHT);
  EXPECT_EQ(hero(game).x, px(2) + 2);
}

TEST(Holes, OlderHoleClosingBesideUndoesTheNewDig) {
  Game game{};
  start(game, "\n#P\n##\n");
  place(game, hero(game), px(1), py(1));
  game.run.tick_state.awaiting_first_move = 0;
  // The old hole lies in the cell beside the hero, right above the one he digs. It goes from 355
  // to 356 in the digging frame and to 360 four frames later, when the new dig is still well below
  // 12. Its brick then blocks the cell over the dig.
  plant_hole(game, 0, Hole{px(0), py(1), at(1, 0), NO_SPRITE, 355});
  game.run.field.map[at(1, 0)] = CELL_OPEN_HOLE;
  frame(game, ACTION_DIG_LEFT);
  // Slot 0 is taken by the planted hole, so the dig lands in slot 1.
  ASSERT_EQ(game.run.holes.hole[1].timer, 1);
  frames(game, 4, ACTION_NONE);   // the old hole reaches 360
  EXPECT_EQ(code(game, 1, 0), CELL_BRICK);
  EXPECT_EQ(code(game, 2, 0), CELL_BRICK);
  EXPECT_EQ(game.run.holes.hole[1].timer, 0);
  EXPECT_FALSE(hero(game).flags & ACTOR_DIGGING);
}

TEST(Holes, ClosingBuriesATrappedEnemyOnly) {
  Game game{};
  for (bool inside : {true, false}) {
    start(game, "E    P\n######\n");
    game.run.tick_state.awaiting_first_move = 0;
    plant_hole(game, 0, Hole{px(1), py(1), at(1, 1), NO_SPRITE, 350});
    game.run.field.map[at(1, 1)] = CELL_SOLID;
    if (inside) {
      // A trapped enemy is made by hand from three things: its position, the flag and the cell of
      // its hole. In the other case the enemy stays at its starting cell and must come through
      // untouched.
      place(game, enemy(game, 1), px(1), py(1));
      enemy(game, 1).flags |= ACTOR_TRAPPED;
      enemy(game, 1).hole = at(1, 1);
    }
    // Ten ticks take the timer from 350 to the closing at 360.
    for (int i = 0; i < 10; i++) holes_tick(game.run);
    EXPECT_EQ(code(game, 1, 1), CELL_BRICK);
    EXPECT_EQ(bool(enemy(game, 1).flags & ACTOR_RESPAWNING), inside);
    EXPECT_FALSE(enemy(game, 1).flags & ACTOR_TRAPPED);
    EXPECT_EQ(game.run.scoring.penalties, inside ? PENALTY_BITS : 0);
    // Burying costs 10000 of the 30000 the run starts with.
    EXPECT_EQ(game.run.scoring.score, inside ? 20000 : 30000);
  }
}

TEST(Holes, HiddenEnemyBricks) {
  Game game{};
  struct Case { int phase; int released_at; };   // which dig (1..3) lets it out
  const Case cases[] = {{0, 3}, {1, 1}};
  for (const Case& c : cases) {
    start(game, "P\n%%%\n");
    game.run.tick_state.phase = uint8_t(c.phase);
    ASSERT_EQ(game.run.scoring.hidden_brick_count, 3);
    for (int dig = 1; dig <= 3; dig++) {
      // Calling start_hole directly needs no hero beside the brick, so the three digs can follow
      // one another at once.
      start_hole(game.run, at(1, dig - 1));
      bool out = game.run.enemies.enemy_count == 1;
      EXPECT_EQ(out, dig >= c.released_at) << "phase " << c.phase << " dig " << dig;
      // With phase 0 the count goes 2, 1, 0 and the enemy comes out at the last brick. With phase
      // 1 the first dig lets it out and the count drops from 3 straight to 0, where the later digs
      // leave it.
      EXPECT_EQ(game.run.scoring.hidden_brick_count, out ? 0 : 3 - dig);
    }
    EXPECT_EQ(enemy(game, 1).hole, at(1, c.released_at - 1));
  }
  // Removing an entry moves the last one into its place.
  start(game, "P\n%%%\n");
  game.run.tick_state.phase = 0;
  start_hole(game.run, at(1, 0));
  // The order matters because the list is not shifted: after cell 0 goes, cell 2 stands first and
  // cell 1 keeps its place.
  EXPECT_EQ(game.run.scoring.hidden_bricks[0], at(1, 2));
  EXPECT_EQ(game.run.scoring.hidden_bricks[1], at(1, 1));
}

TEST(Holes, FullTableMakesNoHole) {
  Game game{};
  start(game, FLOOR);
  // The planted holes lie far from the dig, and at timer 100 none of them closes and frees a slot
  // during the frame.
  for (int k = 0; k < HOLE_SLOTS; k++) plant_hole(game, k, Hole{0, 0, at(14, 23), NO_SPRITE, 100});
  frame(game, ACTION_DIG_LEFT);
  EXPECT_TRUE(hero(game).flags & ACTOR_DIGGING);   // he still spends the dig time
  EXPECT_EQ(code(game, 1, 1), CELL_BRICK);
  for (const Hole& h : game.run.holes.hole) EXPECT_NE(h.cell, at(1, 1));
}
