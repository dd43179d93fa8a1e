// SPDX-License-Identifier: GPL-2.0-or-later
// The search for a way through a level: given the runs it may start from and
// its limits, it steps headless copies of them with the rules' own code and
// hands back the action of every tick of the best escape it found, why it
// stopped, and what a check of the level's reachability showed.
#pragma once
#include "play/movie_tail.h"
#include "play/run.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct SearchLimits {
  double seconds = 300;       // wall-clock budget of the search
  long expansions = 0;        // states expanded at most; 0: no bound
  int beam = 0;               // one beam width only; 0: widen from first_beam while time is left
  int quick_beam = 250;       // a first answer within seconds
  int first_beam = 2000;      // the first wide round; each round after doubles it
  int last_beam = 64000;      // widening stops after this width
  int max_ticks = 15000;      // longest run searched (250 game seconds)
  bool progress = false;      // a line a second on standard error while searching
  int threads = 0;            // workers stepping runs side by side; 0: every CPU the process may use
};

// The widest beam the state pool holds; wider ones are searched at this width.
constexpr int SEARCH_WIDEST_BEAM = 16000;

// Why a search ended: its time or its states ran out, the bound proved that
// no state it left out could beat the best run found, it left nothing out,
// it reached its widest beam with no run to go on from (or was kept to one
// wide round), the rounds after the widest beam stopped finding better runs, its
// one beam width was searched, it was asked to stop, or the reachability
// check found an object or the exit the hero can never reach.
enum SearchStop {
  STOP_SECONDS,
  STOP_STATES,
  STOP_BOUND,
  STOP_EXHAUSTED,
  STOP_WIDEST,
  STOP_IDLE,
  STOP_ONE_BEAM,
  STOP_ASKED,
  STOP_UNREACHABLE,
  STOP_COUNT
};
// "seconds", "states", "bound", "exhausted", "widest", "idle", "beam", "asked", "unreachable"
const char* stop_name(int stop);
// The reason in plain words, for help texts and messages.
const char* stop_words(int stop);
// Whether the search proved that no run from its starts escapes.
bool stop_proves_no_way(int stop, bool solved);

// Where the hero can ever get from the first start, ignoring the enemies'
// moves but not the heads he may stand on, and digging wherever a brick is.
constexpr int DIAGNOSIS_CELLS = 16;   // the unreachable objects named at most
struct Diagnosis {
  int objects = 0;             // on the field at the start
  int unreachable = 0;         // of them, never reached
  int cells[DIAGNOSIS_CELLS] = {};   // map cells of the first of those
  bool exit_unreachable = false;     // no ladder up through the top row can be reached
  int exit_cell = -1;          // the top of the escape ladder (or -1: none)
  bool unsolvable() const { return unreachable > 0 || exit_unreachable; }
};
static_assert(DIAGNOSIS_CELLS > 0, "the first unreachable object is named");
// "the object at column 12, row 4 cannot be reached" (columns and rows of
// the field from 1 at its top left); "" when nothing was found unreachable.
void diagnosis_words(const Diagnosis& d, char* out, size_t out_size);
// The check alone, on a run as it stands.
Diagnosis diagnose(const Run& start);

struct SearchResult {
  bool solved = false;
  int start = 0;              // the start the best run began from
  int score = 0, ticks = 0;   // of the best run
  long expanded = 0;
  double seconds = 0;         // of the whole search
  double found_seconds = 0;   // when the best run was found
  int widest_beam = 0;        // the widest beam searched (completely or until the limits)
  int stop = STOP_SECONDS;    // SearchStop
  int threads = 1;            // workers that searched
  int objects = 0;            // to take at the start
  int most_taken = 0;         // the most any run searched took
  std::vector<uint8_t> actions;   // of the best run: the action of every tick from its start
};

enum SearchPhase { SEARCH_IDLE, SEARCH_RUNNING, SEARCH_DONE };

// One search, as a step: what it starts from and may spend in; what it has
// come to out. The starts are whole runs at their first tick or as they
// stand, each with the tail of its recording (only its length matters).
struct SearchJob {
  // in
  std::vector<Run> starts;
  std::vector<MovieTail> tails;
  SearchLimits limits;
  // out
  int phase = SEARCH_IDLE;
  SearchResult result;
  Diagnosis diagnosis;
};

// The search's pools, tables, caches and workers; one search each.
struct Search;
struct SearchDeleter {
  void operator()(Search* s) const;
};
using SearchPtr = std::unique_ptr<Search, SearchDeleter>;
SearchPtr make_search();

// Begins the job (in IDLE) and goes on with it for about slice_seconds of
// wall time (0 or less: to its end); returns job.phase. The job and the
// search stay the caller's: the search reads and writes nothing else.
int search_step(Search& search, SearchJob& job, double slice_seconds);
// From any thread: the search ends within a few milliseconds, keeping the
// best run it has found.
void search_ask_stop(Search& search);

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

// Runs one move on the run from a decision point to the next one (the hero
// aligned, carried and free to act); *ticks gets the ticks used, the tail
// follows the recording.
MacroEnd run_macro(Run& run, MovieTail& tail, int macro, int* ticks);

// The worth of a run state as the search ranks it, once set up from it as
// if it were the level's start; fresh: the distance tables made afresh
// rather than found in the caches (the benchmarks time both).
void estimate_setup(Search& search, const Run& start);
float estimate_worth(Search& search, bool fresh);

// The estimate counts in units of a cell's walk, climb or fall; one dig of a
// staircase and the steps around it is DIG_UNITS of them.
constexpr int UNIT_TICKS = 12;
constexpr int DIG_UNITS = 3;

// The estimate's ticks from cell `from` to cell `to` on the run as it stands
// (digging counted as the staircase it needs); -1 when it sees no way.
int estimate_ticks(const Run& run, int from, int to);
