// SPDX-License-Identifier: GPL-2.0-or-later
// Enemies: route choice, the movement schedule, blocking, trapping, climbing
// out, carrying, re-entry and the hidden enemy.
#include "rules_fixture.h"
#include "play/routes.h"

using namespace rules_test;

// One tick in which only enemy k acts (runs with one or two enemies).
static void act_only(Game& game, int k) {
  ASSERT_LE(game.run.enemies.enemy_count, 2);
  game.run.enemies.schedule_index = game.run.enemies.enemy_count == 1 ? 8 : (k == 1 ? 1 : 9);
  enemies_step(game.run);
}

static void act_times(Game& game, int k, int n) {
  for (int i = 0; i < n; i++) act_only(game, k);
}

static std::string level0_text() {
  char text[400];
  EXPECT_GT(format_level_text(BUILTIN_LEVEL, text, sizeof text), 0);
  return text;
}

TEST(RouteChoice, BuiltInLevelCases) {
  Game game{};
  struct Case { int hero_row, hero_col, want; };
  // Left, the ladder in column 0 reaches the hero's row 14 columns away; right,
  // the one in column 23 only 9: the nearer wins. In the hero's own row the
  // straight walk is clear.
  const Case cases[] = {{14, 4, ACTION_RIGHT}, {2, 9, ACTION_LEFT}, {2, 14, 0}};
  for (const Case& c : cases) {
    start(game, level0_text());
    place(game, hero(game), px(c.hero_col), py(c.hero_row));
    aim_route_masks(game.run);
    EXPECT_EQ(route_choice(game.run, px(14), py(2)), c.want) << c.hero_row << "," << c.hero_col;
  }
}

TEST(RouteChoice, ClimbsAndDropsTowardTheHero) {
  Game game{};
  struct Case { const char* level; int er, ec; int want; };
  const Case cases[] = {
      // hero above on the ladder's top floor: climb
      {"   P\n H##\n H\n###\n", 2, 1, ACTION_UP},
      // hero below: walk to the gap and drop
      {"E #\n# #\n   P\n####\n", 0, 0, ACTION_RIGHT},
      // standing in the gap above the hero's row: drop
      {" E\n# #\n   P\n####\n", 0, 1, ACTION_DOWN},
      // no way at all: nothing
      {"E @\n###\n   P\n####\n", 0, 0, 0},
  };
  for (const Case& c : cases) {
    start(game, c.level);
    aim_route_masks(game.run);
    EXPECT_EQ(route_choice(game.run, px(c.ec), py(c.er)), c.want) << c.level;
  }
}

// Which enemies act, tick by tick, read from who moves (all walk toward the
// hero along a free row); the sixth is the hidden enemy, whose trapped count
// shows its turns.
TEST(MoveSchedule, EachEnemyActsOnTwoTicksOfThree) {
  Game game{};
  for (int n = 1; n <= 6; n++) {
    int layout = n < 6 ? n : 5;
    std::string row(24, ' ');
    for (int k = 0; k < layout; k++) row[2 * k] = 'E';
    row[23] = 'P';
    start(game, row + "\n" + std::string(24, '#') + "\n");
    if (n == 6) spawn_hidden_enemy(game.run, at(1, 20));
    ASSERT_EQ(game.run.enemies.enemy_count, n);
    std::vector<int> acted;
    for (int t = 0; t < 6; t++) {
      int xs[6], timers[6];
      for (int k = 1; k <= n; k++) {
        xs[k - 1] = enemy(game, k).x;
        timers[k - 1] = enemy(game, k).timer;
      }
      enemies_step(game.run);
      int mask = 0;
      for (int k = 1; k <= n; k++)
        mask |= (enemy(game, k).x != xs[k - 1] || enemy(game, k).timer != timers[k - 1]) << (k - 1);
      acted.push_back(mask);
    }
    for (int k = 1; k <= n; k++) {
      int count = 0;
      for (int m : acted) count += (m >> (k - 1)) & 1;
      EXPECT_EQ(count, 4) << n << " enemies, enemy " << k;
    }
    if (n == 1) {
      EXPECT_EQ(acted, (std::vector<int>{0, 1, 1, 0, 1, 1}));
    }
    if (n == 3) {
      EXPECT_EQ(acted, (std::vector<int>{3, 5, 6, 3, 5, 6}));
    }
    if (n == 6) {
      EXPECT_EQ(acted, (std::vector<int>{15, 60, 51, 15, 60, 51}));
    }
  }
}

