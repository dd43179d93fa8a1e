// SPDX-License-Identifier: GPL-2.0-or-later
// The menu screen, one-line text entry and key remapping, driven through
// SDL's event queue and the frame loop, as the game runs them.
#include <gtest/gtest.h>

#include "media/display.h"
#include "media/input.h"
#include "view/draw.h"
#include "shell/menu.h"
#include "shell/startup.h"
#include "shell/user_files.h"
#include "tests/screen_text.h"
#include "tests/support/support.h"

#include <string>
#include <sys/stat.h>
#include <vector>

using namespace screen_test;

namespace {

// One step for the helper thread: a key going down (true) or up (false).
struct Key {
  int sym;
  bool down;
  bool after_last = true;   // false: goes into the queue with the key before
};
// Gives each symbol a frame of its own: the press opens the frame and the release joins it. Ten
// symbols thus make twenty Key entries and ten frames.
std::vector<Key> taps(std::initializer_list<int> syms) {
  std::vector<Key> keys;
  for (int s : syms) {
    keys.push_back({s, true});
    keys.push_back({s, false, false});   // released within the same frame
  }
  return keys;
}
// Takes a by value so that chains such as shift_down + taps(...) + shift_up build up in one vector
// while the named operands stay unchanged.
std::vector<Key> operator+(std::vector<Key> a, const std::vector<Key>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Each key with the ones that follow it within its frame go into the queue,
// then one frame runs.
void feed(Game& game, const std::vector<Key>& keys) {
  for (size_t i = 0; i < keys.size();) {
    do {
      push_key(keys[i].sym, keys[i].down);
      ++i;
    } while (i < keys.size() && !keys[i].after_last);
    push_tick();
    ASSERT_FALSE(frame_step(game));
  }
}

int done_calls;
void count_done(Game&) { ++done_calls; }

struct MenuTest : ::testing::Test {
  Game game{};
  void SetUp() override {
    burk_test::enter_temp_dir("menu");
    mkdir("burk", 0700);
    open_test_display();
    reset_input();
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
    }
    reset_start_state(game);
    set_default_config();
    paused = false;
    pending_ticks = 0;
    frame_wait_ms = 0;
    done_calls = 0;
  }
  void TearDown() override {
    close_modal(game);
    burk_test::leave_temp_dir();
  }
};

TEST_F(MenuTest, MenuShowsItsLines) {
  snprintf(player_name, sizeof player_name, "sixteen letters!");
  show_menu(game);
  const char* lines[] = {"SDL BURROWKIN VERSION 1.4.5.2 (11/23/2010)",
                         "",
                         "PLAYER:SIXTEEN LETTERS!",
                         "",
                         "SPACE     START GAME AT FIRST UNSOLVED LEVEL",
                         "F2        GRAPHICS EDITOR",
                         "F3        LEVEL EDITOR",
                         "F4        PLAY LEVEL 1, OR -L LEVEL",
                         "F5        CHANGE PLAYER NAME",
                         "F6        GAME SPEED 50 60 70 80 >100< 125",
                         "F9        CHOOSE A LEVEL: PAGES WITH PICTURES",
                         "KP MINUS  GO TO PREVIOUS LEVEL",   // '_' is not in the font
                         "KP PLUS   GO TO NEXT LEVEL",
                         "F10       REMAP MOVEMENT KEYS",
                         "ESC       TOGGLE DEMO/PLAY MODES",
                         "F         TOGGLE FULLSCREEN MODE",
                         "ALT-X     EXIT GAME",
                         "?         EVERY KEY: PLAY, DEMO, MENU, EDITORS",
                         "MOVE      UP/DOWN/LEFT/RIGHT  DIG LEFT CTRL/LEFT ALT"};
  int y = 130;
  for (const char* line : lines) {
    EXPECT_EQ(read_line(140, y), line) << "y " << y;
    EXPECT_EQ(read_text(132, y, 1), " ") << "lines start at x 140";
    y += 16;
  }
  EXPECT_EQ(read_line(0, y), "");
}

// The keys' line follows the bindings and stops at the screen's edge.
TEST_F(MenuTest, KeysLineNamesTheBoundKeys) {
  struct Case {
    int keys[6];
    const char* shown;
  } cases[] = {
      {{SDLK_w, SDLK_s, SDLK_a, SDLK_d, SDLK_z, SDLK_c}, "MOVE      W/S/A/D  DIG Z/C"},
      {{SDLK_KP8, SDLK_KP2, SDLK_KP4, SDLK_KP6, SDLK_RSHIFT, SDLK_RCTRL},
       "MOVE      KP 8/KP 2/KP 4/KP 6  DIG RIGHT SHIFT/RIGHT CTRL"},
      {{SDLK_RSHIFT, SDLK_RSHIFT, SDLK_RSHIFT, SDLK_RSHIFT, SDLK_RSHIFT, 0},
       "MOVE      RIGHT SHIFT/RIGHT SHIFT/RIGHT SHIFT/RIGHT SHIFT  DIG"},
  };
  for (const Case& c : cases) {
    int* bindings[6] = {&up_key, &down_key, &left_key, &right_key, &dig_left_key, &dig_right_key};
    for (int k = 0; k < 6; ++k) *bindings[k] = c.keys[k];
    show_menu(game);
    EXPECT_EQ(read_line(140, 130 + 16 * 18), c.shown);
  }
}

TEST_F(MenuTest, TextEntryMapsKeysToCharacters) {
  struct Case {
    const char* start;
    int limit;
    std::vector<Key> keys;
    const char* result;
    const char* shown;   // the entry line while it waits for the last key
  };
  const std::vector<Key> shift_down = {{SDLK_LSHIFT, true}}, shift_up = {{SDLK_LSHIFT, false}};
  const Case cases[] = {
      // Letters give capitals; Backspace on an empty text does nothing.
      {"anonymous", 16,
       taps({SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_BACKSPACE,
             SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_BACKSPACE, SDLK_g, SDLK_r, SDLK_e, SDLK_y,
             SDLK_SPACE, SDLK_m, SDLK_o, SDLK_l, SDLK_e, SDLK_RETURN}),
       "GREY MOLE", "ENTER NAME:GREY MOLE~"},
      // Shifted and plain symbols; keys that give nothing are skipped.
      {"", 40,
       shift_down + taps({SDLK_1, SDLK_2, SDLK_0, SDLK_EQUALS, SDLK_SEMICOLON, SDLK_SLASH, SDLK_PERIOD,
                          SDLK_COMMA, SDLK_SPACE, SDLK_MINUS, SDLK_a}) +
           shift_up +
           taps({SDLK_MINUS, SDLK_SLASH, SDLK_EQUALS, SDLK_BACKSLASH, SDLK_PERIOD, SDLK_COMMA, SDLK_7,
                 SDLK_SEMICOLON, SDLK_F1, SDLK_z, SDLK_KP_ENTER}),
       "!@)+:?>< A-/=\\.,7Z", "ENTER NAME:! )+:?>< A-/=\\.,7Z~"},
      // A 17th character is ignored.
      {"", 16,
       taps({SDLK_a, SDLK_b, SDLK_c, SDLK_d, SDLK_e, SDLK_f, SDLK_g, SDLK_h, SDLK_i, SDLK_j, SDLK_k, SDLK_l,
             SDLK_m, SDLK_n, SDLK_o, SDLK_p, SDLK_q, SDLK_p, SDLK_RETURN}),
       "ABCDEFGHIJKLMNOP", "ENTER NAME:ABCDEFGHIJKLMNOP~"},
      // Escape keeps the text as it was.
      {"old", 16, taps({SDLK_x, SDLK_y, SDLK_ESCAPE}), "old", "ENTER NAME:OLDXY~"},
  };
  for (const Case& c : cases) {
    char text[64] = {};
    snprintf(text, sizeof text, "%s", c.start);
    size_t length = strlen(text);
    memset(text + length + 1, 'q', c.limit - length - 1);   // stale bytes behind the terminator
    edit_text(game, text, c.limit, "Enter name:", count_done);
    EXPECT_EQ(game.modal.step != nullptr, true);
    // The key that ends the entry comes with its release in the last frame.
    feed(game, std::vector<Key>(c.keys.begin(), c.keys.end() - 2));
    std::string shown = read_line(140, 468);
    EXPECT_EQ(done_calls, 0);
    feed(game, std::vector<Key>(c.keys.end() - 2, c.keys.end()));
    EXPECT_EQ(game.modal.step, nullptr) << c.start;
    EXPECT_EQ(done_calls, 1) << c.start;
    done_calls = 0;
    EXPECT_STREQ(text, c.result) << c.start;
    EXPECT_EQ(shown, c.shown) << c.start;
    if (c.keys[c.keys.size() - 2].sym != SDLK_ESCAPE) {
      for (int i = static_cast<int>(strlen(c.result)); i < c.limit; ++i) EXPECT_EQ(text[i], 0) << "zero padding";
      EXPECT_EQ(read_line(0, 468), "") << "Return wipes the line";
    }
  }
  paused = false;   // the 'p' releases above toggled it
}

TEST_F(MenuTest, FastTypingKeepsEveryKeyAndAWindowCloseCancels) {
  char text[17] = "ab";
  edit_text(game, text, 16, "Enter name:", count_done);
  feed(game, {{SDLK_c, true}, {SDLK_d, true, false}, {SDLK_e, true, false}, {SDLK_c, false}});
  EXPECT_EQ(read_line(140, 468), "ENTER NAME:ABCDE~") << "three keys in one frame";
  SDL_Event close{};
  close.type = SDL_QUIT;
  SDL_PushEvent(&close);
  push_tick();
  EXPECT_TRUE(frame_step(game)) << "the frame loop ends";
  EXPECT_STREQ(text, "ab") << "cancelled";
  EXPECT_EQ(done_calls, 1) << "what follows still runs";
  EXPECT_EQ(game.modal.step, nullptr);
}

TEST_F(MenuTest, AltXDuringNameEntryEndsTheProgram) {
  snprintf(player_name, sizeof player_name, "before");
  enter_player_name(game, count_done);
  feed(game, {{SDLK_RALT, true}});
  push_key(SDLK_x, true);
  push_tick();
  EXPECT_TRUE(frame_step(game)) << "the frame loop ends";
  EXPECT_STREQ(player_name, "before");
  EXPECT_EQ(done_calls, 0) << "nothing follows";
}

// A file that was never written has to read as empty; the cancel test below relies on it.
std::string config_text() { return burk_test::read_file("burk/burkrc"); }

// The picture names that come before the key lines: remapping writes the whole configuration, not
// just the bindings.
const char* const DEFAULT_NAMES = "background=redbrick.lbm\nhero=regularguy.lbm\nenemy=badguy.lbm\nhidden=spiral.lbm\n";

TEST_F(MenuTest, RemappingAllSixWritesTheConfiguration) {
  // Alt+x binds Alt, the key that went down first; Alt was digging right's,
  // which gets up's old key in exchange, and Return keeps it there.
  std::vector<Key> keys = {{SDLK_LALT, true}, {SDLK_x, true, false}, {SDLK_x, false, false}, {SDLK_LALT, false}};
  remap_keys(game, count_done);
  feed(game, keys);
  EXPECT_EQ(read_line(140, 192), "PRESS KEY FOR MOVING UP (NOW UP): LEFT ALT");
  EXPECT_EQ(read_line(0, 192 + 16 * 7), "SWAPPED: UP IS NOW FOR DIGGING RIGHT");
  feed(game, taps({SDLK_w, SDLK_s, SDLK_a, SDLK_d, SDLK_RETURN}));
  EXPECT_EQ(done_calls, 1);
  EXPECT_EQ(game.modal.step, nullptr);
  EXPECT_EQ(config_text(), std::string(DEFAULT_NAMES) +
                               "upkey=134\ndownkey=77\nleftkey=73\nrightkey=61\ndigleftkey=64\ndigrightkey=111\n");
  EXPECT_EQ(read_line(140, 160), "REMAPPING KEYS, PRESS ESCAPE TO CANCEL");
  EXPECT_EQ(read_line(140, 192 + 16 * 5), "PRESS KEY FOR DIGGING RIGHT (NOW UP): UP");
}

// A key that already means something is refused and said, and the same
// step asks again: one that acts in play, one an earlier step took.
TEST_F(MenuTest, RemappingRefusesATakenKeyAndSaysWhy) {
  struct Case {
    std::vector<Key> keys;   // the keys given; the last is refused
    const char* said;
    int step;                // the step still asking
  } cases[] = {
      {taps({SDLK_UP, SDLK_k}), "K IS TAKEN: GIVE UP AND RESTART THE LEVEL", 1},
      {taps({SDLK_UP, SDLK_LSHIFT}), "LEFT SHIFT IS TAKEN: GIVE UP AND RESTART THE LEVEL", 1},
      {taps({SDLK_w, SDLK_w}), "W IS TAKEN: MOVING UP", 1},
      {taps({SDLK_F3}), "F3 IS TAKEN: GRAPHICS EDITOR, LEVEL EDITOR", 0},
      {taps({SDLK_UP, SDLK_DOWN, SDLK_LEFT, SDLK_PRINT}), "PRINT IS TAKEN: SAVE THE SCREEN AS CAP000.LBM, ...", 3},
  };
  for (const Case& c : cases) {
    set_default_config();
    done_calls = 0;
    remap_keys(game, count_done);
    feed(game, c.keys);
    EXPECT_EQ(read_line(0, 192 + 16 * 7), c.said);
    EXPECT_EQ(game.modal.step != nullptr, true) << c.said;
    const int* bindings[6] = {&up_key, &down_key, &left_key, &right_key, &dig_left_key, &dig_right_key};
    EXPECT_NE(*bindings[c.step], c.keys[c.keys.size() - 2].sym) << "not bound: " << c.said;
    EXPECT_EQ(read_line(140, 192 + 16 * c.step).back(), ':') << "still asking: " << c.said;
    // Another key is taken and the words go.
    feed(game, taps({SDLK_j}));
    EXPECT_EQ(*bindings[c.step], SDLK_j) << c.said;
    EXPECT_EQ(read_line(0, 192 + 16 * 7), "");
    feed(game, taps({SDLK_ESCAPE}));
    EXPECT_EQ(done_calls, 1);
  }
  paused = false;
}

TEST_F(MenuTest, EscapeOnTheFourthPromptRestoresAllSix) {
  remap_keys(game, count_done);
  feed(game, taps({SDLK_a, SDLK_b, SDLK_c, SDLK_ESCAPE}));
  EXPECT_EQ(done_calls, 1);
  EXPECT_EQ(game.modal.step, nullptr);
  EXPECT_EQ(up_key, SDLK_UP);
  EXPECT_EQ(down_key, SDLK_DOWN);
  EXPECT_EQ(left_key, SDLK_LEFT);
  EXPECT_EQ(right_key, SDLK_RIGHT);
  EXPECT_EQ(dig_left_key, SDLK_LCTRL);
  EXPECT_EQ(dig_right_key, SDLK_LALT);
  EXPECT_EQ(config_text(), "") << "nothing written";
  EXPECT_EQ(read_line(140, 192 + 16 * 2), "PRESS KEY FOR MOVING LEFT (NOW LEFT): C");
  EXPECT_EQ(read_line(140, 192 + 16 * 3), "PRESS KEY FOR MOVING RIGHT (NOW RIGHT):");
}

}  // namespace
