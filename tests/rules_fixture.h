// SPDX-License-Identifier: GPL-2.0-or-later
// Small text levels for the rule tests: start a run on one, step it, look
// at cells by their row and column in the text.
#pragma once
#include "shell/game_run.h"
#include "play/enemies.h"
#include "play/field.h"
#include "play/hero.h"
#include "play/holes.h"
#include "play/level_text.h"
#include "shell/replay.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "view/draw.h"
#include "shell/modes.h"
#include "shell/movie.h"
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <cstring>
#include <string>
#include <vector>

namespace rules_test {

// The LevelMap index of text row r, column c (both from 0).
inline int at(int r, int c) { return MAP_COLUMNS * (r + 1) + c + 2; }
inline int px(int c) { return cell_x(at(0, c)); }
inline int py(int r) { return cell_y(at(r, 0)); }

// Pads the text to 15 rows and packs it.
inline void pack_text(const std::string& text, uint8_t* packed) {
  std::string t = text;
  int rows = 0;
  for (char ch : t) rows += ch == '\n';
  if (!t.empty() && t.back() != '\n') {
    t += '\n';
    rows++;
  }
  for (; rows < FIELD_ROWS; rows++) t += '\n';
  char error[80];
  ASSERT_EQ(parse_level_text(t.c_str(), packed, error, sizeof error), 0) << error;
}

// Loads the text into the LevelMap and begins a player's run on it with the
// given phase (current_level 0, so the built-in movie gives the best values).
inline void start(Game& game, const std::string& text, int phase = 0) {
  uint8_t packed[PACKED_LEVEL_SIZE];
  pack_text(text, packed);
  memset(game.run.field.map, CELL_BORDER, sizeof game.run.field.map);
  unpack_level(packed, game.run.field.map);
  clear_sprites(game.run);
  game.run.level = 0;
  game.run.active = true;
  game.run.in_control = true;
  game.frame_counter = uint8_t(phase);
  begin_game_run(game);
}

// One frame of the game-play part, with the hero's action.
inline void frame(Game& game, int action) { headless_frame(game, action); }
inline void frames(Game& game, int n, int action) {
  for (int i = 0; i < n; i++) headless_frame(game, action);
}

inline uint8_t code(Game& game, int r, int c) { return game.run.field.map[at(r, c)]; }

inline Actor& hero(Game& game) { return game.run.hero_state.hero; }
inline Actor& enemy(Game& game, int k) { return game.run.enemies.enemy[k - 1]; }

// Moves an actor to a pixel position, keeping its occupancy bit in step.
inline void place(Game& game, Actor& a, int x, int y) {
  game.run.field.occupancy[cell_at(a.x, a.y)] &= uint8_t(~a.bit);
  a.x = x;
  a.y = y;
  game.run.field.occupancy[cell_at(x, y)] |= a.bit;
}

// Puts a hole straight into slot k, with the busy bit the tick goes by.
inline void plant_hole(Game& game, int k, const Hole& h) {
  game.run.holes.hole[k] = h;
  game.run.holes.busy = h.timer ? game.run.holes.busy | 1u << k : game.run.holes.busy & ~(1u << k);
}

}  // namespace rules_test
