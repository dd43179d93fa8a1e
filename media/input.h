// SPDX-License-Identifier: GPL-2.0-or-later
// Input: held and pressed keys, mouse, joysticks folded into keys, timer ticks.
#pragma once
#include <cstddef>
#include <cstdint>
#include "media/key_names.h"

constexpr int KEY_LIST_SIZE = 128;
constexpr int JOY_DEAD_ZONE = 3280;

// The keys that steer the hero (from the configuration).
extern int up_key, down_key, left_key, right_key, dig_left_key, dig_right_key;
extern bool paused;   // the pause key toggles it
// Timer ticks not yet taken by a frame (starts at -50).
extern int pending_ticks;
// Whether a screen of the program reads the keys now (the pause key is then
// its); the shell sets it as its screens open and close.
extern bool screen_takes_keys;

// Opens every joystick (the display must have started SDL); what is
// missing is reported on standard error and play goes on without it.
void open_joysticks();
int pump_events();                  // 1 when SDL_QUIT arrived
void record_key(int symbol, int down);
void clear_presses();
int key_held(int symbol);
bool alt_held();                    // either Alt key
int key_pressed(int symbol);
int pressed_count();
int first_pressed();
int pressed_key(int i);              // the i-th key pressed in this frame, or 0
int mouse_x();
int mouse_y();
int mouse_held(int button);
int mouse_clicked(int button);
// The pointer's way in this frame, one point per motion or button event in
// game pixels, with the buttons held after it (bit 0 left, bit 1 right) and
// whether a button went down there: painting follows it whole, however
// short a click or fast a drag. When more events come than it holds, the
// last point is moved on.
struct PointerPoint {
  int16_t x, y;
  uint8_t buttons;
  bool pressed;
};
constexpr int POINTER_TRAIL_SIZE = 64;
int pointer_trail_count();
PointerPoint pointer_trail(int i);
void add_tick();                    // one timer tick; at most one is pending
void take_tick_events();            // the queued ticks only, other events stay queued
void reset_input();                 // empty every list (start-up, tests)
void release_keys();                // every key and button let go (focus lost)
