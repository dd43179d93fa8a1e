// SPDX-License-Identifier: GPL-2.0-or-later
// The solver's answers checked against the game and stored in the store.
#pragma once
#include "shell/solver.h"

#include <string>

struct Game;

// Replays the found movie from the level's start, both as a player's run and
// (for stored levels) as a demonstration of the record the store would hold,
// made in memory; false with a message when either differs from the result.
bool check_solution(Game& game, int level, const SolveResult& result, std::string* why);

// Stores the movie as the level's best run the way the tally does (score and
// player name into its header, record 2n - 1), then replays it from the store.
bool write_solution(Game& game, int level, const SolveResult& result, const char* name, std::string* why);
