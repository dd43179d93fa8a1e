// SPDX-License-Identifier: GPL-2.0-or-later
// Input: held and pressed keys, mouse, joysticks folded into keys, timer ticks.
#include "media/input.h"

#include "media/display.h"
#include "base/log.h"
#include "base/paths.h"

#include <SDL/SDL.h>
#include <cstdio>
#include <cstring>

int up_key, down_key, left_key, right_key, dig_left_key, dig_right_key;
bool paused;

static int32_t held_keys[KEY_LIST_SIZE];
static int held_count;
static int32_t pressed_keys[KEY_LIST_SIZE];
static int pressed_total;
static uint32_t buttons_held;
static uint32_t buttons_clicked;
static int pointer_at_x, pointer_at_y;
static PointerPoint trail[POINTER_TRAIL_SIZE];
static int trail_count;

static_assert(KEY_LIST_SIZE == 128, "128 held and 128 pressed keys");

// Pause and 'p' toggle the pause when released, but not when the press or
// the release came while a screen was reading keys: a 'p' typed into the
// player's name (or given as a key while remapping, or on the tally) is
// that screen's, also when it is let go after the screen ended. A release
// whose press was never seen still counts.
static bool pause_swallowed[2];
static bool is_pause_key(int symbol) { return symbol == SDLK_PAUSE || symbol == SDLK_p; }
static int pause_slot(int symbol) { return symbol == SDLK_p ? 1 : 0; }
bool screen_takes_keys;
int pending_ticks = -50;


static int find_held(int symbol) {
  for (int i = 0; i < held_count; i++)
    if (held_keys[i] == symbol) return i;
  return -1;
}

void record_key(int symbol, int down) {
  if (down) {
    if (pressed_total < KEY_LIST_SIZE) pressed_keys[pressed_total++] = symbol;
    if (find_held(symbol) < 0 && held_count < KEY_LIST_SIZE) held_keys[held_count++] = symbol;
  } else {
    int i = find_held(symbol);
    if (i >= 0) held_keys[i] = held_keys[--held_count];
  }
}

void clear_presses() {
  trail_count = 0;
  pressed_total = 0;
  buttons_clicked = 0;
}

bool alt_held() { return key_held(SDLK_LALT) || key_held(SDLK_RALT); }

int key_held(int symbol) { return find_held(symbol) >= 0; }

int key_pressed(int symbol) {
  for (int i = 0; i < pressed_total; i++)
    if (pressed_keys[i] == symbol) return 1;
  return 0;
}

int pressed_count() { return pressed_total; }
int first_pressed() { return pressed_total ? pressed_keys[0] : 0; }
int pressed_key(int i) { return i >= 0 && i < pressed_total ? pressed_keys[i] : 0; }
int mouse_x() { return pointer_at_x; }
int mouse_y() { return pointer_at_y; }

static uint32_t button_bit(int button) {
  return (button >= 1 && button <= 32) ? uint32_t(1) << (button - 1) : 0;
}

int mouse_held(int button) { return (buttons_held & button_bit(button)) != 0; }
int mouse_clicked(int button) { return (buttons_clicked & button_bit(button)) != 0; }

int pointer_trail_count() { return trail_count; }
PointerPoint pointer_trail(int i) { return i >= 0 && i < trail_count ? trail[i] : PointerPoint{}; }

static void add_trail_point(bool pressed) {
  const uint8_t held = uint8_t(((buttons_held & button_bit(1)) ? 1 : 0) | ((buttons_held & button_bit(3)) ? 2 : 0));
  if (trail_count == POINTER_TRAIL_SIZE) {
    PointerPoint& last = trail[POINTER_TRAIL_SIZE - 1];
    last = PointerPoint{int16_t(pointer_at_x), int16_t(pointer_at_y), held, bool(last.pressed || pressed)};
    return;
  }
  trail[trail_count++] = PointerPoint{int16_t(pointer_at_x), int16_t(pointer_at_y), held, pressed};
}

void reset_input() {
  pause_swallowed[0] = pause_swallowed[1] = false;
  held_count = 0;
  pressed_total = 0;
  buttons_held = 0;
  buttons_clicked = 0;
  pointer_at_x = pointer_at_y = 0;
  trail_count = 0;
}

