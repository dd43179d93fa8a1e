// SPDX-License-Identifier: GPL-2.0-or-later
// The level editor driven by real SDL mouse and key events through the frame
// loop, on the dummy display with a made-up tile set: the screen, the level
// store and the messages are read back.
#include <gtest/gtest.h>

#include "base/log.h"

#include <SDL/SDL.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "editors/level_editor.h"
#include "media/display.h"
#include "media/input.h"
#include "view/draw.h"
#include "play/field.h"
#include "play/level_text.h"
#include "shell/level_names.h"
#include "shell/level_store.h"
#include "shell/modes.h"
#include "shell/startup.h"
#include "shell/user_files.h"
#include "tests/editor_input.h"
#include "tests/screen_text.h"
#include "tests/support/support.h"

namespace {

using screen_test::pixel;

using burk_test::make_store;

// 15 text rows (padded) packed into a layout.
std::string packed_text(const std::string& text) {
  std::string t = text;
  int rows = 0;
  for (char ch : t) rows += ch == '\n';
  for (; rows < FIELD_ROWS; ++rows) t += '\n';
  uint8_t packed[PACKED_LEVEL_SIZE];
  char error[80];
  EXPECT_EQ(parse_level_text(t.c_str(), packed, error, sizeof error), 0) << error;
  return std::string(reinterpret_cast<char*>(packed), PACKED_LEVEL_SIZE);
}

std::string record(Game& game, int index) {
  uint8_t buffer[5000];
  int n = read_record(game.store, index, buffer, sizeof buffer);
  return n > 0 ? std::string(reinterpret_cast<char*>(buffer), size_t(n)) : std::string();
}

using namespace editor_input;

void frames(Game& game, int n) {
  for (int i = 0; i < n; ++i) frame(game);
}

// Every field tile is solid in colour 10 + cell code, whatever its variant;
// shadows are transparent, so a cell's centre shows its code.
int code_colour(int code) { return 10 + code; }

std::string top_line() { return screen_test::read_text(32, 24, EDITOR_LINE_WIDTH); }

std::string centred(const std::string& text) {
  std::string line(EDITOR_LINE_WIDTH, ' ');
  line.replace((EDITOR_LINE_WIDTH - text.size()) / 2, text.size(), text);
  return line;
}

// The message line holds the text as written; the font draws capitals.
::testing::AssertionResult shows(const std::string& text) {
  const std::string want = centred(text);
  if (level_editor.message_line != want)
    return ::testing::AssertionFailure() << "message line \"" << level_editor.message_line << "\"";
  std::string upper = want;
  for (char& ch : upper) ch = char(toupper(static_cast<unsigned char>(ch)));
  if (top_line() != upper) return ::testing::AssertionFailure() << "screen \"" << top_line() << "\"";
  return ::testing::AssertionSuccess();
}

class LevelEditor : public ::testing::Test {
 protected:
  Game game{};
 protected:
  void SetUp() override {
    dir = burk_test::enter_temp_dir("ledit");
    ASSERT_FALSE(dir.empty());
    name_store(game.store, (dir + "/levels.bkl").c_str());
    screen_test::open_test_display();
    for (int s = 0; s < 48; ++s) std::memset(tile_cache + s * TILE_BYTES, code_colour(s % 12), TILE_BYTES);
    reset_input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    frame_wait_ms = 0;
    pending_ticks = 0;
    paused = false;
    game.run.active = false;
    level_editor_init(game);
  }
  void TearDown() override {
    // Let go of everything so the next test starts with nothing held.
    reset_input();
    take_mode(game, Mode::NONE);
    burk_test::leave_temp_dir();
    std::filesystem::remove_all(dir);
  }

  void store(const std::vector<std::string>& records) {
    ASSERT_TRUE(burk_test::write_file(game.store.path, make_store(records)));
  }

  void enter(int level) {
    game.run.level = level;
    change_mode(game, Mode::LEVEL_EDITOR);
    ASSERT_EQ(mode_now(game), Mode::LEVEL_EDITOR);
    frames(game, 2);
  }

  // A press at (x, y), the pointer dragged through the points, a release.
  void stroke(int button, std::vector<std::pair<int, int>> points) {
    mouse_button(button, true, points[0].first, points[0].second);
    frame(game);
    for (size_t i = 1; i < points.size(); ++i) {
      mouse_move(points[i].first, points[i].second);
      frame(game);
    }
    mouse_button(button, false, points.back().first, points.back().second);
    frame(game);
  }

  void click_palette(int code) { stroke(1, {{129 + 32 * code + 5, 455}}); }

