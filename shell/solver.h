// SPDX-License-Identifier: GPL-2.0-or-later
// A level solved: the search started from the level's starting phases, and
// its way recorded as the level's movie by the game's own recording.
#pragma once
#include "search/search.h"
#include "shell/replay.h"

#include <cstdint>
#include <vector>

struct Game;

struct SolveResult {
  bool solved = false;
  ReplayResult result{};      // of the best run found
  int phase = 0;
  SearchResult search;        // what the search did and why it stopped
  Diagnosis diagnosis;        // what the reachability check found
  std::vector<uint8_t> movie; // the recording: phase byte and pairs (score and name not yet set)
};

// The result of the game's run as it stands, as a replay would give it.
ReplayResult result_now(Game& game, int level, int outcome);

// Searches the level from each starting phase in [first_phase, last_phase];
// returns result->solved.
bool solve_level(Game& game, int level, const SearchLimits& limits, SolveResult* result, int first_phase = 0,
                 int last_phase = 23);
