// SPDX-License-Identifier: GPL-2.0-or-later
// Input: real SDL events pushed into SDL's queue and read back as key,
// mouse, tick and pause state.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <cstdlib>
#include <vector>

#include "media/input.h"
#include "shell/startup.h"
#include "shell/user_files.h"

namespace {

// Exercises the input state between SDL's event queue and the rest of the program. The helpers
// build raw events and push them into the queue, pump_events() drains it into global state, and
// the tests read that state through the query functions; a few call record_key() directly and skip
// the queue. Presses and clicks last until clear_presses(), while held keys and buttons last until
// their release. All of this state, the key mapping included, is shared by the whole process, so
// SetUp() has to restore it before each test.
class Input : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The last argument, 0, keeps a driver already set in the environment; otherwise the dummy
    // driver lets the suite run without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    SDL_Event e;
    // Events left over from an earlier test would otherwise be counted by this test's first pump.
    while (SDL_PollEvent(&e)) {
    }
    reset_input();
    paused = false;
    pending_ticks = 0;
    // The mapping is global and one test changes it, so the defaults are put back here.
    up_key = SDLK_UP, down_key = SDLK_DOWN, left_key = SDLK_LEFT, right_key = SDLK_RIGHT;
    dig_left_key = SDLK_LCTRL, dig_right_key = SDLK_LALT;
  }

  // SDL copies the event into its queue, so passing a local is fine. A failed ASSERT leaves only
  // this helper; the calling test runs on.
  static void push(SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 0); }
  static void key(int type, SDLKey sym) {
    SDL_Event e{};
    e.type = Uint8(type);
    e.key.type = Uint8(type);
    e.key.keysym.sym = sym;
    push(e);
  }
  static void down(SDLKey sym) { key(SDL_KEYDOWN, sym); }
  static void up(SDLKey sym) { key(SDL_KEYUP, sym); }
  static void axis(int number, int value) {
    SDL_Event e{};
    e.type = SDL_JOYAXISMOTION;
    e.jaxis.which = 1;
    e.jaxis.axis = Uint8(number);
    e.jaxis.value = Sint16(value);
    push(e);
  }
  static void joy_button(int type, int number) {
    SDL_Event e{};
    e.type = Uint8(type);
    e.jbutton.button = Uint8(number);
    e.jbutton.state = type == SDL_JOYBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    push(e);
  }
  static void mouse(int type, int button, int x, int y) {
    SDL_Event e{};
    e.type = Uint8(type);
    // Motion and button events lay out their coordinates differently within the SDL_Event union,
    // so x and y must go into the member that matches the type.
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = Uint16(x), e.motion.y = Uint16(y);
    } else {
      e.button.button = Uint8(button), e.button.x = Uint16(x), e.button.y = Uint16(y);
    }
    push(e);
  }
  static void simple(int type) {
    SDL_Event e{};
    e.type = Uint8(type);
    push(e);
  }
  // Returns the held keys in the order asked for, not the order they were pressed, so comparisons
  // don't depend on how the held list is arranged.
  static std::vector<int> held_of(std::initializer_list<int> keys) {
    std::vector<int> out;
    for (int k : keys)
      if (key_held(k)) out.push_back(k);
    return out;
  }
};

TEST_F(Input, PressesLastOneFrameHeldKeysFollowTheKeys) {
  down(SDLK_a);
  // Press and release arrive in the same pump: the key must still count as pressed although it is
  // no longer held.
  up(SDLK_a);
  down(SDLK_b);
  EXPECT_EQ(pump_events(), 0);
  EXPECT_TRUE(key_pressed(SDLK_a));
  EXPECT_FALSE(key_held(SDLK_a));
  EXPECT_TRUE(key_pressed(SDLK_b));
  EXPECT_TRUE(key_held(SDLK_b));
  EXPECT_EQ(first_pressed(), SDLK_a);
  clear_presses();
  pump_events();
  EXPECT_EQ(pressed_count(), 0);
  EXPECT_FALSE(key_pressed(SDLK_b));
  EXPECT_TRUE(key_held(SDLK_b));
}