  std::string dir;
};

TEST_F(LevelEditor, EnteringShowsFieldPaletteAndStatus) {
  store({packed_text("\n\n  P\n"), ""});
  enter(0);   // level 0 becomes 1
  EXPECT_EQ(game.run.level, 1);
  char status[EDITOR_LINE_WIDTH + 1];
  level_editor_status_text(game, status);
  EXPECT_EQ(std::strlen(status), 72u);
  EXPECT_EQ(std::string(status),
            "LEVEL 0001  L=LOAD W=WRITE ESC=EXIT 0-9 CHANGE LEVEL KP +- UP/DN LEVEL  ");
  EXPECT_EQ(top_line(), status);
  EXPECT_EQ(screen_test::read_text(30, 457, 11), "F1 - F12 ->");
  EXPECT_EQ(pixel(cx(2), cy(2)), code_colour(CELL_HERO_START));
  EXPECT_EQ(pixel(cx(0), cy(0)), code_colour(CELL_EMPTY));
  for (int i = 0; i < 12; ++i) EXPECT_EQ(pixel(129 + 32 * i + 12, 451 + 12), code_colour(i)) << i;
  // The selection frame (brick at start) is white; the others are not drawn.
  EXPECT_EQ(pixel(128 + 32, 450), white_index);
  EXPECT_EQ(pixel(128 + 32 + 25, 450 + 25), white_index);
  EXPECT_NE(pixel(128, 450), white_index);

  game.run.level = 5;
  level_editor_status_text(game, status);
  EXPECT_EQ(std::string(status, 11), "LEVEL 0005 ");
}

TEST_F(LevelEditor, PaintedLevelIsWrittenAndItsMovieDeleted) {
  // Level 3 has no layout but a stale movie; level 4 is there to stay.
  const std::string movie = "stale movie";
  const std::string level4 = packed_text("P\n");
  store({"", "", "", "", "", movie, level4, ""});
  enter(3);
  EXPECT_EQ(pixel(cx(5), cy(14)), code_colour(CELL_EMPTY));

  // Bricks along the bottom row in one left-button stroke (brick is selected at start).
  std::vector<std::pair<int, int>> bottom;
  for (int c = 0; c < 24; ++c) bottom.push_back({cx(c), cy(14)});
  stroke(1, bottom);
  // Ladder from the palette, two cells tall; then the hero and an object.
  click_palette(CELL_LADDER);
  EXPECT_EQ(level_editor.selected_cell_code, CELL_LADDER);
  EXPECT_EQ(pixel(128 + 32 * 3, 450), white_index);
  EXPECT_NE(pixel(128 + 32 * 1, 450), white_index);   // the old frame is removed
  stroke(1, {{cx(10), cy(13)}, {cx(10), cy(12)}});
  screen_test::push_key(SDLK_F10, true);
  frame(game);
  screen_test::push_key(SDLK_F10, false);
  EXPECT_EQ(level_editor.selected_cell_code, CELL_HERO_START);
  stroke(1, {{cx(2), cy(13)}});
  click_palette(CELL_OBJECT);
  stroke(1, {{cx(20), cy(13)}});
  EXPECT_TRUE(level_editor.level_modified);
  EXPECT_EQ(pixel(cx(10), cy(12)), code_colour(CELL_LADDER));
  EXPECT_EQ(pixel(cx(23), cy(14)), code_colour(CELL_BRICK));
  EXPECT_EQ(pixel(cx(2), cy(13)), code_colour(CELL_HERO_START));

  close_log();
  tap(game, SDLK_w);
  // Layout and movie deletion in one rewrite: never the new layout with the old movie.
  close_log();
  const std::string log = burk_test::read_file("BURKINFO.LOG");
  EXPECT_EQ(log, "trying to rename " + std::string(game.store.temp_path) + " to " + game.store.path + "\n");
  const std::string want = packed_text(
      "\n\n\n\n\n\n\n\n\n\n\n\n"
      "          H\n"
      "  P       H         $\n"
      "########################\n");
  EXPECT_EQ(record(game, 4), want);
  EXPECT_EQ(record(game, 5), "");
  EXPECT_EQ(record(game, 6), level4);
  EXPECT_FALSE(level_editor.level_modified);
  frame(game);
  EXPECT_TRUE(shows("saved level 3 in levels.bkl, best run deleted"));

  // A second write of the same level needs an Alt key.
  tap(game, SDLK_w);
  frame(game);
  EXPECT_TRUE(shows("use alt-w to overwrite existing level"));
  screen_test::push_key(SDLK_LALT, true);
  stroke(3, {{cx(20), cy(13)}});   // right button empties the object
  tap(game, SDLK_w);
  screen_test::push_key(SDLK_LALT, false);
  frame(game);
  EXPECT_TRUE(shows("saved level 3 in levels.bkl"));
  EXPECT_EQ(record(game, 4)[12 * 13 + 10], 0);
}

TEST_F(LevelEditor, StrokeValueIsDecidedAtThePress) {
  store({packed_text("\n\n\nP\n")});
  enter(1);
  click_palette(CELL_SOLID);
  // Right button: empty, whatever is selected.
  game.run.field.map[cell(1, 1)] = CELL_BRICK;
  stroke(3, {{cx(1), cy(1)}, {cx(2), cy(1)}});
  EXPECT_EQ(game.run.field.map[cell(1, 1)], CELL_EMPTY);
  // Both buttons at once paint the selected code; letting go of the left
  // button halfway does not change what the stroke writes.
  mouse_button(1, true, cx(4), cy(4));
  mouse_button(3, true, cx(4), cy(4));
  frame(game);
  mouse_button(1, false, cx(4), cy(4));
  mouse_move(cx(5), cy(4));
  frame(game);
  mouse_button(3, false, cx(5), cy(4));
  frame(game);
  EXPECT_EQ(game.run.field.map[cell(4, 4)], CELL_SOLID);
  EXPECT_EQ(game.run.field.map[cell(5, 4)], CELL_SOLID);
  EXPECT_EQ(pixel(cx(5), cy(4)), code_colour(CELL_SOLID));
  // A press on the palette dragged into the field paints nothing.
  stroke(1, {{129 + 32 * 7 + 3, 455}, {cx(8), cy(8)}, {cx(9), cy(8)}});
  EXPECT_EQ(level_editor.selected_cell_code, CELL_OBJECT);
  EXPECT_EQ(game.run.field.map[cell(8, 8)], CELL_EMPTY);
  // A stroke that leaves the field stops and goes on when it comes back.
  stroke(1, {{cx(0), cy(10)}, {20, cy(10)}, {cx(0), cy(11)}});
  EXPECT_EQ(game.run.field.map[cell(0, 10)], CELL_OBJECT);
  EXPECT_EQ(game.run.field.map[cell(0, 11)], CELL_OBJECT);
  for (int i = 0; i < MAP_CELLS; ++i) {
    const int row = i / MAP_COLUMNS, col = i % MAP_COLUMNS;
    if (row == 0 || row == 16 || col < 2 || col > 25) {
      ASSERT_EQ(game.run.field.map[i], CELL_BORDER) << i;
    }
  }
}

TEST_F(LevelEditor, PaintingRedrawsTheNeighboursShading) {
  // Shadow tiles get a colour of their own, so the shading can be seen.
  for (int s = 48; s < 56; ++s) std::memset(tile_cache + s * TILE_BYTES, 60 + s, TILE_BYTES);
  store({packed_text("P\n")});
  enter(1);
  const int right = pixel(cx(6), cy(5)), below = pixel(cx(5), cy(6)), diagonal = pixel(cx(6), cy(6));
  stroke(1, {{cx(5), cy(5)}});   // a brick casts shading on its three neighbours
  EXPECT_NE(pixel(cx(6), cy(5)), right);
  EXPECT_NE(pixel(cx(5), cy(6)), below);
  EXPECT_NE(pixel(cx(6), cy(6)), diagonal);
  stroke(3, {{cx(5), cy(5)}});
  EXPECT_EQ(pixel(cx(6), cy(5)), right);
  EXPECT_EQ(pixel(cx(5), cy(6)), below);
  EXPECT_EQ(pixel(cx(6), cy(6)), diagonal);
}

TEST_F(LevelEditor, BrokenRuleWritesNothingAndShowsItsMessage) {
  store({"", "keep"});
  const std::string before = burk_test::read_file(game.store.path);
  enter(1);
  stroke(1, {{cx(3), cy(3)}});   // a brick, no hero
  tap(game, SDLK_w);
  EXPECT_EQ(top_line().substr(0, 11), "LEVEL 0001 ");   // drawn in the next frame
  frame(game);
  EXPECT_TRUE(shows("level must have exactly 1 player"));
  EXPECT_EQ(burk_test::read_file(game.store.path), before);
  EXPECT_TRUE(level_editor.level_modified);
  // The status text returns 119 frames after the message was drawn.
  frames(game, 118);
  EXPECT_TRUE(shows("level must have exactly 1 player"));
  frame(game);
  EXPECT_EQ(top_line().substr(0, 11), "LEVEL 0001 ");
  // A level-number change replaces a message at once.
  tap(game, SDLK_w);
  frame(game);
  tap(game, SDLK_RIGHT);
  EXPECT_TRUE(shows("level must have exactly 1 player"));   // replaced in the next frame
  frame(game);
  EXPECT_EQ(top_line().substr(0, 11), "LEVEL 0002 ");
}

TEST_F(LevelEditor, LevelNumberKeys) {
  struct KeyCase {
    int start;
    std::vector<int> keys;
    int level;
  } cases[] = {
      {1, {SDLK_4}, 4},
      {1, {SDLK_4, SDLK_0}, 40},
      {1, {SDLK_4, SDLK_0, SDLK_1}, 1},   // 401 is above 400
      {1, {SDLK_4, SDLK_0, SDLK_1, SDLK_7}, 7},
      {9, {SDLK_0}, 9},                   // a first 0 is ignored
      {9, {SDLK_1, SDLK_0}, 10},
      {1, {SDLK_KP1, SDLK_KP2, SDLK_7}, 127},
      {1, {SDLK_5, SDLK_0, SDLK_0}, 1},
      {1, {SDLK_3, SDLK_LEFT, SDLK_4}, 4}, // an arrow ends the number
      {1, {SDLK_LEFT}, 1},
      {2, {SDLK_LEFT}, 1},
      {400, {SDLK_RIGHT}, 400},
      {390, {SDLK_UP}, 400},
      {391, {SDLK_UP}, 391},
      {11, {SDLK_DOWN}, 1},
      {10, {SDLK_DOWN}, 10},
      {300, {SDLK_PAGEUP}, 400},
      {301, {SDLK_PAGEUP}, 301},
      {101, {SDLK_PAGEDOWN}, 1},
      {100, {SDLK_PAGEDOWN}, 100},
  };
  store({packed_text("P\n")});
  enter(1);
  for (const KeyCase& k : cases) {
    game.run.level = k.start;
    level_editor.number_entry = false;
    for (int key : k.keys) tap(game, key);
    EXPECT_EQ(game.run.level, k.level) << "case starting at " << k.start << " with " << k.keys.size() << " keys";
  }
  frame(game);
  EXPECT_EQ(top_line().substr(0, 11), "LEVEL 0100 ");
  // With a modified level the number keys do nothing, the arrows still work.
  game.run.level = 5;
  stroke(1, {{cx(1), cy(1)}});
  tap(game, SDLK_7);
  EXPECT_EQ(game.run.level, 5);
  tap(game, SDLK_RIGHT);
  EXPECT_EQ(game.run.level, 6);
  frame(game);
  EXPECT_EQ(top_line().substr(0, 11), "LEVEL 0006 ");
}

TEST_F(LevelEditor, PlusMinusAndLoadGuardAModifiedLevel) {
  const std::string one = packed_text("P\n"), two = packed_text(" P\n");
  store({one, "", two, ""});
  enter(1);
  stroke(1, {{cx(5), cy(5)}});
  tap(game, SDLK_KP_PLUS);
  EXPECT_EQ(game.run.level, 1);
  frame(game);
  EXPECT_TRUE(shows("Save or load before changing levels"));
  tap(game, SDLK_MINUS);
  EXPECT_EQ(game.run.level, 1);
  tap(game, SDLK_l);
  frame(game);
  EXPECT_TRUE(shows("use alt-l to load over modified level"));
  EXPECT_EQ(game.run.field.map[cell(5, 5)], CELL_BRICK);
  // Alt with L loads over the change.
  screen_test::push_key(SDLK_RALT, true);
  tap(game, SDLK_l);
  screen_test::push_key(SDLK_RALT, false);
  frame(game);
  EXPECT_FALSE(level_editor.level_modified);
  EXPECT_EQ(game.run.field.map[cell(5, 5)], CELL_EMPTY);
  EXPECT_EQ(pixel(cx(5), cy(5)), code_colour(CELL_EMPTY));
  // Unmodified: plus loads the next level, minus at level 1 does nothing.
  tap(game, SDLK_KP_MINUS);
  EXPECT_EQ(game.run.level, 1);
  tap(game, SDLK_EQUALS);
  EXPECT_EQ(game.run.level, 2);
  EXPECT_EQ(game.run.field.map[cell(1, 0)], CELL_HERO_START);
  frames(game, 2);
  EXPECT_EQ(pixel(cx(1), cy(0)), code_colour(CELL_HERO_START));
  EXPECT_EQ(top_line().substr(0, 11), "LEVEL 0002 ");
  // A level that is not stored is edited as an empty level.
  tap(game, SDLK_KP_PLUS);
  EXPECT_EQ(game.run.level, 3);
  for (int c = 0; c < 24; ++c) EXPECT_EQ(game.run.field.map[cell(c, 0)], CELL_EMPTY);
  // Plus at 400 does nothing, not even with a modified level's message.
  game.run.level = 400;
  tap(game, SDLK_KP_PLUS);
  EXPECT_EQ(game.run.level, 400);
  frame(game);
  EXPECT_EQ(level_editor.message_pending, false);
}

TEST_F(LevelEditor, AltFFillsTheFieldWithoutModifyingIt) {
  store({packed_text("P  ###\n"), "", packed_text("P\n")});
  enter(1);
  screen_test::push_key(SDLK_F1, true);
  frame(game);
  screen_test::push_key(SDLK_F1, false);
  screen_test::push_key(SDLK_LALT, true);
  tap(game, SDLK_f);
  screen_test::push_key(SDLK_LALT, false);
  frames(game, 2);
  for (int r = 0; r < FIELD_ROWS; ++r)
    for (int c = 0; c < FIELD_COLUMNS; ++c) ASSERT_EQ(game.run.field.map[cell(c, r)], CELL_EMPTY);
  EXPECT_EQ(pixel(cx(0), cy(0)), code_colour(CELL_EMPTY));
  EXPECT_EQ(pixel(cx(3), cy(0)), code_colour(CELL_EMPTY));
  EXPECT_FALSE(level_editor.level_modified);
  tap(game, SDLK_KP_PLUS);
  EXPECT_EQ(game.run.level, 2);
}

TEST_F(LevelEditor, FailedWritesTellWhy) {
  close_log();   // this test's own log, in its directory
  store({});
  enter(1);
  stroke(1, {{cx(1), cy(1)}});
  click_palette(CELL_HERO_START);
  stroke(1, {{cx(2), cy(1)}});
  // The store has gone: the probe counts as absent and the write fails.
  ASSERT_EQ(std::remove(game.store.path), 0);
  tap(game, SDLK_w);
  frame(game);
  EXPECT_TRUE(shows("could not write level"));
  EXPECT_TRUE(level_editor.level_modified);
  // A read-only store is refused, not replaced, and the message says so;
  // so is a damaged one.
  struct Case {
    std::string bytes;
    mode_t mode;
    const char* message;
  } cases[] = {
      {make_store({}), 0444, "could not write level: store is read-only"},
      {std::string("BURK\0\0\0\2\0\0\0\x18\0\0\0\x04\0\0\0\x19\0\0\0\x02" "abcd", 28), 0644,
       "could not write level: store is damaged"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::remove(game.store.path);
    ASSERT_TRUE(burk_test::write_file(game.store.path, c.bytes));
    ASSERT_EQ(chmod(game.store.path, c.mode), 0);
    tap(game, SDLK_w);
    frame(game);
    EXPECT_TRUE(shows(c.message));
    EXPECT_EQ(burk_test::read_file(game.store.path), c.bytes);
  }
  const std::string log = burk_test::read_file("BURKINFO.LOG");
  EXPECT_NE(log.find("LEVEL 0001 NOT SAVED: the level store is read-only\n"), std::string::npos) << log;
}

TEST_F(LevelEditor, EscapeStartsPlayOnTheStoredLevel) {
  const std::string three = packed_text("\n\n\n   P\n########################\n");
  store({packed_text("P\n"), "", "", "", three, ""});
  enter(3);
  stroke(1, {{cx(8), cy(8)}});   // not written: lost on leaving
  tap(game, SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::LEVEL_EDITOR) << "unsaved work is pointed out first";
  frame(game);
  EXPECT_TRUE(shows(LEVEL_EDITOR_LEAVE_WARNING));
  tap(game, SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_TRUE(game.run.active);
  EXPECT_EQ(game.run.level, 3);
  EXPECT_EQ(game.run.field.stored_layout[cell(8, 8)], CELL_EMPTY);
  EXPECT_EQ(game.run.field.stored_layout[cell(0, 4)], CELL_BRICK);
  // Leaving on a level without a layout falls back to level 1.
  end_run(game);
  enter(2);
  tap(game, SDLK_SPACE);
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_EQ(game.run.level, 1);
  end_run(game);
}

// Unsaved work is pointed out once on leaving; written or reloaded work, or
// a second press, leaves at once. New painting after the warning warns anew.
TEST_F(LevelEditor, LeavingWithUnsavedWorkAsksOnce) {
  struct Case {
    const char* what;
    std::vector<int> before;   // keys with Alt held after the painting
    int leave;
    int presses;               // leave presses until play starts
  } cases[] = {
      {"Escape twice", {}, SDLK_ESCAPE, 2},
      {"Space twice", {}, SDLK_SPACE, 2},
      {"Escape then Space", {}, 0, 2},
      {"written first", {SDLK_w}, SDLK_ESCAPE, 1},
      {"reloaded first", {SDLK_l}, SDLK_ESCAPE, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store({packed_text("P\n")});
    enter(1);
    stroke(1, {{cx(8), cy(8)}});
    for (int key : c.before) {
      screen_test::push_key(SDLK_LALT, true);
      tap(game, key);
      screen_test::push_key(SDLK_LALT, false);
      frame(game);
    }
    int presses = 0;
    for (; presses < 3 && mode_now(game) == Mode::LEVEL_EDITOR; ++presses) {
      tap(game, c.leave ? c.leave : (presses == 0 ? SDLK_ESCAPE : SDLK_SPACE));
      if (mode_now(game) == Mode::LEVEL_EDITOR) {
        frame(game);
        EXPECT_TRUE(shows(LEVEL_EDITOR_LEAVE_WARNING));
      }
    }
    EXPECT_EQ(presses, c.presses);
    EXPECT_EQ(mode_now(game), Mode::PLAY);
    end_run(game);
  }
  // Painting again after the warning earns a new one.
  store({packed_text("P\n")});
  enter(1);
  stroke(1, {{cx(8), cy(8)}});
  tap(game, SDLK_ESCAPE);
  stroke(1, {{cx(9), cy(8)}});
  tap(game, SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::LEVEL_EDITOR);
  tap(game, SDLK_ESCAPE);
  EXPECT_EQ(mode_now(game), Mode::PLAY);
  end_run(game);
}

// Alt+x and closing the window with unsaved work are held back once, with
// the words; after a write, or a warning already given, the program ends.
// In a test play (T) the play ends and the editor says them.
TEST_F(LevelEditor, QuittingWithUnsavedWorkAsksOnce) {
  struct Way {
    const char* what;
    bool (*quit)(Game& game);
    const char* words;
    bool in_test_play;
  } ways[] = {{"Alt+x", alt_x_quits, LEVEL_EDITOR_QUIT_WARNING, false},
              {"closing the window", window_close_quits, LEVEL_EDITOR_CLOSE_WARNING, false},
              {"Alt+x in a test play", alt_x_quits, LEVEL_EDITOR_QUIT_WARNING, true},
              {"closing the window in a test play", window_close_quits, LEVEL_EDITOR_CLOSE_WARNING, true}};
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    store({packed_text("P\n")});
    enter(1);
    EXPECT_TRUE(way.quit(game)) << "nothing changed: it ends at once";
    frame(game);
    stroke(1, {{cx(8), cy(8)}});
    if (way.in_test_play) {
      tap(game, SDLK_t);
      ASSERT_EQ(mode_now(game), Mode::LEVEL_TEST);
    }
    EXPECT_FALSE(way.quit(game));
    frame(game);
    EXPECT_EQ(mode_now(game), Mode::LEVEL_EDITOR);
    EXPECT_TRUE(shows(way.words));
    EXPECT_EQ(game.run.field.map[cell(8, 8)], CELL_BRICK) << "the work is still there";
    EXPECT_TRUE(way.quit(game)) << "again, it ends";
    frame(game);
    // Written, the next change is asked about afresh; Escape's warning counts.
    screen_test::push_key(SDLK_LALT, true);
    tap(game, SDLK_w);
    screen_test::push_key(SDLK_LALT, false);
    frame(game);
    EXPECT_TRUE(way.quit(game)) << "written: it ends at once";
    frame(game);
    stroke(1, {{cx(9), cy(8)}});
    tap(game, SDLK_ESCAPE);
    EXPECT_TRUE(way.quit(game)) << "pointed out on Escape already";
    frame(game);
    take_mode(game, Mode::NONE);
  }
}

// False brick carries a mark in the palette and on the field while editing;
// in play it looks like brick again. The help line names the mouse and Alt.
TEST_F(LevelEditor, FalseBrickIsMarkedAndTheHelpLineShows) {
  store({packed_text("P    X\n")});
  enter(1);
  EXPECT_EQ(screen_test::read_line(0, LEVEL_EDITOR_HELP_Y), LEVEL_EDITOR_HELP);
  auto marked = [](int x, int y) { return pixel(x + 3, y + 3) == white_index && pixel(x + 20, y + 11) == white_index; };
  EXPECT_TRUE(marked(129 + 32 * CELL_TRAP, 451)) << "the palette's false brick";
  EXPECT_FALSE(marked(129 + 32 * CELL_BRICK, 451)) << "the palette's brick";
  EXPECT_EQ(pixel(129 + 32 * CELL_TRAP + 12, 451 + 12), code_colour(CELL_TRAP)) << "the tile still shows through";
  EXPECT_TRUE(marked(32 + 24 * 5, 60)) << "a stored false brick on the field";
  // Painted ones, and their neighbours' redraw keeps the mark.
  click_palette(CELL_TRAP);
  stroke(1, {{cx(10), cy(3)}, {cx(11), cy(3)}});
  EXPECT_TRUE(marked(32 + 24 * 10, 60 + 24 * 3));
  EXPECT_TRUE(marked(32 + 24 * 11, 60 + 24 * 3));
  click_palette(CELL_BRICK);
  stroke(1, {{cx(9), cy(3)}, {cx(9), cy(2)}});
  EXPECT_TRUE(marked(32 + 24 * 10, 60 + 24 * 3));
  EXPECT_FALSE(marked(32 + 24 * 9, 60 + 24 * 3));
  // A load redraws the field twice; the marks come back each time.
  screen_test::push_key(SDLK_LALT, true);
  tap(game, SDLK_l);
  screen_test::push_key(SDLK_LALT, false);
  frames(game, 3);
  EXPECT_TRUE(marked(32 + 24 * 5, 60));
  EXPECT_FALSE(marked(32 + 24 * 10, 60 + 24 * 3));
  tap(game, SDLK_ESCAPE);
  ASSERT_EQ(mode_now(game), Mode::PLAY);
  EXPECT_FALSE(marked(32 + 24 * 5, 60)) << "play keeps it disguised";
  EXPECT_EQ(screen_test::read_line(0, LEVEL_EDITOR_HELP_Y), "");
  end_run(game);
}

// Each step is one stroke; undo walks back over all of them and redo forward
// again; a new stroke after an undo ends what redo could bring back.
TEST_F(LevelEditor, UndoAndRedoOverTwentySteps) {
  store({packed_text("P\n")});
  enter(1);
  const std::string start(reinterpret_cast<char*>(game.run.field.map), MAP_CELLS);
  std::vector<std::string> after;
  for (int k = 0; k < 20; ++k) {
    stroke(1, {{cx(k), cy(5 + k % 3)}, {cx(k), cy(6 + k % 3)}});
    after.push_back(std::string(reinterpret_cast<char*>(game.run.field.map), MAP_CELLS));
  }
  auto ctrl_tap = [&](int key) {
    screen_test::push_key(SDLK_LCTRL, true);
    tap(game, key);
    screen_test::push_key(SDLK_LCTRL, false);
  };
  for (int k = 19; k >= 0; --k) {
    ctrl_tap(SDLK_z);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(game.run.field.map), MAP_CELLS), k ? after[size_t(k - 1)] : start) << k;
  }
  EXPECT_FALSE(level_editor.level_modified) << "back where it was loaded";
  frames(game, 2);
  EXPECT_EQ(pixel(cx(0), cy(5)), code_colour(CELL_EMPTY));
  ctrl_tap(SDLK_z);
  frame(game);
  EXPECT_TRUE(shows("nothing to undo"));
  for (int k = 0; k < 20; ++k) {
    ctrl_tap(SDLK_y);
    ASSERT_EQ(std::string(reinterpret_cast<char*>(game.run.field.map), MAP_CELLS), after[size_t(k)]) << k;
  }
  EXPECT_TRUE(level_editor.level_modified);
  frames(game, 2);
  EXPECT_EQ(pixel(cx(19), cy(7)), code_colour(CELL_BRICK));
  ctrl_tap(SDLK_z);
  stroke(3, {{cx(0), cy(5)}});
  ctrl_tap(SDLK_y);
  frame(game);
  EXPECT_TRUE(shows("nothing to redo"));
  // A fill is a step too.
  screen_test::push_key(SDLK_LALT, true);
  tap(game, SDLK_f);
  screen_test::push_key(SDLK_LALT, false);
  ctrl_tap(SDLK_z);
  EXPECT_EQ(game.run.field.map[cell(2, 0)], CELL_EMPTY);
  EXPECT_EQ(game.run.field.map[cell(1, 6)], CELL_BRICK);
}

// Clicks shorter than a frame paint, each in its own frame or many in one;
// a drag paints every cell on its way, however few motion events it gave.
TEST_F(LevelEditor, QuickClicksAndFastDragsPaintEveryCell) {
  struct Case {
    const char* what;
    std::vector<std::vector<std::pair<int, int>>> frames;   // per frame: press at the first, moves, release
    std::vector<std::pair<int, int>> cells;
  } cases[] = {
      {"ten clicks, one a frame",
       {{{cx(1), cy(1)}}, {{cx(3), cy(1)}}, {{cx(5), cy(1)}}, {{cx(7), cy(1)}}, {{cx(9), cy(1)}},
        {{cx(11), cy(1)}}, {{cx(13), cy(1)}}, {{cx(15), cy(1)}}, {{cx(17), cy(1)}}, {{cx(19), cy(1)}}},
       {{1, 1}, {3, 1}, {5, 1}, {7, 1}, {9, 1}, {11, 1}, {13, 1}, {15, 1}, {17, 1}, {19, 1}}},
      {"a row in three moves", {{{cx(0), cy(4)}, {cx(9), cy(4)}, {cx(17), cy(4)}, {cx(23), cy(4)}}}, {}},
      {"a column in two moves", {{{cx(6), cy(0)}, {cx(6), cy(8)}, {cx(6), cy(14)}}}, {}},
  };
  cases[1].cells.clear();
  for (int c = 0; c < 24; ++c) cases[1].cells.push_back({c, 4});
  for (int r = 0; r < 15; ++r) cases[2].cells.push_back({6, r});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    store({packed_text("\n\n\n\n\n\n\n\n\n\n\n\n\n\nP\n")});
    enter(1);
    for (const auto& points : c.frames) {
      mouse_button(1, true, points[0].first, points[0].second);
      for (size_t k = 1; k < points.size(); ++k) mouse_move(points[k].first, points[k].second);
      mouse_button(1, false, points.back().first, points.back().second);
      frame(game);
    }
    int painted = 0;
    for (int i = 0; i < MAP_CELLS; ++i) painted += game.run.field.map[i] == CELL_BRICK;
    EXPECT_EQ(painted, int(c.cells.size()));
    for (auto [col, row] : c.cells) EXPECT_EQ(game.run.field.map[cell(col, row)], CELL_BRICK) << col << "," << row;
    frames(game, 1);
    for (auto [col, row] : c.cells) EXPECT_EQ(pixel(cx(col), cy(row)), code_colour(CELL_BRICK)) << col << "," << row;
  }
  // Ten clicks in one frame.
  store({packed_text("P\n")});
  enter(1);
  for (int k = 0; k < 10; ++k) {
    mouse_button(1, true, cx(2 * k), cy(9));
    mouse_button(1, false, cx(2 * k), cy(9));
  }
  frame(game);
  for (int k = 0; k < 10; ++k) EXPECT_EQ(game.run.field.map[cell(2 * k, 9)], CELL_BRICK) << k;
  EXPECT_EQ(game.run.field.map[cell(1, 9)], CELL_EMPTY);
}