TEST(EnemyMoves, BlockedByNeighbours) {
  Game game{};
  // Moving left from an aligned position, the left neighbour blocks only
  // after the first step (enemy 2 walks, enemy 1 is in its way).
  start(game, "P EE\n####\n");
  act_only(game, 2);
  EXPECT_EQ(enemy(game, 2).x, px(3) - 2);
  act_only(game, 2);
  EXPECT_EQ(enemy(game, 2).x, px(3) - 2);
  EXPECT_EQ(enemy(game, 2).anim, 0);

  // Moving right, the right neighbour blocks at once.
  start(game, "EE P\n####\n");
  act_only(game, 1);
  EXPECT_EQ(enemy(game, 1).x, px(0));

  // Two in one cell: only the higher number leaves.
  start(game, "  EE  P\n#######\n");
  place(game, enemy(game, 1), px(3), py(0));
  game.run.enemies.schedule_index = 17;   // both act
  enemies_step(game.run);
  EXPECT_EQ(enemy(game, 1).x, px(3));
  EXPECT_EQ(enemy(game, 2).x, px(3) + 2);
}

// An enemy walking toward the hero across an open hole falls in.
static void walk_into_hole(Game& game, const char* level, int hole_col) {
  start(game, level);
  game.run.field.map[at(1, hole_col)] = CELL_OPEN_HOLE;
  open_cell(game.run, at(1, hole_col));
  for (int i = 0; i < 60 && !(enemy(game, 1).flags & ACTOR_TRAPPED); i++) act_only(game, 1);
}

TEST(Trapping, AcrossAnOpenHoleIntoTrap) {
  Game game{};
  walk_into_hole(game, "E   P\n#####\n", 1);
  ASSERT_TRUE(enemy(game, 1).flags & ACTOR_TRAPPED);
  EXPECT_EQ(enemy(game, 1).x, px(1));
  EXPECT_EQ(enemy(game, 1).y, py(1));
  EXPECT_EQ(enemy(game, 1).hole, at(1, 1));
  EXPECT_EQ(code(game, 1, 1), CELL_SOLID);
  EXPECT_EQ(game.run.scoring.score, 20000);
  EXPECT_EQ(game.run.scoring.penalties, PENALTY_TRAPPING);
  EXPECT_STREQ(game.run.scoring.message, "-10000 Trapping");
  // The hero walks over the trapped enemy's hole.
  place(game, hero(game), px(2), py(0));
  for (int i = 0; i < 12; i++) hero_step(game.run, ACTION_LEFT);
  EXPECT_EQ(hero(game).x, px(1));
  EXPECT_FALSE(hero(game).flags & ACTOR_FALLING);
}

TEST(Trapping, ClimbsOutOnItsSchedule) {
  Game game{};
  walk_into_hole(game, "E   P\n#####\n", 1);
  ASSERT_TRUE(enemy(game, 1).flags & ACTOR_TRAPPED);
  act_times(game, 1, 110);
  EXPECT_EQ(enemy(game, 1).y, py(1));
  act_only(game, 1);   // the 111th: the climb begins
  EXPECT_EQ(enemy(game, 1).y, py(1) - 2);
  act_times(game, 1, 11);
  EXPECT_EQ(enemy(game, 1).y, py(0));
  act_times(game, 1, 7);
  EXPECT_TRUE(enemy(game, 1).flags & ACTOR_TRAPPED);
  act_only(game, 1);   // the 130th: free, the hole open again
  EXPECT_FALSE(enemy(game, 1).flags & ACTOR_TRAPPED);
  EXPECT_EQ(code(game, 1, 1), CELL_OPEN_HOLE);
}