TEST_F(Input, SameKeyTwiceIsPressedTwiceHeldOnce) {
  down(SDLK_x);
  down(SDLK_x);
  pump_events();
  EXPECT_EQ(pressed_count(), 2);
  // One release must be enough after two presses; a second entry in the held list would leave the
  // key stuck.
  up(SDLK_x);
  up(SDLK_y);   // a release without its press is ignored
  pump_events();
  EXPECT_FALSE(key_held(SDLK_x));
  EXPECT_FALSE(key_held(SDLK_y));
}

TEST_F(Input, ReleaseFromTheMiddleOfTheHeldList) {
  for (int k : {10, 20, 30, 40}) record_key(k, 1);
  record_key(20, 0);
  EXPECT_EQ(held_of({10, 20, 30, 40}), (std::vector<int>{10, 30, 40}));
  record_key(40, 0);
  record_key(10, 0);
  EXPECT_EQ(held_of({10, 20, 30, 40}), (std::vector<int>{30}));
}

TEST_F(Input, ListsStopAt128) {
  // 130 distinct keys are offered: 1127 is the 128th and the last to fit, 1128 and 1129 are
  // dropped from both lists.
  for (int k = 1000; k < 1000 + 130; k++) record_key(k, 1);
  EXPECT_EQ(pressed_count(), 128);
  EXPECT_TRUE(key_pressed(1127));
  EXPECT_FALSE(key_pressed(1128));
  EXPECT_TRUE(key_held(1127));
  EXPECT_FALSE(key_held(1128));
  // Room in the held list again; the pressed list stays full until cleared.
  record_key(1000, 0);
  record_key(2000, 1);
  EXPECT_TRUE(key_held(2000));
  EXPECT_FALSE(key_pressed(2000));
  clear_presses();
  // The held list is back at 128 keys by now, yet the press is still recorded: the two lists fill
  // independently.
  record_key(2001, 1);
  EXPECT_EQ(first_pressed(), 2001);
}

TEST_F(Input, PauseFlipsOnReleaseOfPauseOrP) {
  struct Step { int type; SDLKey sym; bool paused_after; };
  const Step steps[] = {
      {SDL_KEYDOWN, SDLK_p, false}, {SDL_KEYUP, SDLK_p, true},     {SDL_KEYDOWN, SDLK_PAUSE, true},
      {SDL_KEYUP, SDLK_PAUSE, false}, {SDL_KEYUP, SDLK_o, false},   {SDL_KEYUP, SDLK_p, true},
      {SDL_KEYUP, SDLK_p, false},   // a release without a press still counts
  };
  for (const Step& s : steps) {
    key(s.type, s.sym);
    // Pumping after each event shows the state step by step; two releases in one pump would cancel
    // out.
    pump_events();
    EXPECT_EQ(paused, s.paused_after) << "after " << (s.type == SDL_KEYUP ? "release of " : "press of ")
                                      << s.sym;
  }
}

TEST_F(Input, Mouse) {
  mouse(SDL_MOUSEMOTION, 0, 300, 200);
  pump_events();
  EXPECT_EQ(mouse_x(), 300);
  EXPECT_EQ(mouse_y(), 200);
  mouse(SDL_MOUSEBUTTONDOWN, 3, 310, 210);
  mouse(SDL_MOUSEBUTTONDOWN, 5, 311, 211);
  pump_events();
  // Button events move the pointer too, and the last event in the queue decides where it ends up.
  EXPECT_EQ(mouse_x(), 311);
  EXPECT_TRUE(mouse_held(3));
  EXPECT_TRUE(mouse_clicked(3));
  EXPECT_TRUE(mouse_held(5));   // the wheel sets bit 4; nothing reads it
  EXPECT_FALSE(mouse_held(1));
  mouse(SDL_MOUSEBUTTONUP, 3, 639, 479);
  pump_events();
  EXPECT_FALSE(mouse_held(3));
  EXPECT_TRUE(mouse_clicked(3));   // the click lasts until the frame ends
  EXPECT_EQ(mouse_y(), 479);
  clear_presses();
  EXPECT_FALSE(mouse_clicked(3));
  EXPECT_TRUE(mouse_held(5));
  // Button numbers outside the usual range, 0 and 40, must simply read as not held.
  EXPECT_FALSE(mouse_held(0));
  EXPECT_FALSE(mouse_held(40));
}

