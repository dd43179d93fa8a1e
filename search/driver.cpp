// SPDX-License-Identifier: GPL-2.0-or-later
// The driver: rounds of the beam at growing widths, stepped a slice of
// wall time at a time, and the result played again from its start.
//
// Every start is a root, so the start is chosen like any other move (a
// level's phase picks the flashing object and the hidden monster's
// release). A narrow beam of 250 gives a first answer within seconds; then
// the beam is searched with widths 2000, 4000, 8000, 16000 while time is
// left (the wider rounds find the runs that lead the enemies around before
// digging). Every escape found bounds the later rounds, whose states that
// cannot beat it are dropped at once.
//
// A round that leaves no state out has seen all there is; one whose states
// left out are all bounded below its best run (score, then the fewest ticks
// they could still take) cannot be bettered by a wider one.
//
// Before each wider round, and after the widest, the search runs rounds of
// another kind: each starts from the best run cut short and searches the
// rest of it with the whole width of the beam, from 7/8 of its moves back to
// its start alone, bounded by the run itself, so a round can only find a
// better one. A better run begins the cycle again; a whole cycle that finds
// none widens the beam, or after the widest ends the search. The schedule
// does not depend on the budget, so more time or states never give a worse
// run than less. After the widest beam, while the best run traps or kills,
// the cycle begins with a round from every start that files no state with a
// penalty; in every cycle the cuts taken before the best run's first penalty
// keep the rest of it clean too: a trap planned around rather than met.
//
// Memory: a fixed pool of states and of moves, a fixed seen table and fixed
// caches per worker: the peak does not grow with the time allowed.
#include "search/parts.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#ifdef __linux__
#include <sched.h>
#endif

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

