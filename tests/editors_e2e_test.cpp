// SPDX-License-Identifier: GPL-2.0-or-later
// A designer builds a level from nothing in the level editor, writes it,
// presses Escape and plays it through to the tally at once: the whole game
// from start-up, with the game data of the build and real SDL events.
#include <gtest/gtest.h>

#include <SDL/SDL.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "editors/level_editor.h"
#include "media/input.h"
#include "play/field.h"
#include "play/hero.h"
#include "play/level_text.h"
#include "shell/level_store.h"
#include "shell/modes.h"
#include "shell/startup.h"
#include "tests/editor_input.h"
#include "tests/screen_text.h"
#include "tests/support/support.h"

namespace {

std::string data_dir() { return burk_test::binary_dir() + "/data"; }

using namespace editor_input;

void stroke(Game& game, const std::vector<std::pair<int, int>>& cells) {
  mouse_button(1, true, cx(cells[0].first), cy(cells[0].second));
  frame(game);
  for (size_t i = 1; i < cells.size(); ++i) {
    mouse_move(cx(cells[i].first), cy(cells[i].second));
    frame(game);
  }
  mouse_button(1, false, cx(cells.back().first), cy(cells.back().second));
  frame(game);
}

void select_code(Game& game, int code) {
  screen_test::push_key(SDLK_F1 + code, true);
  frame(game);
  screen_test::push_key(SDLK_F1 + code, false);
}

std::string record(Game& game, int index) {
  uint8_t buffer[5000];
  const int n = read_record(game.store, index, buffer, sizeof buffer);
  return n > 0 ? std::string(reinterpret_cast<char*>(buffer), size_t(n)) : std::string();
}

TEST(EditorsEndToEnd, BuildALevelThenPlayItAtOnce) {
  Game game{};
  struct stat st;
  if (stat((data_dir() + "/redbrick.lbm").c_str(), &st) != 0) GTEST_SKIP() << "no game data in " << data_dir();
  const std::string dir = burk_test::enter_temp_dir("e2e");
  ASSERT_FALSE(dir.empty());
  ASSERT_EQ(symlink(data_dir().c_str(), "data"), 0);
  alarm(120);   // a frame that never ends fails the test instead of hanging it

  char arg0[] = "burrowkin", arg1[] = "-wq";
  char* argv[] = {arg0, arg1, nullptr};
  ASSERT_EQ(start_up(game, 2, argv), -1);
  frame_wait_ms = 0;
  pending_ticks = 0;
  ASSERT_EQ(mode_now(game), Mode::DEMO);
  frame(game);

  // F3 from the demo; level 330 is beyond the shipped levels, so it starts empty.
  tap(game, SDLK_F3);
  ASSERT_EQ(mode_now(game), Mode::LEVEL_EDITOR);
  tap(game, SDLK_3);
  tap(game, SDLK_3);
  tap(game, SDLK_0);
  ASSERT_EQ(game.run.level, 330);
  ASSERT_EQ(record(game, 2 * 330 - 2), "");
  tap(game, SDLK_l);
  frame(game);
  for (int r = 0; r < FIELD_ROWS; ++r)
    for (int c = 0; c < FIELD_COLUMNS; ++c) ASSERT_EQ(game.run.field.map[cell(c, r)], CELL_EMPTY);

  // A floor, the hero, an object and a column of escape ladders to the top.
  select_code(game, CELL_BRICK);
  std::vector<std::pair<int, int>> floor;
  for (int c = 0; c < 24; ++c) floor.push_back({c, 14});
  stroke(game, floor);
  select_code(game, CELL_HERO_START);
  stroke(game, {{2, 13}});
  select_code(game, CELL_OBJECT);
  stroke(game, {{3, 13}});
  select_code(game, CELL_ESCAPE_LADDER);
  std::vector<std::pair<int, int>> ladder;
  for (int r = 13; r >= 0; --r) ladder.push_back({4, r});
  stroke(game, ladder);
  tap(game, SDLK_w);
  frame(game);
  ASSERT_NE(std::string(level_editor.message_line).find("saved level 330 in levels.bkl"), std::string::npos)
      << level_editor.message_line;
  std::string text;
  for (int r = 0; r < 13; ++r) text += "    S\n";
  text += "  P$S\n########################\n";
  uint8_t want[PACKED_LEVEL_SIZE];
  char error[80];
  ASSERT_EQ(parse_level_text(text.c_str(), want, error, sizeof error), 0) << error;
  EXPECT_EQ(record(game, 2 * 330 - 2), std::string(reinterpret_cast<char*>(want), PACKED_LEVEL_SIZE));

  // Escape: play starts on the level just written.
  tap(game, SDLK_ESCAPE);
  ASSERT_EQ(mode_now(game), Mode::PLAY);
  ASSERT_EQ(game.run.level, 330);
  ASSERT_TRUE(game.run.active);
  EXPECT_EQ(game.run.hero_state.hero.x, 24 * 2 + 32);

  screen_test::push_key(SDLK_RIGHT, true);
  for (int i = 0; i < 300 && game.run.hero_state.hero.x < 24 * 4 + 32; ++i) frame(game);
  screen_test::push_key(SDLK_RIGHT, false);
  ASSERT_EQ(game.run.hero_state.hero.x, 24 * 4 + 32);
  EXPECT_EQ(game.run.field.map[cell(3, 13)], CELL_EMPTY);       // the object is taken
  EXPECT_EQ(game.run.field.map[cell(4, 0)], CELL_LADDER);       // and the escape ladders are out

  // Up the ladder and out; Space on the tally, which waits for it.
  screen_test::push_key(SDLK_UP, true);
  for (int i = 0; i < 600 && game.run.level == 330; ++i) {
    if (game.modal.step && game.modal.reads_input) screen_test::tap_key(SDLK_SPACE);
    frame(game);
  }
  screen_test::push_key(SDLK_UP, false);
  EXPECT_NE(game.run.level, 330);
  // The run was the level's first, so it is stored as the level's movie.
  const std::string movie = record(game, 2 * 330 - 1);
  ASSERT_GE(movie.size(), 21u);
  EXPECT_GT(uint8_t(movie[0]) | uint8_t(movie[1]) << 8, 0);

  alarm(0);
  end_run(game);
  burk_test::leave_temp_dir();
  std::filesystem::remove_all(dir);
}

}  // namespace