TEST_F(Input, JoystickAxesPoseAsMovementKeys) {
  struct Case { int axis, value; std::vector<int> held; };
  const std::vector<Case> cases = {
      {0, -3281, {SDLK_LEFT}},  {0, -3280, {}},          {0, 3280, {}},
      {0, 3281, {SDLK_RIGHT}},  {1, -32768, {SDLK_UP}},  {1, 32767, {SDLK_DOWN}},
      {2, -5000, {SDLK_LEFT}},  {3, 5000, {SDLK_DOWN}},  {5, 0, {}},
  };
  for (const Case& c : cases) {
    reset_input();
    // With all four directions held beforehand, releases show as well. Axis 0 at -3281 must drop
    // only the right key, leaving left, up and down; at -3280, still within the dead zone, it
    // drops both left and right.
    record_key(SDLK_LEFT, 1), record_key(SDLK_RIGHT, 1), record_key(SDLK_UP, 1), record_key(SDLK_DOWN, 1);
    // Only the axis' own pair changes; the other pair stays as it was.
    bool horizontal = c.axis % 2 == 0;
    axis(c.axis, c.value);
    pump_events();
    std::vector<int> want;
    // Same order as the held_of() call below, because the vectors are compared element by element.
    for (int k : {int(SDLK_LEFT), int(SDLK_RIGHT), int(SDLK_UP), int(SDLK_DOWN)}) {
      bool own = (k == SDLK_LEFT || k == SDLK_RIGHT) == horizontal;
      bool in_case = std::find(c.held.begin(), c.held.end(), k) != c.held.end();
      if (!own || in_case) want.push_back(k);
    }
    EXPECT_EQ(held_of({SDLK_LEFT, SDLK_RIGHT, SDLK_UP, SDLK_DOWN}), want)
        << "axis " << c.axis << " value " << c.value;
  }
}

TEST_F(Input, StickHeldOverPressesAgainPerEventAndFlipsSides) {
  axis(0, -9000);
  axis(0, -9100);
  pump_events();
  EXPECT_EQ(pressed_count(), 2);
  // Crossing straight to the other side, with no centred event between, must release left as well
  // as press right.
  axis(0, 9000);
  pump_events();
  EXPECT_EQ(held_of({SDLK_LEFT, SDLK_RIGHT}), std::vector<int>{SDLK_RIGHT});
}

TEST_F(Input, JoystickButtons) {
  struct Case { int button; int key; };
  const Case cases[] = {
      {0, SDLK_LCTRL}, {1, SDLK_LALT}, {2, SDLK_LALT}, {3, SDLK_SPACE}, {5, SDLK_SPACE}, {15, SDLK_SPACE},
  };
  for (const Case& c : cases) {
    // Empties the pressed list, so first_pressed() can only report this case's button.
    reset_input();
    joy_button(SDL_JOYBUTTONDOWN, c.button);
    pump_events();
    EXPECT_TRUE(key_held(c.key)) << "button " << c.button;
    EXPECT_EQ(first_pressed(), c.key) << "button " << c.button;
    joy_button(SDL_JOYBUTTONUP, c.button);
    pump_events();
    EXPECT_FALSE(key_held(c.key)) << "button " << c.button;
  }
}

TEST_F(Input, JoystickFollowsRemappedKeysAtOnce) {
  axis(0, -20000);
  pump_events();
  // The stick is still over when the mapping changes. Later axis events act on the new keys only,
  // which leaves the old left key held.
  left_key = SDLK_j, right_key = SDLK_l, dig_left_key = SDLK_u;
  axis(0, -20000);
  joy_button(SDL_JOYBUTTONDOWN, 0);
  pump_events();
  EXPECT_TRUE(key_held(SDLK_j));
  EXPECT_TRUE(key_held(SDLK_u));
  EXPECT_TRUE(key_held(SDLK_LEFT));   // released only by an event for that key
}

TEST_F(Input, TimerTicksLeaveAtMostOnePending) {
  struct Case { int start, events, want; };
  // A timer event adds a tick only while the count is below 1. From -3, four events go -2, -1, 0,
  // 1, and two stop at -1; a count already at 5 is neither raised nor cut down.
  const Case cases[] = {{0, 3, 1}, {1, 2, 1}, {-3, 2, -1}, {-3, 4, 1}, {-50, 0, -50}, {5, 1, 5}};
  for (const Case& c : cases) {
    pending_ticks = c.start;
    for (int i = 0; i < c.events; i++) simple(SDL_USEREVENT);
    pump_events();
    EXPECT_EQ(pending_ticks, c.want) << "from " << c.start << " with " << c.events;
  }
}