namespace {

enum RoundEnd { ROUND_PAUSED, ROUND_LIMIT, ROUND_COMPLETE, ROUND_ASKED };

// The rounds of a polishing cycle: the cut eighths of the best run's moves
// kept, from most to none; a clean round from every start first while the
// best run has a penalty.
constexpr int POLISH_EIGHTHS[] = {7, 6, 5, 4, 3, 2, 1, 0};
constexpr int POLISH_CUTS = int(sizeof POLISH_EIGHTHS / sizeof POLISH_EIGHTHS[0]);
constexpr int CLEAN_ROUND = -1;

int objects_taken(const Search& S, const SearchJob& job) {
  int left = S.beam.fewest_left == INT32_MAX ? job.result.objects : S.beam.fewest_left;
  return std::clamp(job.result.objects - left, 0, job.result.objects);
}

void show_progress(Search& S, const SearchJob& job, double now, bool final_line) {
  Progress& p = S.progress;
  if (!p.on || (!final_line && now - p.shown_at < 1.0)) return;
  const Beam& B = S.beam;
  double rate = now > p.shown_at ? double(S.expanded - p.shown_states) / (now - p.shown_at) : 0;
  char best[64];
  bool have = B.have_best, earlier = p.had && (!have || p.had_score > B.best_score ||
                                                (p.had_score == B.best_score && p.had_ticks < B.best_ticks));
  if (earlier) snprintf(best, sizeof best, "escaped score=%d ticks=%d", p.had_score, p.had_ticks);
  else if (have) snprintf(best, sizeof best, "escaped score=%d ticks=%d", B.best_score, B.best_ticks);
  else snprintf(best, sizeof best, "none yet");
  char kind[48] = "";
  if (S.polishing && B.clean && S.cut == CLEAN_ROUND) snprintf(kind, sizeof kind, ", no penalty");
  else if (S.polishing)
    snprintf(kind, sizeof kind, " from move %zu of %zu%s", S.kept_moves, S.best_moves.size(),
             B.clean ? ", no penalty" : "");
  fprintf(stderr, "solve: %.0fs best %s, objects %d/%d, %.0f states/s, round %d (beam %d%s) at %.1f game s\n", now,
          best, objects_taken(S, job), job.result.objects, rate, p.round + 1, B.beam, kind,
          double(B.slice * SLICE_TICKS) / 60.0);
  fflush(stderr);
  p.shown_at = now;
  p.shown_states = S.expanded;
}

void trace_state(Search& S, const Meta& m, size_t count) {
  Worker& w = S.main;
  unpack_state(w, S.beam.slot(m.slot));
  const ScoreState& sc = w.run.scoring;
  const Actor& hh = w.run.hero_state.hero;
  int c = cell_at(hh.x, hh.y);
  fprintf(stderr,
          "beam=%d t=%d states=%zu eval=%.0f upper=%.0f score=%d left=%d flash=%d hidden=%d pen=%d "
          "at=r%d,c%d best=%d\n",
          S.beam.beam, m.ticks, count, double(m.eval), double(m.upper), sc.score, sc.objects_left, sc.flashing_state,
          sc.hidden_state, sc.penalties, c / MAP_COLUMNS, c % MAP_COLUMNS - 2, S.beam.best_score);
}

void begin_cursor(Search& S);

// Files the best run's prefix as the polishing round's one root, its moves
// held by the steps it took; false for a round from every start.
bool begin_polish_round(Search& S, const SearchJob& job, uint8_t* root) {
  Beam& B = S.beam;
  if (S.cut == CLEAN_ROUND) {
    B.clean = true;
    return false;
  }
  size_t keep = S.best_moves.size() * size_t(POLISH_EIGHTHS[S.cut]) / 8;
  Worker& w = S.main;
  w.run = job.starts[size_t(S.best_start)];
  w.tail = job.tails[size_t(S.best_start)];
  Child c{};
  c.move = uint8_t(S.best_start);
  int32_t chain = -1;
  for (size_t i = 0; i < keep; i++) {
    // Each step of the prefix is held by the next one only.
    int32_t step = B.new_step(chain, c.move);
    if (chain >= 0) B.steps[size_t(chain)].holds--;
    chain = step;
    int ticks = 0;
    c.move = S.best_moves[i];
    if (worker_macro(w, c.move, &ticks) != MACRO_DECISION) break;
  }
  // A prefix before the best run's first penalty searches on without one.
  B.clean = B.best_penalty && w.run.scoring.penalties == 0;
  S.kept_moves = keep;
  c.ticks = w.run.scoring.game_ticks;
  c.hash = state_hash(w.run);
  c.worth = judge(w);
  c.cell = cell_at(w.run.hero_state.hero.x, w.run.hero_state.hero.y);
  c.objects_left = w.run.scoring.objects_left;
  pack_state(w, root);
  B.add(c, root, chain);
  B.let_go(chain);
  return true;
}

// Files the starts as the round's roots.
void begin_round(Search& S, const SearchJob& job) {
  Beam& B = S.beam;
  B.reset(S.width, std::max(1, S.limits.max_ticks));
  S.progress.round = S.round;
  S.had = B.have_best;
  S.had_score = B.best_score;
  S.had_ticks = B.best_ticks;
  S.had_whole = B.best_whole;
  S.had_penalty = B.best_penalty;
  B.clean = false;
  std::vector<uint8_t> root(PACKED_BYTES, 0);
  if (S.polishing && begin_polish_round(S, job, root.data())) return begin_cursor(S);
  for (size_t i = 0; i < job.starts.size(); i++) {
    Worker& w = S.main;
    w.run = job.starts[i];
    w.tail = job.tails[i];
    Child c{};
    c.move = uint8_t(i);
    c.ticks = w.run.scoring.game_ticks;
    c.hash = state_hash(w.run);
    c.worth = judge(w);
    c.cell = cell_at(w.run.hero_state.hero.x, w.run.hero_state.hero.y);
    c.objects_left = w.run.scoring.objects_left;
    pack_state(w, root.data());
    B.add(c, root.data(), -1);
  }
  begin_cursor(S);
}

void begin_cursor(Search& S) {
  RoundCursor& r = S.cursor;
  r.begun = true;
  r.bucket = 0;
  r.kept = 0;
  r.list.clear();
  r.at = 0;
  r.handed = 0;
  r.limited = false;
}

// The next list of the slice being worked through, or the slice after it;
// false when the round has been through every slice.
bool next_list(Search& S) {
  Beam& B = S.beam;
  RoundCursor& r = S.cursor;
  while (r.bucket < B.buckets.size()) {
    size_t b = r.bucket;
    B.slice = b;
    if (!B.buckets[b].empty() && r.kept < size_t(B.beam)) {
      r.list.clear();
      r.list.swap(B.buckets[b]);
      B.select(&r.list, size_t(B.beam) - r.kept, true);
      r.at = r.handed = 0;
      if (S.trace_every > 0 && !r.list.empty() && r.kept == 0 && b % size_t(S.trace_every) == 0)
        trace_state(S, r.list[0], r.list.size());
      return true;
    }
    for (const Meta& m : B.buckets[b]) B.drop(m);
    std::vector<Meta>().swap(B.buckets[b]);
    r.bucket++;
    r.kept = 0;
  }
  return false;
}

// Works the round on until the deadline, a limit, a stop or its end.
RoundEnd go_on_round(Search& S, SearchJob& job, Clock::time_point deadline) {
  Beam& B = S.beam;
  RoundCursor& r = S.cursor;
  Crew& crew = S.crew;
  const SearchLimits& limits = S.limits;
  for (;;) {
    if (S.stop_asked.load()) return ROUND_ASKED;
    // Two batches of the list in hand: the helpers expand the one while
    // this thread files the other.
    while (crew.in_hand < 2 && r.handed < r.list.size() && !r.limited) {
      long room = limits.expansions > 0 ? limits.expansions - S.expanded - long(r.handed - r.at) : long(BATCH);
      double now = seconds_since(S.t0);
      if (now > limits.seconds || room <= 0) {
        r.limited = true;
        break;
      }
      show_progress(S, job, now, false);
      size_t size = std::min({BATCH, r.list.size() - r.handed, size_t(room)});
      crew.begin_batch(B, r.list, r.handed, r.handed + size);
      r.handed += size;
    }
    if (crew.in_hand > 0) {
      size_t lo = 0, hi = 0;
      int e = crew.pump(B, deadline, S.t0, &lo, &hi);
      if (e == PUMP_PAUSED) return ROUND_PAUSED;
      if (e == PUMP_ASKED) return ROUND_ASKED;
      r.at = hi;
      r.kept += hi - lo;
      S.expanded += long(hi - lo);
      continue;
    }
    if (r.at < r.list.size()) {
      B.let_leave();
      for (size_t k = r.at; k < r.list.size(); k++) B.release(r.list[k]);
      r.list.clear();
      r.at = r.handed = 0;
      r.limited = false;
      return ROUND_LIMIT;
    }
    if (!next_list(S)) return ROUND_COMPLETE;
  }
}

void finish(Search& S, SearchJob& job, int stop);


// After a round: keeps its run if better, and either ends the search or
// sets the width of the next round.
void end_round(Search& S, SearchJob& job, RoundEnd how) {
  Beam& B = S.beam;
  SearchResult& result = job.result;
  bool complete = how == ROUND_COMPLETE;
  result.widest_beam = S.width;
  bool better = B.best_trail >= 0 &&
                (!S.had || B.best_score > S.had_score || (B.best_score == S.had_score && B.best_ticks < S.had_ticks));
  if (better) {
    S.best_moves = B.best_moves(&S.best_start);
    result.found_seconds = B.best_at;
    S.idle_rounds = 0;
  } else {
    B.have_best = S.had;
    B.best_score = S.had_score;
    B.best_ticks = S.had_ticks;
    B.best_whole = S.had_whole;
    B.best_penalty = S.had_penalty;
    if (S.round > 0 && !S.polishing) S.idle_rounds++;
  }
  B.clean = false;
  S.progress.had = B.have_best;
  S.progress.had_score = B.best_score;
  S.progress.had_ticks = B.best_ticks;
  bool proven = complete && B.bound_proves_best();
  if (S.trace_every > 0)
    fprintf(stderr, "round beam=%d done=%d cut=%d best=%d ticks=%d expanded=%ld at %.1fs; ways %ld/%ld, distances %ld/%ld hit\n",
            S.width, complete, B.cut, B.best_score, B.best_ticks, S.expanded, seconds_since(S.t0), S.main.way_hits,
            S.main.way_hits + S.main.way_misses, S.main.distance_hits,
            S.main.distance_hits + S.main.distance_misses);
  const SearchLimits& limits = S.limits;
  if (how == ROUND_ASKED) return finish(S, job, STOP_ASKED);
  if (!complete)
    return finish(S, job, limits.expansions > 0 && S.expanded >= limits.expansions ? STOP_STATES : STOP_SECONDS);
  if (S.polishing) {
    // A round from a part of the best run proves nothing of the rest.
    if (better) {
      S.cut = B.best_penalty && S.widen_to == 0 ? CLEAN_ROUND : 0;
    } else if (++S.cut >= POLISH_CUTS) {
      if (S.widen_to == 0) return finish(S, job, STOP_IDLE);
      // The cycle that stood in for a wider round is through: the time left
      // goes to that round, whose escapes count even if it is cut short.
      S.polishing = false;
      S.width = S.widen_to;
      S.widen_to = 0;
    }
    S.round++;
    S.cursor.begun = false;
    return;
  }
  // A round that dropped nothing has seen every state a wider one would;
  // one whose dropped states could not beat its best run cannot be bettered.
  if (!B.cut) return finish(S, job, STOP_EXHAUSTED);
  if (proven) return finish(S, job, STOP_BOUND);
  if (limits.beam > 0) return finish(S, job, STOP_ONE_BEAM);
  // Two wider beams found no faster way to a run that leaves nothing out,
  // or four found nothing better at all: enough widening.
  bool widened = S.width >= S.last_beam || S.idle_rounds >= (B.best_whole ? 2 : 4);
  // A search kept to one wide round (the hint's first) ends with it.
  if (widened && (!B.have_best || S.last_beam <= std::clamp(limits.first_beam, 1, WIDEST_BEAM)))
    return finish(S, job, S.width >= S.last_beam ? STOP_WIDEST : STOP_IDLE);
  if (widened) {
    S.polishing = true;
    S.cut = B.best_penalty ? CLEAN_ROUND : 0;
    S.width = S.last_beam;
    S.round++;
    S.cursor.begun = false;
    return;
  }
  // A wide round that found no way at all skips a width: the level needs a
  // wide beam, and the narrower rounds cost half the time of the next.
  int first = std::clamp(limits.first_beam, 1, WIDEST_BEAM);
  int next = S.width < first ? first : std::min(S.width * (B.have_best ? 2 : 4), S.last_beam);
  // Before each wider round, the rounds from the best run cut short at this
  // width: cheap, and they find what the wider round might, often sooner
  // (a round from every start, as dear as a wide one, is left to the last
  // cycle). A search kept to one wide round (the hint's first) goes on
  // without them.
  if (B.have_best && S.last_beam > first && S.width >= first) {
    S.polishing = true;
    S.cut = 0;
    S.widen_to = next;
    S.round++;
    S.cursor.begun = false;
    return;
  }
  S.width = next;
  S.round++;
  S.cursor.begun = false;
}

// The actions of the best run, played again from its start.
void replay_best(Search& S, SearchJob& job) {
  SearchResult& result = job.result;
  Beam& B = S.beam;
  if (!B.have_best || S.best_start < 0 || size_t(S.best_start) >= job.starts.size()) return;
  Worker& w = S.main;
  w.run = job.starts[size_t(S.best_start)];
  w.tail = job.tails[size_t(S.best_start)];
  result.actions.clear();
  w.log = &result.actions;
  MacroEnd e = MACRO_DECISION;
  for (uint8_t mv : S.best_moves) {
    int ticks = 0;
    e = worker_macro(w, mv, &ticks);
    if (e != MACRO_DECISION) break;
  }
  w.log = nullptr;
  const ScoreState& sc = w.run.scoring;
  result.solved = e == MACRO_ESCAPED && sc.score == B.best_score && sc.game_ticks == B.best_ticks;
  result.start = S.best_start;
  result.score = sc.score;
  result.ticks = sc.game_ticks;
  if (!result.solved) result.actions.clear();
}

void finish(Search& S, SearchJob& job, int stop) {
  SearchResult& result = job.result;
  result.stop = stop;
  if (S.width > 0) show_progress(S, job, seconds_since(S.t0), true);   // a line only after a search
  S.crew.stop_helpers();
  replay_best(S, job);
  result.most_taken = result.solved ? result.objects : objects_taken(S, job);
  result.expanded = S.expanded;
  result.seconds = seconds_since(S.t0);
  S.beam.free_all();
  S.cursor = RoundCursor{};
  job.phase = SEARCH_DONE;
}

int threads_to_use(int asked) {
  if (asked > 0) return std::clamp(asked, 1, MAX_THREADS);
#ifdef __linux__
  cpu_set_t cpus;
  int n = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
#else
  int n = 1;
#endif
  return std::clamp(n, 1, MAX_THREADS);
}

// The diagnosis, the guide and the workers; false when the search ends at once.
bool begin_search(Search& S, SearchJob& job) {
  S.t0 = Clock::now();
  S.limits = job.limits;
  job.result = SearchResult{};
  const char* trace = getenv("BURK_SOLVER_TRACE");
  S.trace_every = trace ? std::max(1, atoi(trace)) : 0;
  S.progress = Progress{};
  S.progress.on = S.limits.progress;
  job.phase = SEARCH_RUNNING;
  S.width = 0;
  S.beam.fewest_left = INT32_MAX;
  if (job.starts.empty() || job.tails.size() != job.starts.size() || job.starts.size() > 256) {
    finish(S, job, STOP_EXHAUSTED);
    return false;
  }
  job.result.objects = job.starts[0].scoring.objects_left;
  job.diagnosis = diagnose(job.starts[0]);
  if (job.diagnosis.unsolvable()) {
    finish(S, job, STOP_UNREACHABLE);
    return false;
  }
  S.main.run = job.starts[0];
  S.main.tail = job.tails[0];
  build_guide(S.guide, job.starts[0]);
  S.main.guide = &S.guide;
  S.crew.stop = &S.stop_asked;
  S.crew.start(&S.main, threads_to_use(S.limits.threads));
  job.result.threads = int(S.crew.workers.size());
  S.beam.have_best = false;
  const SearchLimits& limits = S.limits;
  // A narrow round first gives an answer within seconds; the wide round
  // after it searches unbounded by that answer, as a round of its own.
  S.last_beam = std::min(limits.last_beam, WIDEST_BEAM);
  S.quick = limits.beam <= 0 && limits.quick_beam > 0 && limits.quick_beam < limits.first_beam;
  S.width = limits.beam > 0 ? std::min(limits.beam, WIDEST_BEAM)
            : S.quick       ? limits.quick_beam
                            : std::clamp(limits.first_beam, 1, WIDEST_BEAM);
  S.round = 0;
  S.idle_rounds = 0;
  S.best_moves.clear();
  S.best_start = 0;
  S.expanded = 0;
  S.polishing = false;
  S.cut = 0;
  S.widen_to = 0;
  S.beam.best_penalty = false;
  S.beam.clean = false;
  S.cursor = RoundCursor{};
  return true;
}

}  // namespace

