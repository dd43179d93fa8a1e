// The automatic solver: searches for a run that passes a level, driving the
// game's own rule code through headless runs and run snapshots.
#pragma once
#include "play/replay.h"

#include <cstdint>
#include <string>
#include <vector>

struct SolveLimits {
  double seconds = 120;       // wall-clock budget of the search
  long expansions = 4000000;  // states expanded at most
  int beam = 240;             // states kept per slice of game time
  int max_ticks = 15000;      // longest run searched (250 game seconds)
  int first_phase = 0;        // starting phases tried
  int last_phase = 23;
};

struct SolveResult {
  bool solved = false;
  ReplayResult result{};      // of the best run found
  int phase = 0;
  long expanded = 0;
  double seconds = 0;
  std::vector<uint8_t> movie; // the recording: phase byte and pairs (score and name not yet set)
};

// Returns result->solved.
bool solve_level(int level, const SolveLimits& limits, SolveResult* result);

// Replays the found movie from the level's start, both as a player's run and
// (for stored levels) as a demonstration read back from a copy of the store;
// false with a message when either differs from the result.
bool check_solution(int level, const SolveResult& result, std::string* why);

// Stores the movie as the level's best run the way the tally does (score and
// player name into its header, record 2n - 1), then replays it from the store.
bool write_solution(int level, const SolveResult& result, const char* name, std::string* why);

// --- The search's moves, for the benchmark -----------------------------------------

enum Macro {
  MACRO_UP,
  MACRO_DOWN,
  MACRO_LEFT,
  MACRO_RIGHT,
  MACRO_DIG_LEFT,
  MACRO_DIG_RIGHT,
  MACRO_WAIT,
  MACRO_LATE_DIG_LEFT,    // one tick later, to dig a hidden-enemy brick on the other phase
  MACRO_LATE_DIG_RIGHT,
  MACRO_COUNT
};

enum MacroEnd { MACRO_INVALID, MACRO_DECISION, MACRO_DEAD, MACRO_ESCAPED };

// Runs one move on the current run state from a decision point to the next
// one (the hero aligned, carried and free to act); *ticks gets the ticks used.
MacroEnd run_macro(int macro, int* ticks);
