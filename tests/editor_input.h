// SPDX-License-Identifier: GPL-2.0-or-later
// Drives the game through SDL's own queue: one pushed tick is one frame.
#pragma once

#include <gtest/gtest.h>

#include "play/field.h"
#include "shell/startup.h"
#include "tests/screen_text.h"

#include <SDL/SDL.h>

struct Game;

namespace editor_input {

inline void mouse_move(int x, int y) { screen_test::push_mouse_move(x, y); }

inline void mouse_button(int button, bool down, int x, int y) { screen_test::push_mouse_button(button, down, x, y); }

inline void frame(Game& game) {
  screen_test::push_tick();
  ASSERT_FALSE(frame_step(game));
}

inline void tap(Game& game, int key) {
  screen_test::tap_key(key);
  frame(game);
}

// Ways of ending the program, each one frame: true when it ends.
inline bool alt_x_quits(Game& game) {
  screen_test::push_key(SDLK_LALT, true);
  screen_test::tap_key(SDLK_x);
  screen_test::push_tick();
  bool quit = frame_step(game);
  screen_test::push_key(SDLK_LALT, false);
  return quit;
}

inline bool window_close_quits(Game& game) {
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  screen_test::push_tick();
  return frame_step(game);
}

// Screen centre of the level editor's visible cell (c, r), and its map cell.
inline int cx(int c) { return 32 + 24 * c + 12; }
inline int cy(int r) { return 60 + 24 * r + 12; }
inline int cell(int c, int r) { return MAP_COLUMNS * (r + 1) + c + 2; }

}  // namespace editor_input