int search_step(Search& S, SearchJob& job, double slice_seconds) {
  if (job.phase == SEARCH_DONE) return job.phase;
  if (job.phase == SEARCH_IDLE && !begin_search(S, job)) return job.phase;
  Clock::time_point deadline = Clock::time_point::max();
  if (slice_seconds > 0)
    deadline = Clock::now() + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(slice_seconds));
  while (job.phase == SEARCH_RUNNING) {
    if (!S.cursor.begun) begin_round(S, job);
    RoundEnd how = go_on_round(S, job, deadline);
    if (how == ROUND_PAUSED) break;
    end_round(S, job, how);
  }
  return job.phase;
}

void search_ask_stop(Search& S) { S.stop_asked.store(true); }

void SearchDeleter::operator()(Search* s) const {
  if (!s) return;
  s->crew.stop_helpers();
  delete s;
}

SearchPtr make_search() { return SearchPtr(new Search); }

namespace {

constexpr const char* STOP_NAMES[] = {"seconds", "states", "bound", "exhausted", "widest",
                                      "idle",    "beam",   "asked", "unreachable"};
static_assert(sizeof STOP_NAMES / sizeof STOP_NAMES[0] == STOP_COUNT, "a name for every stop");

constexpr const char* STOP_WORDS[] = {
    "its time ran out (--seconds); a longer search may find a way or a better one",
    "it expanded the states it was allowed (--states)",
    "no run it left out could beat the run it found: no wider search finds a better one",
    "it searched every state its moves reach: unsolved, no run of those moves passes the level",
    "it searched its widest beam and found no run to go on from; a way may still exist",
    "later rounds stopped finding better runs (after the widest beam: a cycle of rounds from the best run cut short)",
    "it searched the one beam width asked for (--beam)",
    "it was asked to stop",
    "an object or the exit can never be reached, whatever the hero does; the cell is named",
};
static_assert(sizeof STOP_WORDS / sizeof STOP_WORDS[0] == STOP_COUNT, "words for every stop");

}  // namespace

const char* stop_name(int stop) { return stop >= 0 && stop < STOP_COUNT ? STOP_NAMES[stop] : "?"; }

const char* stop_words(int stop) { return stop >= 0 && stop < STOP_COUNT ? STOP_WORDS[stop] : "?"; }

// Having tried every move proves nothing of the ways its moves cannot take
// (a wait shorter than its own); the reachability check holds whatever the
// hero does.
bool stop_proves_no_way(int stop, bool solved) { return !solved && stop == STOP_UNREACHABLE; }