TEST(Trapping, WaitsBelowABrickOrAnotherEnemy) {
  Game game{};
  walk_into_hole(game, "E   P\n#####\n", 1);
  game.run.field.map[at(0, 1)] = CELL_BRICK;
  act_times(game, 1, 200);
  EXPECT_EQ(enemy(game, 1).timer, 110);
  EXPECT_EQ(enemy(game, 1).y, py(1));
  game.run.field.map[at(0, 1)] = CELL_EMPTY;
  act_only(game, 1);
  EXPECT_EQ(enemy(game, 1).y, py(1) - 2);

  // Another enemy above holds it down too.
  walk_into_hole(game, "E   P\n#####\n", 1);
  game.run.enemies.enemy_count = 2;
  enemy(game, 2) = Actor{};
  enemy(game, 2).bit = 0x20;
  enemy(game, 2).sprite = NO_SPRITE;
  enemy(game, 2).x = px(1);
  enemy(game, 2).y = py(0);
  game.run.field.occupancy[at(0, 1)] |= 0x20;
  act_times(game, 1, 150);
  EXPECT_EQ(enemy(game, 1).timer, 110);
  EXPECT_EQ(enemy(game, 1).y, py(1));

  // The hero right above: no route from there, but it climbs at him.
  walk_into_hole(game, "E   P\n#####\n", 1);
  place(game, hero(game), px(1), py(0));
  aim_route_masks(game.run);
  EXPECT_EQ(route_choice(game.run, px(1), py(0)), 0);
  act_times(game, 1, 110);
  EXPECT_EQ(enemy(game, 1).y, py(1));
  act_only(game, 1);
  EXPECT_EQ(enemy(game, 1).y, py(1) - 2);
}

TEST(Trapping, CarriedObjectOrPrizeGoesAboveTheHole) {
  Game game{};
  struct Case { const char* level; bool hidden; uint8_t above; int objects_after; };
  const Case cases[] = {
      {"E   P\n#####\n", false, CELL_OBJECT, 1},   // put down: still in play
      {"E$  P\n#####\n", false, CELL_OBJECT, 1},   // cell taken: lost (2 - 1)
      {"E   P\n#####\n", true, CELL_PRIZE, 1},
      {"E$  P\n#####\n", true, CELL_OBJECT, 2},    // the prize is simply gone
  };
  for (const Case& c : cases) {
    start(game, c.level);
    game.run.scoring.objects_left++;   // the carried one
    enemy(game, 1).flags |= ACTOR_CARRYING | (c.hidden ? ACTOR_HIDDEN : 0);
    enemy(game, 1).drop_delay = 50;
    game.run.field.map[at(1, 1)] = CELL_OPEN_HOLE;
    open_cell(game.run, at(1, 1));
    for (int i = 0; i < 60 && !(enemy(game, 1).flags & ACTOR_TRAPPED); i++) act_only(game, 1);
    ASSERT_TRUE(enemy(game, 1).flags & ACTOR_TRAPPED) << c.level;
    EXPECT_FALSE(enemy(game, 1).flags & ACTOR_CARRYING);
    EXPECT_EQ(code(game, 0, 1), c.above) << c.level << c.hidden;
    EXPECT_EQ(game.run.scoring.objects_left, c.objects_after) << c.level << c.hidden;
    EXPECT_EQ(game.run.scoring.penalties, c.hidden ? 0 : 1);
  }
}

TEST(Objects, OrdinaryEnemiesPickUpAndPutDown) {
  Game game{};
  start(game, "E$                  P\n" + std::string(24, '#') + "\n", 2);
  act_times(game, 1, 12);
  EXPECT_EQ(code(game, 0, 1), CELL_EMPTY);
  EXPECT_TRUE(enemy(game, 1).flags & ACTOR_CARRYING);
  EXPECT_EQ(enemy(game, 1).drop_delay, 2);   // the phase
  EXPECT_EQ(game.run.scoring.objects_left, 1);
  // Each aligned step counts the delay down; at 0 the object goes down.
  act_times(game, 1, 12);
  EXPECT_TRUE(enemy(game, 1).flags & ACTOR_CARRYING);
  EXPECT_EQ(enemy(game, 1).drop_delay, 1);
  act_times(game, 1, 12);
  EXPECT_FALSE(enemy(game, 1).flags & ACTOR_CARRYING);
  EXPECT_EQ(code(game, 0, 3), CELL_OBJECT);
  EXPECT_EQ(game.run.scoring.objects_left, 1);

  // The hidden enemy and the flashing object are never taken.
  start(game, "E$  P\n#####\n");
  enemy(game, 1).flags |= ACTOR_HIDDEN;
  act_times(game, 1, 12);
  EXPECT_EQ(code(game, 0, 1), CELL_OBJECT);
  EXPECT_FALSE(enemy(game, 1).flags & ACTOR_CARRYING);
  start(game, "E*  P\n#####\n");
  ASSERT_EQ(game.run.scoring.flashing.cell, at(0, 1));
  act_times(game, 1, 12);
  EXPECT_EQ(code(game, 0, 1), CELL_OBJECT);
}