void type_text(Game& game, const std::string& text) {
  for (char ch : text) {
    if (ch == ':') {
      screen_test::push_key(SDLK_LSHIFT, true);
      tap(game, SDLK_SEMICOLON);
      screen_test::push_key(SDLK_LSHIFT, false);
    } else {
      tap(game, ch == ' ' ? SDLK_SPACE : ch >= '0' && ch <= '9' ? SDLK_0 + (ch - '0') : SDLK_a + (ch - 'a'));
    }
  }
}

void alt_tap(Game& game, int key) {
  screen_test::push_key(SDLK_LALT, true);
  tap(game, key);
  screen_test::push_key(SDLK_LALT, false);
}

std::string packed_of_map(Game& game) {
  uint8_t packed[PACKED_LEVEL_SIZE];
  pack_level(game.run.field.map, packed);
  return std::string(reinterpret_cast<char*>(packed), PACKED_LEVEL_SIZE);
}

const uint8_t* bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The level's name and hint come with it, are typed with N, and are written
// with the layout; an edit of the layout keeps them.
TEST_F(LevelEditor, NameAndHintAreKeptAcrossAnEdit) {
  const std::string one = packed_text("P\n"), two = packed_text(" P\n");
  store({one, "", two, ""});
  const std::string names = dir + "/levelnames.txt";
  ASSERT_TRUE(write_level_name(names.c_str(), 1, bytes(one), "Grey Hall: go up"));
  read_level_names_beside(game.store.path);
  enter(1);
  EXPECT_STREQ(level_editor.name, "Grey Hall");
  EXPECT_STREQ(level_editor.hint, "go up");
  stroke(1, {{cx(4), cy(4)}});
  alt_tap(game, SDLK_w);
  frame(game);
  EXPECT_TRUE(shows("saved level 1 and its name in levels.bkl"));
  const std::string edited = packed_of_map(game);
  EXPECT_STREQ(level_name(1, bytes(edited)), "Grey Hall");
  read_level_names_beside(game.store.path);   // and in the file, as the game reads it at start
  EXPECT_STREQ(level_name(1, bytes(edited)), "Grey Hall");
  EXPECT_STREQ(level_hint(1, bytes(edited)), "go up");

  // Typed: the name, Return, the hint, Return; the font's capitals are kept.
  tap(game, SDLK_n);
  frame(game);
  EXPECT_EQ(top_line().substr(0, 16), "NAME: GREY HALL<");
  for (int k = 0; k < 9; ++k) tap(game, SDLK_BACKSPACE);
  type_text(game, "low:road");   // no colon in a name
  tap(game, SDLK_RETURN);
  EXPECT_EQ(top_line().substr(0, 12), "HINT: GO UP<");
  for (int k = 0; k < 5; ++k) tap(game, SDLK_BACKSPACE);
  type_text(game, "dig: then run");
  tap(game, SDLK_RETURN);
  EXPECT_STREQ(level_editor.name, "LOWROAD");
  EXPECT_STREQ(level_editor.hint, "DIG: THEN RUN");
  EXPECT_TRUE(level_editor.level_modified);
  EXPECT_EQ(mode_now(game), Mode::LEVEL_EDITOR);
  // Only the words changed: the layout and its record stay as they are.
  const std::string before = burk_test::read_file(game.store.path);
  alt_tap(game, SDLK_w);
  frame(game);
  EXPECT_TRUE(shows("saved the name of level 1 in levelnames.txt"));
  EXPECT_EQ(burk_test::read_file(game.store.path), before);
  read_level_names_beside(game.store.path);
  EXPECT_STREQ(level_name(1, bytes(edited)), "LOWROAD");
  EXPECT_STREQ(level_hint(1, bytes(edited)), "DIG: THEN RUN");
  // Escape while typing keeps the old words.
  tap(game, SDLK_n);
  type_text(game, "xyz");
  tap(game, SDLK_ESCAPE);
  EXPECT_STREQ(level_editor.name, "LOWROAD");
  EXPECT_EQ(mode_now(game), Mode::LEVEL_EDITOR);
  // A name typed away goes from the file too.
  tap(game, SDLK_n);
  for (int k = 0; k < 7; ++k) tap(game, SDLK_BACKSPACE);
  tap(game, SDLK_RETURN);
  tap(game, SDLK_RETURN);
  alt_tap(game, SDLK_w);
  frame(game);
  EXPECT_TRUE(shows("took the name of level 1 out of levelnames.txt"));
  read_level_names_beside(game.store.path);
  EXPECT_EQ(level_name(1, bytes(edited)), nullptr);
  // Another level brings its own (none here).
  tap(game, SDLK_KP_PLUS);
  EXPECT_STREQ(level_editor.name, "");
  clear_level_names();
}

