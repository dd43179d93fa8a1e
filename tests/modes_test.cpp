// SPDX-License-Identifier: GPL-2.0-or-later
// Game modes: which level a demonstration shows, the key tables of the menu,
// demo and play modes, restarts, the level keys and the take-over's cut of
// the re-read movie.
#include <gtest/gtest.h>

#include "editors/animator.h"
#include "editors/level_editor.h"
#include "media/display.h"
#include "media/input.h"
#include "view/draw.h"
#include "play/field.h"
#include "play/hero.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "shell/level_store.h"
#include "shell/menu.h"
#include "shell/modes.h"
#include "shell/movie.h"
#include "shell/startup.h"
#include "tests/screen_text.h"
#include "tests/store_fixture.h"
#include "tests/support/support.h"

#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

using namespace screen_test;
using namespace store_test;

namespace {

const char* const LEVEL =
    "H                     E \n"
    "H                    @@@\n"
    "H\n"
    "HP$\n";

// Level 1 and 3 have movies, level 2 has none; there is no level 4.
const std::string MOVIE_ONE = movie_bytes(30500, "first", 5, {{10, 4}, {5, 0}, {20, 3}});
const std::string MOVIE_THREE = movie_bytes(29000, "third", 2, {{50, 4}});

struct ModesTest : ::testing::Test {
  Game game{};
  void SetUp() override {
    burk_test::enter_temp_dir("modes");
    mkdir("burk", 0700);
    use_store_here(game);
    write_store({{level_record(1), packed_level(LEVEL)},
                 {movie_record(1), MOVIE_ONE},
                 {level_record(2), packed_level(LEVEL)},
                 {level_record(3), packed_level(LEVEL)},
                 {movie_record(3), MOVIE_THREE}});
    open_test_display();
    clear_sprites(game.run);
    reset_input();
    sound_enabled = false;
    start_level = 1;
    snprintf(player_name, sizeof player_name, "tester");
  }
  void TearDown() override {
    close_modal(game);
    if (game.run.active) end_run(game);
    burk_test::leave_temp_dir();
  }
  void write_store(const std::map<int, std::string>& records) {
    ASSERT_TRUE(burk_test::write_file("burk/levels.bkl", store_bytes(records)));
  }
};

// One frame's key presses, then the current mode's handler, or the modal
// screen's step while one is open, and the change of mode it asked for, as
// the frame loop calls them.
void press(Game& game, std::initializer_list<int> keys) {
  clear_presses();
  for (int k : keys) {
    record_key(k, 1);
    record_key(k, 0);
  }
  if (game.modal.step)
    game.modal.step(game);
  else
    mode_step(game);
  carry_out_request(game);
}

void demo_of(Game& game, int level) {
  take_mode(game, Mode::NONE);
  change_mode(game, Mode::DEMO, level);
}

void play_on(Game& game, int level) {
  take_mode(game, Mode::NONE);
  change_mode(game, Mode::PLAY, level);
}

TEST_F(ModesTest, DemonstrationFallsBackToLevelZero) {
  const int cases[][2] = {{1, 1}, {2, 0}, {4, 0}, {0, 0}, {-3, 0}, {401, 0}};
  for (const auto& c : cases) {
    demo_of(game, c[0]);
    EXPECT_EQ(game.run.level, c[1]) << "asked for " << c[0];
    EXPECT_EQ(mode_now(game), Mode::DEMO);
    EXPECT_TRUE(game.run.active);
    EXPECT_FALSE(game.run.in_control);
    EXPECT_EQ(game.movie.best_score, c[1] == 1 ? 30500 : 43450);
    EXPECT_STREQ(game.movie.best_name, c[1] == 1 ? "first" : "grey mole");
    end_run(game);
  }
}

TEST_F(ModesTest, FirstUnsolvedLevel) {
  EXPECT_EQ(first_unsolved_level(game), 2);
  // Every stored level solved: play starts at level 1.
  write_store({{level_record(1), packed_level(LEVEL)},
               {movie_record(1), MOVIE_ONE},
               {level_record(2), packed_level(LEVEL)},
               {movie_record(2), MOVIE_THREE}});
  take_mode(game, Mode::MENU);
  change_mode(game, Mode::PLAY, first_unsolved_level(game));
  EXPECT_EQ(game.run.level, 1);
  EXPECT_EQ(game.run.field.map[MAP_COLUMNS + 2], CELL_LADDER) << "and level 1 is loaded";
  end_run(game);
}

TEST_F(ModesTest, DemoLevelKeys) {
  struct Case {
    int from;
    int key;
    int to;
  };
  const Case cases[] = {
      {1, SDLK_MINUS, 0},   {1, SDLK_F7, 0},      {1, SDLK_KP_MINUS, 0},
      {0, SDLK_F8, 1},      {0, SDLK_EQUALS, 1},  {1, SDLK_KP_PLUS, 0},   // level 2 has no movie
      {3, SDLK_F8, 0},      {3, SDLK_F7, 0},
  };
  for (const Case& c : cases) {
    demo_of(game, c.from);
    press(game, {c.key});
    EXPECT_EQ(game.run.level, c.to) << c.from << " key " << c.key;
    EXPECT_EQ(mode_now(game), Mode::DEMO);
    end_run(game);
  }
  // On level 0 the previous-level keys do nothing: the same run goes on.
  demo_of(game, 0);
  game.run.scoring.score = 12345;
  press(game, {SDLK_MINUS});
  EXPECT_EQ(game.run.level, 0);
  EXPECT_EQ(game.run.scoring.score, 12345);
}

TEST_F(ModesTest, FirstMatchInTheTableActs) {
  demo_of(game, 1);
  press(game, {SDLK_SPACE, SDLK_ESCAPE});   // Escape comes first in the table
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_TRUE(game.run.in_control);
  EXPECT_EQ(game.run.level, 1);
  end_run(game);

  demo_of(game, 0);
  press(game, {SDLK_F12, SDLK_SPACE});   // no take-over on level 0: on to the next rows
  EXPECT_EQ(mode_now(game), Mode::MENU);
  EXPECT_FALSE(game.run.active);
  EXPECT_EQ(read_line(140, 130), "SDL BURROWKIN VERSION 1.4.5.2 (11/23/2010)");

  demo_of(game, 3);
  game.run.hero_state.escaped = 1;
  press(game, {SDLK_F1});   // F1 before the passed level
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_EQ(game.run.level, 2);
}

TEST_F(ModesTest, MenuKeys) {
  struct Case {
    int key;
    int start;
    Mode mode;
    int level;
  };
  const Case cases[] = {
      {SDLK_F1, 1, Mode::PLAY, 2}, {SDLK_SPACE, 1, Mode::PLAY, 2}, {SDLK_F4, 3, Mode::PLAY, 3},
      {SDLK_F4, 7, Mode::PLAY, 7},   // missing: plays on a field of border cells
      {SDLK_ESCAPE, 1, Mode::DEMO, 0},
  };
  for (const Case& c : cases) {
    game.run.level = 0;
    start_level = c.start;
    take_mode(game, Mode::MENU);
    show_menu(game);
    press(game, {c.key});
    EXPECT_EQ(mode_now(game), c.mode) << c.key;
    EXPECT_EQ(game.run.level, c.level) << c.key;
    EXPECT_TRUE(game.run.active);
    if (c.start == 7) {
      EXPECT_FALSE(game.run.hero_state.present) << "nobody on the field of a missing level";
    }
    end_run(game);
  }
}

TEST_F(ModesTest, PlayKeys) {
  struct Case {
    int level;
    int key;
    Mode mode;
    int to;
  };
  const Case cases[] = {
      {1, SDLK_q, Mode::DEMO, 1},  {2, SDLK_ESCAPE, Mode::DEMO, 0},   // level 2 cannot be shown
      {1, SDLK_F7, Mode::PLAY, 0}, {0, SDLK_F7, Mode::PLAY, 0},       // no level before 0
      {0, SDLK_F8, Mode::PLAY, 1}, {3, SDLK_KP_PLUS, Mode::PLAY, 1},  // past the last level
      {2, SDLK_k, Mode::PLAY, 2},  {2, SDLK_LSHIFT, Mode::PLAY, 2},
  };
  for (const Case& c : cases) {
    play_on(game, c.level);
    game.run.scoring.score = 777;
    press(game, {c.key});
    EXPECT_EQ(mode_now(game), c.mode) << c.level << " key " << c.key;
    EXPECT_EQ(game.run.level, c.to) << c.level << " key " << c.key;
    EXPECT_EQ(game.run.scoring.score, c.key == SDLK_F7 && c.level == 0 ? 777 : 30000) << "a new run, or nothing";
    end_run(game);
  }
  // Caught: the same level starts again (the death effect is waited for
  // first; with sound off that takes no time).
  play_on(game, 3);
  game.run.hero_state.caught = 1;
  game.run.scoring.score = 777;
  press(game, {});
  EXPECT_EQ(game.run.level, 3);
  EXPECT_EQ(game.run.scoring.score, 30000);
  EXPECT_EQ(game.run.hero_state.caught, 0);
}

TEST_F(ModesTest, PreviousLevelKeyInThePassingFrameShowsTheTallyFirst) {
  play_on(game, 2);
  game.run.scoring.score = 31000;
  game.run.hero_state.escaped = 1;
  game.movie.movie_buffer[21] = 3;
  game.movie.movie_buffer[22] = 4;
  press(game, {SDLK_F7});
  EXPECT_EQ(read_centred("PRESS SPACE FOR NEXT LEVEL", 444), "PRESS SPACE FOR NEXT LEVEL");
  press(game, {SDLK_SPACE});
  EXPECT_EQ(game.run.level, 1);
  uint8_t stored[64];
  EXPECT_EQ(read_record(game.store, movie_record(2), stored, sizeof stored), 23) << "the passed level got the run";
}

// A change of mode asked for in a step waits for the step to end: the run
// goes on until the frame carries it out (leave, level, enter, then its
// then, which sees the new mode). A later request of the step replaces it.
Mode mode_seen_by_then = Mode::NONE;
int level_seen_by_then = -1;
void note_mode(Game& game) {
  mode_seen_by_then = mode_now(game);
  level_seen_by_then = game.run.level;
}

TEST_F(ModesTest, AChangeOfModeIsCarriedOutOnceTheStepIsDone) {
  demo_of(game, 1);
  clear_presses();
  record_key(SDLK_F1, 1);
  record_key(SDLK_F1, 0);
  mode_step(game);
  EXPECT_EQ(mode_now(game), Mode::DEMO) << "asked for, not yet done";
  EXPECT_TRUE(game.run.active && !game.run.in_control) << "the demonstration still runs";
  request_mode(game, Mode::PLAY, 3, note_mode);
  carry_out_request(game);
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_EQ(game.run.level, 3) << "the later request of the step";
  EXPECT_TRUE(game.run.in_control);
  EXPECT_EQ(mode_seen_by_then, Mode::PLAY);
  EXPECT_EQ(level_seen_by_then, 3);
  EXPECT_FALSE(game.request.pending);
  carry_out_request(game);
  EXPECT_EQ(game.run.level, 3) << "carried out once";
}

TEST_F(ModesTest, EditorsAreEnteredFromEveryMode) {
  for (Mode from : {Mode::MENU, Mode::DEMO, Mode::PLAY}) {
    for (int key : {SDLK_F2, SDLK_F3}) {
      if (from == Mode::MENU) {
        demo_of(game, 1);
        press(game, {SDLK_SPACE});
      } else if (from == Mode::DEMO) {
        demo_of(game, 1);
      } else {
        play_on(game, 1);
      }
      press(game, {key});
      EXPECT_EQ(mode_now(game), key == SDLK_F2 ? Mode::ANIMATOR : Mode::LEVEL_EDITOR);
      EXPECT_FALSE(game.run.active);
    }
  }
}

// Playback has taken `played` ticks of level 1's movie (10 x right, 5 x none,
// 20 x left) when F12 hands it over.
TEST_F(ModesTest, TakeOverCutsTheReReadMovie) {
  struct Case {
    int played;
    std::vector<int> kept;   // count, action of the pairs kept
  };
  const Case cases[] = {
      {0, {}},
      {3, {3, 4}},
      {10, {10, 4}},             // at a pair's end the next pair is reused
      {12, {10, 4, 2, 0}},
      {35, {10, 4, 5, 0, 20, 3}},
      {50, {10, 4, 5, 0, 20, 3, 15, 0}},   // played out: the idle ticks are kept
      {335, {10, 4, 5, 0, 20, 3, 255, 0, 45, 0}},
  };
  for (const Case& c : cases) {
    demo_of(game, 1);
    for (int k = 0; k < c.played; ++k) next_movie_action(game.movie);
    game.run.scoring.score = 29500;
    game.run.scoring.game_ticks = c.played;
    press(game, {SDLK_F12});
    EXPECT_EQ(mode_now(game), Mode::PLAY) << c.played;
    EXPECT_TRUE(game.run.in_control);
    EXPECT_TRUE(game.run.active);
    EXPECT_EQ(game.run.tick_state.awaiting_first_move, 1);
    EXPECT_EQ(game.run.scoring.score, 29500) << "nothing is reset";
    EXPECT_EQ(game.run.scoring.game_ticks, c.played);
    EXPECT_STREQ(game.movie.best_name, "first");
    const int cursor = game.movie.movie_cursor;
    EXPECT_EQ(cursor, 21 + static_cast<int>(c.kept.size())) << c.played;
    std::vector<int> kept(game.movie.movie_buffer + 21, game.movie.movie_buffer + cursor);
    EXPECT_EQ(kept, c.kept) << c.played;
    EXPECT_EQ(game.movie.movie_buffer[cursor], 0);
    EXPECT_EQ(game.movie.movie_buffer[20], 5) << "the demonstrated phase stays";
    record_action(game.movie, ACTION_UP);
    EXPECT_EQ(game.movie.movie_buffer[cursor], 1);
    EXPECT_EQ(game.movie.movie_buffer[cursor + 1], ACTION_UP);
    end_run(game);
  }
  // A damaged record of even length: its odd last byte was never played and
  // the recording goes on at a pair boundary behind the whole pairs.
  for (int played : {0, 3, 35, 40, 300}) {
    write_store({{level_record(1), packed_level(LEVEL)}, {movie_record(1), MOVIE_ONE + char(7)}});
    demo_of(game, 1);
    for (int k = 0; k < played; ++k) next_movie_action(game.movie);
    game.run.scoring.game_ticks = played;
    press(game, {SDLK_F12});
    const int cursor = game.movie.movie_cursor;
    EXPECT_EQ(cursor % 2, 1) << played;
    EXPECT_GE(cursor, 21) << played;
    EXPECT_EQ(movie_ticks(game.movie.movie_buffer, cursor), played) << "every tick played is kept, once";
    EXPECT_EQ(game.movie.movie_buffer[cursor], 0);
    end_run(game);
  }
  // With its movie gone from the store, the demonstration just goes on.
  demo_of(game, 1);
  write_store({{level_record(1), packed_level(LEVEL)}});
  press(game, {SDLK_F12});
  EXPECT_EQ(mode_now(game), Mode::DEMO);
  EXPECT_FALSE(game.run.in_control);
}

}  // namespace