TEST(Reentry, FirstEmptyTopCellFromThePhaseColumn) {
  Game game{};
  struct Case { const char* top; int phase; int want_col; };
  const Case cases[] = {
      {"", 0, 0},
      {"     ##", 5, 7},
      {"                      ##", 22, 0},
      {"#####", 1, 5},
      {"   P", 3, 3},   // even onto the hero
  };
  for (const Case& c : cases) {
    std::string level = std::string(c.top) + "\n" + std::string(24, '#') + "\n";
    level += std::string(c.top).find('P') == std::string::npos ? "E   P\n" : "E\n";
    level += std::string(24, '#') + "\n";
    start(game, level);
    game.run.tick_state.phase = uint8_t(c.phase);
    kill_enemy(game.run, &enemy(game, 1));
    EXPECT_EQ(game.run.scoring.penalties, PENALTY_BITS);
    act_only(game, 1);
    EXPECT_EQ(enemy(game, 1).x, px(c.want_col)) << c.top << " phase " << c.phase;
    EXPECT_EQ(enemy(game, 1).y, py(0));
    EXPECT_TRUE(game.run.field.occupancy[at(0, c.want_col)] & enemy(game, 1).bit);
    EXPECT_FALSE(game.run.field.occupancy[at(2, 0)] & enemy(game, 1).bit);
  }
}

TEST(Reentry, WaitsTwentyActingTicksThenMoves) {
  Game game{};
  start(game, "    P\n########################\nE\n#####\n");
  kill_enemy(game.run, &enemy(game, 1));
  act_only(game, 1);
  int x = enemy(game, 1).x;
  int waited = 0;
  while (enemy(game, 1).x == x && enemy(game, 1).y == py(0) && waited < 50) {
    act_only(game, 1);
    waited++;
  }
  EXPECT_EQ(waited, 20);   // 19 still, the 20th moves
  EXPECT_FALSE(enemy(game, 1).flags & ACTOR_RESPAWNING);
}

// With no empty cell in the top row the buried enemy stays where it is and
// looks again on its next tick.
TEST(Reentry, FullTopRowKeepsItBuried) {
  Game game{};
  start(game, "$$$$$$$$$$$$$$$$$$$$$$$$\n########################\nE   P\n#####\n");
  kill_enemy(game.run, &enemy(game, 1));
  act_times(game, 1, 5);
  EXPECT_EQ(enemy(game, 1).x, px(0));
  EXPECT_EQ(enemy(game, 1).y, py(2));
  EXPECT_EQ(enemy(game, 1).timer, 0);
  game.run.field.map[at(0, 9)] = CELL_EMPTY;
  game.run.tick_state.phase = 4;
  act_only(game, 1);
  EXPECT_EQ(enemy(game, 1).x, px(9));
  EXPECT_EQ(enemy(game, 1).y, py(0));
}

// A buried enemy that carries the last object loses it: the escape ladders
// appear before it looks for its re-entry cell, so it skips the ladder top.
TEST(Reentry, LostObjectRevealsTheEscapeLadders) {
  Game game{};
  start(game, "S\nS  E$   P\n#########\n");
  ASSERT_EQ(game.run.scoring.objects_left, 1);
  act_times(game, 1, 12);
  ASSERT_TRUE(enemy(game, 1).flags & ACTOR_CARRYING);
  EXPECT_EQ(game.run.scoring.objects_left, 1);   // carried objects still count
  kill_enemy(game.run, &enemy(game, 1));
  act_only(game, 1);
  EXPECT_FALSE(enemy(game, 1).flags & ACTOR_CARRYING);
  EXPECT_EQ(game.run.scoring.objects_left, 0);
  EXPECT_EQ(code(game, 0, 0), CELL_LADDER);
  EXPECT_EQ(code(game, 1, 0), CELL_LADDER);
  EXPECT_FALSE(game.run.enemies.no_ladder_rows[0] & (1 << 1));
  EXPECT_EQ(enemy(game, 1).x, px(1));   // phase 0, but column 0 is a ladder now
  EXPECT_EQ(enemy(game, 1).y, py(0));
}