// T plays the layout as it is on the screen; the store is not touched,
// and the editor comes back with the edit and its undo steps.
TEST_F(LevelEditor, TestPlayLeavesTheStoreUntouched) {
  std::string movie = std::string("\x64\0\0\0grey mole", 13) + std::string(7, '\0') + "\x01\x05\x01";
  store({packed_text("P\n##\n"), movie});
  const std::string before = burk_test::read_file(game.store.path);
  set_default_config();   // the arrow keys steer
  enter(1);
  // A ladder beside the hero on the top row: walking onto it and up escapes.
  click_palette(CELL_LADDER);
  stroke(1, {{cx(1), cy(0)}});
  const std::string edited(reinterpret_cast<char*>(game.run.field.map), MAP_CELLS);
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> held;   // keys held in turn, and for how many frames
    const char* message;
  } cases[] = {
      {"escape", {{SDLK_RIGHT, 12}, {SDLK_UP, 10}}, "test play: escaped at "},
      {"given up", {}, "test play ended, nothing stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tap(game, SDLK_t);
    ASSERT_EQ(mode_now(game), Mode::LEVEL_TEST);
    EXPECT_TRUE(game.run.active);
    EXPECT_EQ(game.run.field.map[cell(1, 0)], CELL_LADDER);
    for (auto [key, n] : c.held) {
      screen_test::push_key(key, true);
      frames(game, n);
      screen_test::push_key(key, false);
      if (mode_now(game) != Mode::LEVEL_TEST) break;
    }
    if (c.held.empty()) tap(game, SDLK_ESCAPE);
    ASSERT_EQ(mode_now(game), Mode::LEVEL_EDITOR);
    frame(game);
    EXPECT_NE(std::string(level_editor.message_line).find(c.message), std::string::npos) << level_editor.message_line;
    EXPECT_EQ(std::string(reinterpret_cast<char*>(game.run.field.map), MAP_CELLS), edited);
    EXPECT_TRUE(level_editor.level_modified);
    EXPECT_EQ(pixel(cx(1), cy(0)), code_colour(CELL_LADDER));
    EXPECT_EQ(burk_test::read_file(game.store.path), before);
  }
  EXPECT_EQ(level_editor.undo_steps, 1);
}

