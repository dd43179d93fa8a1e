// SPDX-License-Identifier: GPL-2.0-or-later
// The game tick: choosing the action, the frozen start, the phase, the order
// of hero and enemies.
#include "rules_fixture.h"
#include "media/input.h"
#include "play/run_hash.h"
#include "shell/user_files.h"
#include "tests/support/support.h"

#include <SDL/SDL.h>

using namespace rules_test;

TEST(PlayerAction, FirstHeldKeyInPriorityOrder) {
  set_default_config();
  struct Case { std::vector<int> held; int want; };
  const Case cases[] = {
      {{}, ACTION_NONE},
      {{left_key, right_key}, ACTION_LEFT},
      {{dig_right_key, up_key}, ACTION_DIG_RIGHT},
      {{dig_left_key, dig_right_key}, ACTION_DIG_LEFT},
      {{down_key, left_key}, ACTION_DOWN},
      {{right_key}, ACTION_RIGHT},
      {{SDLK_a}, ACTION_NONE},
  };
  for (const Case& c : cases) {
    reset_input();
    for (int k : c.held) record_key(k, 1);
    EXPECT_EQ(player_action(), c.want);
  }
  reset_input();
}

TEST(GameTick, NothingRunsBeforeTheFirstMove) {
  Game game{};
  start(game, "E  P\n####\n", 3);
  int ex = enemy(game, 1).x;
  set_default_config();
  reset_input();
  record_key(SDLK_a, 1);   // not a movement key
  for (int i = 0; i < 30; i++) {
    game_tick(game);
    holes_tick(game.run);
    clock_tick(game.run);
  }
  EXPECT_EQ(game.run.tick_state.phase, 3);
  EXPECT_EQ(game.run.tick_state.awaiting_first_move, 1);
  EXPECT_EQ(game.run.scoring.game_ticks, 0);
  EXPECT_EQ(game.run.scoring.message_timer, 120);
  EXPECT_EQ(enemy(game, 1).x, ex);
  EXPECT_EQ(game.movie.movie_buffer[MOVIE_HEADER], 0);   // nothing recorded
  record_key(left_key, 1);
  game_tick(game);
  EXPECT_EQ(game.run.tick_state.awaiting_first_move, 0);
  EXPECT_EQ(game.run.tick_state.phase, 4);
  EXPECT_EQ(hero(game).x, px(3) - 2);
  reset_input();

  // Nor does a run that is not active.
  start(game, "E  P\n####\n");
  game.run.active = false;
  game_tick_with(game.run, ACTION_LEFT);
  headless_frame(game, ACTION_LEFT);
  EXPECT_EQ(game.run.scoring.game_ticks, 0);
  EXPECT_EQ(hero(game).x, px(3));
}

// A demonstration consumes the movie's ticks even while frozen.
TEST(GameTick, DemonstrationTakesTheMovieWhileFrozen) {
  Game game{};
  ASSERT_TRUE(headless_begin(game, 0, true, 0));
  game.movie.movie_buffer[22] = 0;   // the first pair (102 ticks) becomes "no command"
  for (int i = 0; i < 102; i++) headless_frame(game, 0);
  EXPECT_EQ(game.run.tick_state.awaiting_first_move, 1);
  EXPECT_EQ(game.movie.movie_cursor, 23);
  headless_frame(game, 0);
  EXPECT_EQ(game.run.tick_state.awaiting_first_move, 0);
}

TEST(GameTick, PhaseWrapsBeforeTheHeroMoves) {
  Game game{};
  start(game, "P\n#\n* * *\n#####\n", 23);
  game.run.tick_state.awaiting_first_move = 0;
  game_tick_with(game.run, ACTION_NONE);
  EXPECT_EQ(game.run.tick_state.phase, 0);
  game_tick_with(game.run, ACTION_NONE);
  EXPECT_EQ(game.run.tick_state.phase, 1);
  // begin_run took the frame counter: candidate 23 mod 3.
  EXPECT_EQ(game.run.scoring.flashing.cell, at(2, 4));
}

// The hero moves before the enemies: walking into an enemy's cell is seen
// by his own step, an enemy walking into his is seen by his next one.
TEST(GameTick, HeroStepsBeforeTheEnemies) {
  Game game{};
  start(game, "P E\n###\n");
  // Enemy 1 acts on ticks 2 and 3 of three; it walks toward the hero.
  for (int i = 0; i < 20 && !game.run.hero_state.caught; i++) frame(game, ACTION_RIGHT);
  EXPECT_EQ(game.run.hero_state.caught, 1);
  EXPECT_EQ(game.run.field.occupancy[cell_at(hero(game).x, hero(game).y)] & 0x80, 0x80);
}

// What the tick keeps to save work changes nothing, under random play that
// digs, traps and kills: a run that forgets its remembered route choices
// before every tick goes through the same states as one that keeps them,
// what is remembered is what route_choice says now, and the busy holes are
// the slots with a timer.
TEST(TickCaches, ChangeNothing) {
  Game game{};
  const std::string store = burk_test::binary_dir() + "/data/masters.bkl";
  name_store(game.store, store.c_str());
  uint32_t seed = 12345;
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return int((seed >> 16) % uint32_t(n));
  };
  int checked = 0, digs = 0;
  for (int level = 1; level <= 40; level++) {
    ASSERT_TRUE(headless_begin(game, level, false, level % PHASES)) << level;
    static ::Run kept, forgot;
    kept = forgot = game.run;
    int action = ACTION_LEFT, hold = 0;
    for (int t = 0; t < 3000 && !kept.hero_state.escaped && !kept.hero_state.caught; t++) {
      if (--hold <= 0) {
        action = next(7);
        hold = 1 + next(30);
      }
      step(kept, action);
      for (EnemyState::RouteMemo& m : forgot.enemies.route_memo) m.cell = -1;
      step(forgot, action);
      ASSERT_EQ(hash_run(kept).all, hash_run(forgot).all) << "level " << level << " tick " << t;
      const Actor& h = kept.hero_state.hero;
      for (const EnemyState::RouteMemo& m : kept.enemies.route_memo) {
        if (m.cell < 0 || m.hero_cell != cell_at(h.x, h.y)) continue;
        ASSERT_EQ(m.choice, route_choice(kept, cell_x(m.cell), cell_y(m.cell))) << "level " << level << " tick " << t;
        checked++;
      }
      uint32_t busy = 0;
      for (int k = 0; k < HOLE_SLOTS; k++) busy |= uint32_t(kept.holes.hole[k].timer != 0) << k;
      ASSERT_EQ(kept.holes.busy, busy) << "level " << level << " tick " << t;
      digs += busy != 0;
    }
  }
  EXPECT_GT(checked, 10000);
  EXPECT_GT(digs, 1000);
}