TEST(HiddenEnemy, LeavesWhenBuriedTakingItsPrize) {
  Game game{};
  start(game, "E     P\n#######\n");
  int before = game.run.enemies.schedule_index;
  spawn_hidden_enemy(game.run, at(1, 2));
  ASSERT_EQ(game.run.enemies.enemy_count, 2);
  EXPECT_EQ(game.run.enemies.schedule_index, before + 1);
  Actor& h = enemy(game, 2);
  EXPECT_EQ(h.bit, 0x20);
  EXPECT_EQ(h.flags, ACTOR_HIDDEN | ACTOR_TRAPPED | ACTOR_CARRYING);
  EXPECT_EQ(h.facing, ACTION_LEFT);
  EXPECT_TRUE(game.run.field.occupancy[at(1, 2)] & 0x20);
  // It dropped the prize above the hole and was buried.
  h.flags &= ~ACTOR_CARRYING;
  game.run.field.map[at(0, 2)] = CELL_PRIZE;
  kill_enemy(game.run, &h);
  EXPECT_EQ(game.run.scoring.penalties, 0);   // never a penalty for the hidden one
  act_only(game, 2);
  EXPECT_EQ(game.run.enemies.enemy_count, 1);
  EXPECT_EQ(code(game, 0, 2), CELL_EMPTY);
  EXPECT_FALSE(game.run.field.occupancy[at(1, 2)] & 0x20);

  // Without its prize it sits in the hole without counting.
  start(game, "E     P\n#######\n");
  spawn_hidden_enemy(game.run, at(1, 2));
  enemy(game, 2).flags &= ~ACTOR_CARRYING;
  act_times(game, 2, 300);
  EXPECT_EQ(enemy(game, 2).timer, 0);
  EXPECT_EQ(enemy(game, 2).y, py(1));
}

// Opening or closing a hole changes where the enemies can step toward the
// hero, so the hero-relative masks must follow at once, not only when the
// hero next changes cell. Here the enemy on the ladder in column 0 either
// climbs to the hero's row through the hole beside the ladder or, with the
// brick there, walks to the ladder in column 5.
TEST(RouteMasks, FollowHolesOpeningAndClosing) {
  Game game{};
  start(game, "H\n"
        "H#   H  P\n"
        "H####H######\n"
        "H  E H\n"
        "############\n");
  place(game, enemy(game, 1), px(0), py(3));
  enemies_step(game.run);   // row 0 of the schedule: aims the masks, the enemy waits
  EXPECT_EQ(route_choice(game.run, px(0), py(3)), ACTION_RIGHT);

  game.run.field.map[at(1, 1)] = CELL_OPEN_HOLE;
  open_cell(game.run, at(1, 1));
  enemies_step(game.run);
  EXPECT_EQ(enemy(game, 1).y, py(3) - 2);   // up the ladder
  EXPECT_EQ(enemy(game, 1).x, px(0));

  game.run.field.map[at(1, 1)] = CELL_BRICK;
  close_cell(game.run, at(1, 1));
  enemies_step(game.run);
  EXPECT_EQ(enemy(game, 1).x, px(0) + 2);   // back to the walk
}

// Within a tick an enemy may trap itself or climb out (the open rows change)
// before the others choose: every change to the masks forgets the choices.
TEST(RouteMemo, ForgottenWhenTheMasksChange) {
  Game game{};
  void (*const changes[])(::Run&) = {
      [](::Run& run) { open_cell(run, at(1, 3)); },
      [](::Run& run) { close_cell(run, at(1, 3)); },
      rebuild_route_masks,
      aim_route_masks,
  };
  for (auto change : changes) {
    start(game, "E      P\n########\n");
    act_only(game, 1);
    ASSERT_EQ(game.run.enemies.route_memo[0].cell, at(0, 0));
    change(game.run);
    for (const EnemyState::RouteMemo& m : game.run.enemies.route_memo) EXPECT_EQ(m.cell, -1);
  }
}
