// SPDX-License-Identifier: GPL-2.0-or-later
// A hint for a stuck player: the solver searches on from a copy of the
// game's run in a thread of its own while the run waits, then the game shows
// the first stretch of the way found as a demonstration on the run and gives
// the player the run back as it was when the hint was asked.
#pragma once
#include <cstdint>
#include <vector>

constexpr double HINT_SECONDS = 3;        // the search's wall-clock budget
constexpr int HINT_STRETCH_TICKS = 300;   // five game seconds of the way shown
constexpr const char* HINT_THINKING_WORDS = "THINKING...";
constexpr const char* HINT_NONE_WORDS = "NO HINT FOUND";
constexpr const char* HINT_NO_THREADS_WORDS = "NO HINTS IN THE BROWSER";   // it has no thread to search in
constexpr const char* HINT_SHOWING_WORDS = "HINT: WATCH";
constexpr const char* HINT_BACK_WORDS = "YOUR MOVE AGAIN";
constexpr const char* HINT_USED_WORDS = "HINT USED: NOT STORED";

// The hint key in a player's run: starts the search unless one is going on,
// the hero is caught or out, or the run is not the player's.
void hint_request();
// Once a frame: takes the search's answer when it is in, ends a stretch
// that has been played out.
void hint_step();
bool hint_thinking();   // the run waits: its ticks do not pass
bool hint_showing();    // the run takes its actions from the stretch, which are not recorded
int hint_next_action();
// The way the last hint found, an action a tick from where it was asked.
const std::vector<uint8_t>& hint_way();
// This run took a hint: its tally says so and stores nothing.
bool hint_used();
// A new run or none: forgets the hint and its mark. A search still going on
// is waited for (its answer is dropped).
void hint_reset();
// The search's wall-clock budget (tests on slow builds give it more).
void hint_set_seconds(double seconds);
