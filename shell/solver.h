// SPDX-License-Identifier: GPL-2.0-or-later
// The automatic solver: searches for a run that passes a level, driving the
// game's own rule code through headless runs and run snapshots.
#pragma once
#include "shell/replay.h"

#include <cstdint>
#include <string>
#include <vector>

struct SolveLimits {
  double seconds = 300;       // wall-clock budget of the search
  long expansions = 0;        // states expanded at most; 0: no bound
  int beam = 0;               // one beam width only; 0: widen from first_beam while time is left
  int quick_beam = 250;       // a first answer within seconds
  int first_beam = 2000;      // the first wide round; each round after doubles it
  int last_beam = 64000;      // widening stops after this width
  int max_ticks = 15000;      // longest run searched (250 game seconds)
  int first_phase = 0;        // starting phases tried
  int last_phase = 23;
  bool progress = false;      // a line a second on standard error while searching
  int threads = 0;            // workers stepping runs side by side; 0: every CPU the process may use
};

// Why a search ended: its time or its states ran out, the bound proved that
// no state it left out could beat the best run found, it left nothing out,
// it reached the widest beam, wider beams stopped finding better runs, or
// its one beam width was searched.
enum SolveStop { STOP_SECONDS, STOP_STATES, STOP_BOUND, STOP_EXHAUSTED, STOP_WIDEST, STOP_IDLE, STOP_ONE_BEAM };
const char* stop_name(int stop);   // "seconds", "states", "bound", "exhausted", "widest", "idle", "beam"

struct SolveResult {
  bool solved = false;
  ReplayResult result{};      // of the best run found
  int phase = 0;
  long expanded = 0;
  double seconds = 0;         // of the whole search
  double found_seconds = 0;   // when the best run was found
  int widest_beam = 0;        // the widest beam searched (completely or until the limits)
  int stop = STOP_SECONDS;    // SolveStop
  int threads = 1;            // workers that searched
  std::vector<uint8_t> movie; // the recording: phase byte and pairs (score and name not yet set)
  std::vector<uint8_t> actions;   // of a search from a run state: the action of every tick
};

// The result of the game's run as it stands, as a replay would give it.
ReplayResult result_now(int level, int outcome);

// Returns result->solved.
bool solve_level(int level, const SolveLimits& limits, SolveResult* result);

// A way on from a run state as it stands (a hint for a stuck player): the
// search starts from a copy of `start`, whose recording is at `tail`, and
// leaves the game's run alone; result->actions are the actions of its ticks,
// one a tick, to the best escape found. Returns result->solved.
struct Run;
struct MovieTail;
bool solve_from(const Run& start, const MovieTail& tail, const SolveLimits& limits, SolveResult* result);

// --- The search's moves and estimate, for the benchmark and the tests ----------------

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

struct Run;
// The worth of the current run state as the search ranks it, once set up
// from the run at the level's start; fresh: the distance tables made afresh
// rather than found in the caches (the benchmarks time both).
void estimate_setup(const Run& start);
float estimate_worth(bool fresh);

// The estimate counts in units of a cell's walk, climb or fall; one dig of a
// staircase and the steps around it is DIG_UNITS of them.
constexpr int UNIT_TICKS = 12;
constexpr int DIG_UNITS = 3;

// The estimate's ticks from cell `from` to cell `to` on the current run state
// (digging counted as the staircase it needs); -1 when it sees no way.
int estimate_ticks(int from, int to);
