// SPDX-License-Identifier: GPL-2.0-or-later
// A hint for a stuck player: the search goes on from a copy of the game's
// run (in a thread of its own, or in the browser a slice of every frame)
// while the run waits, then the game shows the first stretch of the way
// found as a demonstration on the run and gives the player the run back as
// it was when the hint was asked.
#pragma once
#include "shell/hint_state.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct Game;

constexpr int HINT_STRETCH_TICKS = 300;   // five game seconds of the way shown
constexpr double HINT_SLICE_SECONDS = 0.010;   // of a frame, where the search has no thread
constexpr const char* HINT_THINKING_WORDS = "THINKING...";
constexpr const char* HINT_SHOWING_WORDS = "HINT: WATCH";
constexpr const char* HINT_BACK_WORDS = "YOUR MOVE AGAIN";
constexpr const char* HINT_USED_WORDS = "HINT USED: NOT STORED";

// The hint key in a player's run: starts the search unless one is going on,
// the hero is caught or out, or the run is not the player's.
void hint_request(Game& game);
// Once a frame: takes the search's answer when it is in, ends a stretch
// that has been played out.
void hint_step(Game& game);
bool hint_thinking(Game& game);   // the run waits: its ticks do not pass
bool hint_showing(Game& game);    // the run takes its actions from the stretch, which are not recorded
int hint_next_action(Game& game);
// The way the last hint found, an action a tick from where it was asked.
const std::vector<uint8_t>& hint_way(Game& game);
// This run took a hint: its tally says so and stores nothing.
bool hint_used(Game& game);
// A new run or none: forgets the hint and its mark. A search still going on
// is asked to stop and never waited for (its answer is dropped).
void hint_reset(Game& game);
// Quitting: every search is stopped and its thread joined.
void hint_shutdown(Game& game);
// The words when a search has proved there is no way on, and when it ran
// out of time (naming the next budget, if any).
void hint_no_way_words(char* out, size_t out_size);
void hint_out_of_time_words(int budget, char* out, size_t out_size);
// Tests: the first budget in seconds and in states expanded (0: none), the
// later ones growing as HINT_BUDGETS do; and the searches still running
// (asked to stop or not). A search that has ended is joined on the next
// frame of play, the next hint or the quit.
void hint_set_budget(Game& game, double seconds, long states);
void hint_set_seconds(Game& game, double seconds);
int hint_searches_running(Game& game);
int hint_next_budget(Game& game);   // of HINT_BUDGETS, for the next press
