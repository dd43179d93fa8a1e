// SPDX-License-Identifier: GPL-2.0-or-later
// The game's run: loading its level, beginning it, its tick and its events.
#pragma once
#include "play/run.h"
#include "shell/game.h"

#include <cstdint>


// What came of loading a level.
enum class LevelLoad : uint8_t {
  OK,
  OUT_OF_RANGE,   // no level 0..LEVEL_COUNT
  ABSENT,         // the store holds no layout for it
  NOT_A_LAYOUT,   // its record is not 180 bytes long
  UNREADABLE,     // the store cannot be read
};
// The result in words ("the store holds no such level").
const char* level_load_text(LevelLoad result);

// Puts level n of the store in use (0: the built-in level) into the game's
// LevelMap; on failure the map is all border cells.
LevelLoad load_level(Game& game, int n);
// Whether load_level(n) would succeed (nothing is loaded).
bool level_loadable(Game& game, int n);
// Begins the game's run on the level in the LevelMap: the phase from the
// frame counter in a player's run, the movie's in a demonstration.
void begin_game_run(Game& game);
// The same on the movie already in the movie buffer, length bytes of it (a
// run shared from elsewhere, on the layout in the LevelMap).
void begin_game_run_on_movie(Game& game, int length);
// The game-play tick of one frame (the hero, the enemies, the holes, the clock): the held keys in a player's run (recorded
// when the hero acts), the movie's next action in a demonstration.
void game_tick(Game& game);
// Plays what a tick of the game's run reported: sounds, then the drawing.
void play_events(Game& game, const TickEvents& events);
// Fills the top status line (view/draw.h) from the run and its level's best.
void status_text(Game& game);
int player_action();   // the held movement keys as an Action