void release_keys() {
  held_count = 0;
  buttons_held = 0;
}

// One axis of a stick as a pair of keys: beyond the dead zone the key on
// that side goes down and the other up; inside it both go up.
static void axis_keys(int value, int minus_key, int plus_key) {
  if (value < -JOY_DEAD_ZONE) {
    record_key(minus_key, 1);
    record_key(plus_key, 0);
  } else if (value > JOY_DEAD_ZONE) {
    record_key(plus_key, 1);
    record_key(minus_key, 0);
  } else {
    record_key(minus_key, 0);
    record_key(plus_key, 0);
  }
}

static int joystick_button_key(int button) {
  if (button == 0) return dig_left_key;
  if (button == 1 || button == 2) return dig_right_key;
  return SDLK_SPACE;
}

// Events give window pixels; the game works in its own.
static void set_pointer(int x, int y) {
  if (screen) window_to_game(&x, &y);
  pointer_at_x = x;
  pointer_at_y = y;
}

int pump_events() {
  int quit = 0;
  SDL_Event event;
  while (SDL_PollEvent(&event)) {
    switch (event.type) {
      case SDL_KEYDOWN:
        record_key(event.key.keysym.sym, 1);
        if (is_pause_key(event.key.keysym.sym)) pause_swallowed[pause_slot(event.key.keysym.sym)] = screen_takes_keys;
        break;
      case SDL_KEYUP:
        record_key(event.key.keysym.sym, 0);
        if (is_pause_key(event.key.keysym.sym)) {
          bool& swallowed = pause_swallowed[pause_slot(event.key.keysym.sym)];
          if (!swallowed && !screen_takes_keys) paused = !paused;
          swallowed = false;
        }
        break;
      case SDL_MOUSEMOTION:
        set_pointer(event.motion.x, event.motion.y);
        add_trail_point(false);
        break;
      case SDL_MOUSEBUTTONDOWN:
        set_pointer(event.button.x, event.button.y);
        buttons_held |= button_bit(event.button.button);
        buttons_clicked |= button_bit(event.button.button);
        add_trail_point(event.button.button == 1 || event.button.button == 3);
        break;
      case SDL_MOUSEBUTTONUP:
        set_pointer(event.button.x, event.button.y);
        buttons_held &= ~button_bit(event.button.button);
        add_trail_point(false);
        break;
      case SDL_JOYAXISMOTION:
        // The bindings are read now, so a remapped key applies at once.
        if (event.jaxis.axis % 2 == 0)
          axis_keys(event.jaxis.value, left_key, right_key);
        else
          axis_keys(event.jaxis.value, up_key, down_key);
        break;
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP:
        record_key(joystick_button_key(event.jbutton.button), event.type == SDL_JOYBUTTONDOWN);
        break;
      case SDL_QUIT:
        quit = 1;
        break;
      case SDL_USEREVENT:
        add_tick();
        break;
      default:
        break;
    }
  }
  return quit;
}

void add_tick() {
  if (pending_ticks < 1) pending_ticks++;
}

void take_tick_events() {
#ifdef __EMSCRIPTEN__
  // The browser's page loop counts its ticks itself; none go through the queue.
#else
  SDL_Event events[16];
  int n;
  while ((n = SDL_PeepEvents(events, 16, SDL_GETEVENT, SDL_EVENTMASK(SDL_USEREVENT))) > 0)
    for (int i = 0; i < n; i++) add_tick();
#endif
}

void open_joysticks() {
  if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
    fprintf(stderr, "Couldn't initialize SDL Joystick SubSystem: %s\n", SDL_GetError());
    return;
  }
  int count = SDL_NumJoysticks();
  if (count == 0) {
    fprintf(stderr, "No joystick/joypad found !\n");
    return;
  }
  for (int i = 0; i < count; i++)
    if (!SDL_JoystickOpen(i)) fprintf(stderr, "Failed to open this joystick/joypad (%d)...\n", i);
  SDL_JoystickEventState(SDL_ENABLE);
}
