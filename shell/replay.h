// SPDX-License-Identifier: GPL-2.0-or-later
// Headless runs: the game's own rule code driven without a display, for
// replays, tests, the tool and the solver.
#pragma once
#include "shell/level_store.h"
#include "shell/replay_result.h"

#include <cstddef>
#include <cstdint>

struct Game;
struct MovieState;
struct Run;

// What a run has come to: its clock, score, bonuses and penalties.
ReplayResult run_result(const Run& run, int level, int outcome, int stored_score);

// Loads the level and begins a run as the frame loop would: a demonstration
// of its movie (demo true) or a player's run starting with the given phase.
// False when the level cannot be loaded (or, for a demonstration, has no movie).
bool headless_begin(Game& game, int level, bool demo, int phase);
// The game-play part of one frame: game_tick (a player's run takes the given
// action instead of the keys), then holes_tick and clock_tick.
void headless_frame(Game& game, int action);
// Replays the level's movie (level 0: the built-in one) to its end.
// Returns false when the level or its movie cannot be read. A watch, when
// given, is called once the run has begun and after every frame.
using ReplayWatch = void (*)(void* context);
bool replay_level(Game& game, int level, ReplayResult* out, ReplayWatch watch = nullptr, void* context = nullptr);
// The same on a run and a movie of the caller's, touching nothing else: the
// level's packed layout and its movie record's length bytes given; runs in
// two threads share only the constant play tables.
bool replay_movie(Run& run, MovieState& m, int level, const uint8_t* layout, const uint8_t* bytes, int length,
                  ReplayResult* out);
// The same a tick at a time: a replay begun on the caller's run and movie,
// then replay_tick until it gives false; progress->result then holds how it
// ended. begin_replay is false (nothing begun) without a movie.
bool begin_replay(Run& run, MovieState& m, int level, const uint8_t* layout, const uint8_t* bytes, int length,
                  ReplayProgress* progress);
bool replay_tick(Run& run, MovieState& m, ReplayProgress* progress);
// "level=0 outcome=escaped ticks=4392 score=43450 stored_score=43450 flashing=1 hidden=1 penalties=0"
void format_replay(const ReplayResult& result, char* out, size_t out_size);

// A demonstration on a Game of one's own, from the store it opened.
// Makes path the game's store and opens it.
StoreStatus game_open_store(Game& game, const char* path);
void game_close_store(Game& game);
// Begins a demonstration of the level's movie from the game's store (level
// 0: the built-in one); false when the level or its movie cannot be read.
bool game_begin_demonstration(Game& game, int level);
// One tick of the demonstration; false once it has ended, and
// game.progress.result then tells how.
bool game_step(Game& game);