TEST_F(Input, QuitIsRememberedWhileTheQueueDrains) {
  simple(SDL_QUIT);
  down(SDLK_q);
  simple(SDL_USEREVENT);
  // The quit comes first in the queue, but the key and the tick behind it must still be handled
  // before 1 is returned.
  EXPECT_EQ(pump_events(), 1);
  EXPECT_TRUE(key_held(SDLK_q));
  EXPECT_EQ(pending_ticks, 1);
  SDL_Event e;
  EXPECT_EQ(SDL_PeepEvents(&e, 1, SDL_PEEKEVENT, SDL_ALLEVENTS), 0);
  // The quit is reported by one pump only; it does not carry over to the next.
  EXPECT_EQ(pump_events(), 0);
}

TEST_F(Input, OtherEventsAreDropped) {
  SDL_Event e{};
  e.type = SDL_JOYHATMOTION;
  e.jhat.value = SDL_HAT_LEFT;
  push(e);
  // A fresh event, so that no hat data stays behind in the union.
  e = SDL_Event{};
  e.type = SDL_JOYBALLMOTION;
  e.jball.xrel = -50;
  push(e);
  simple(SDL_ACTIVEEVENT);
  simple(SDL_VIDEOEXPOSE);
  EXPECT_EQ(pump_events(), 0);
  EXPECT_EQ(pressed_count(), 0);
  EXPECT_EQ(mouse_x(), 0);
  EXPECT_EQ(pending_ticks, 0);
}

TEST_F(Input, ResetEmptiesEverything) {
  record_key(SDLK_a, 1);
  // Sets a held button, a click and a pointer position at once, so the reset has something of each
  // to clear.
  mouse(SDL_MOUSEBUTTONDOWN, 1, 5, 6);
  pump_events();
  reset_input();
  EXPECT_FALSE(key_held(SDLK_a));
  EXPECT_EQ(pressed_count(), 0);
  EXPECT_FALSE(mouse_held(1));
  EXPECT_FALSE(mouse_clicked(1));
  EXPECT_EQ(mouse_x() + mouse_y(), 0);
}

// Names come from our own table, in words the font shows; no key is shown
// by its code, whatever SDL knows of it.
TEST_F(Input, KeysAreNamedInWordsWithoutCodes) {
  const struct {
    int symbol;
    const char* name;
  } cases[] = {
      {SDLK_LCTRL, "LEFT CTRL"}, {SDLK_LALT, "LEFT ALT"},  {SDLK_a, "A"},           {SDLK_z, "Z"},
      {SDLK_5, "5"},             {SDLK_KP8, "KP 8"},       {SDLK_KP_MINUS, "KP MINUS"}, {SDLK_SLASH, "SLASH"},
      {SDLK_QUOTE, "QUOTE"},     {SDLK_F12, "F12"},        {SDLK_SPACE, "SPACE"},     {SDLK_PAGEDOWN, "PAGE DOWN"},
      {SDLK_WORLD_5, "WORLD 5"}, {0, "UNNAMED KEY"},       {-4, "UNNAMED KEY"},       {SDLK_LAST + 3, "UNNAMED KEY"},
  };
  for (const auto& c : cases) {
    char name[32];
    key_name(c.symbol, name, sizeof name);
    EXPECT_STREQ(name, c.name) << c.symbol;
  }
  // Every name in the table is drawn whole by the font.
  for (int symbol = 0; symbol < SDLK_LAST; ++symbol) {
    const char* name = key_table_name(symbol);
    // Symbols without a table entry give null and are skipped.
    if (!name) continue;
    // Stops before the terminator, which strchr() would also find and so accept.
    for (const char* p = name; *p; ++p)
      EXPECT_NE(strchr("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 ", *p), nullptr) << name;
  }
  char small[4];
  // Four bytes hold three letters and the terminator, so "LEFT CTRL" becomes "LEF".
  key_name(SDLK_LCTRL, small, sizeof small);
  EXPECT_STREQ(small, "LEF") << "cut to the buffer";
}

}  // namespace