// A save that would delete the level's best run says whose run it deletes
// first; the second press saves.
TEST_F(LevelEditor, SaveWarnsBeforeItDeletesTheBestRun) {
  std::string movie = std::string("\x64\0\0\0grey mole", 13) + std::string(7, '\0') + "\x01\x05\x01";
  store({packed_text("P\n"), movie});
  const std::string before = burk_test::read_file(game.store.path);
  enter(1);
  stroke(1, {{cx(4), cy(4)}});
  alt_tap(game, SDLK_w);
  frame(game);
  EXPECT_TRUE(shows("w again deletes the best run of grey mole (100 points) and saves"));
  EXPECT_EQ(burk_test::read_file(game.store.path), before);
  // Painting again asks again.
  stroke(1, {{cx(5), cy(4)}});
  alt_tap(game, SDLK_w);
  EXPECT_EQ(burk_test::read_file(game.store.path), before);
  alt_tap(game, SDLK_w);
  frame(game);
  EXPECT_TRUE(shows("saved level 1 in levels.bkl, best run deleted"));
  EXPECT_EQ(record(game, 1), "");
  EXPECT_EQ(record(game, 0), packed_of_map(game));
}

TEST_F(LevelEditor, HitTestRegions) {
  struct Hit {
    int x, y, region;
  } hits[] = {
      {32, 60, LEVEL_REGION_FIELD},    {607, 419, LEVEL_REGION_FIELD}, {31, 60, LEVEL_REGION_NONE},
      {608, 200, LEVEL_REGION_NONE},   {300, 420, LEVEL_REGION_NONE},  {128, 450, LEVEL_REGION_PALETTE},
      {151, 468, LEVEL_REGION_PALETTE}, {152, 460, LEVEL_REGION_NONE}, {127, 460, LEVEL_REGION_NONE},
      {128 + 32 * 11 + 23, 460, LEVEL_REGION_PALETTE}, {128 + 32 * 12, 460, LEVEL_REGION_NONE},
      {200, 449, LEVEL_REGION_NONE},
  };
  for (const Hit& h : hits) {
    pointer_x = h.x;
    pointer_y = h.y;
    EXPECT_EQ(level_editor_hit_test(), h.region) << h.x << "," << h.y;
  }
}

}  // namespace
