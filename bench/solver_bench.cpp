// SPDX-License-Identifier: GPL-2.0-or-later
// The solver's inner loop: copying and restoring a whole run, expanding one
// state by every move, judging a state, and the search itself on level 0.
#include <benchmark/benchmark.h>

#include "shell/game_run.h"
#include "shell/movie.h"
#include "shell/replay.h"
#include "tools/tool/solver.h"

#include <sched.h>

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// Level 0 a few moves in, the enemies on their way.
MovieTail start_level0(Game& game) {
  headless_begin(game, 0, false, 1);
  int ticks = 0;
  MovieTail tail = movie_tail(game.movie);
  for (int m : {MACRO_LEFT, MACRO_LEFT, MACRO_LEFT}) run_macro(game.run, tail, m, &ticks);
  return tail;
}

void BM_CopyAndRestoreRun(benchmark::State& state) {
  Game game{};
  start_level0(game);
  static Run a, b;
  for (auto _ : state) {
    a = game.run;
    game.run = b;
    game.run = a;
    benchmark::ClobberMemory();
  }
  state.counters["bytes"] = double(sizeof(Run));
}
BENCHMARK(BM_CopyAndRestoreRun);

void BM_ExpandState(benchmark::State& state) {
  Game game{};
  MovieTail node_tail = start_level0(game);
  static Run node;
  node = game.run;
  long ticks_run = 0;
  for (auto _ : state) {
    for (int m = 0; m < MACRO_COUNT; m++) {
      game.run = node;
      MovieTail tail = node_tail;
      int ticks = 0;
      benchmark::DoNotOptimize(run_macro(game.run, tail, m, &ticks));
      ticks_run += ticks;
    }
  }
  state.counters["states/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["ticks/s"] = benchmark::Counter(double(ticks_run), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ExpandState);

// The estimate of one state: its tour over the targets, the first leg
// searched on the field as it stands, with the distance tables made afresh
// (arg 1) or found in the caches (arg 0).
void BM_JudgeState(benchmark::State& state) {
  Game game{};
  start_level0(game);
  static Run s;
  s = game.run;
  SearchPtr search = make_search();
  estimate_setup(*search, s);
  for (auto _ : state) benchmark::DoNotOptimize(estimate_worth(*search, state.range(0) != 0));
}
BENCHMARK(BM_JudgeState)->Arg(0)->Arg(1);

// States expanded a second by one thread, on level 0 with the first beam.
// The search before it was reworked, run side by side with this one on the
// same machine: 17,300 to 17,600 states/s (this one: 67,600 to 70,800).
void BM_SearchLevel0(benchmark::State& state) {
  Game game{};
  SearchLimits limits;
  limits.beam = 250;
  limits.expansions = state.range(0);
  limits.threads = 1;
  long expanded = 0;
  for (auto _ : state) {
    SolveResult r;
    solve_level(game, 0, limits, &r);
    expanded += r.search.expanded;
  }
  state.counters["states/s"] = benchmark::Counter(double(expanded), benchmark::Counter::kIsRate);
  state.SetLabel("before the rework: 17500 states/s side by side");
}
BENCHMARK(BM_SearchLevel0)->Arg(20000)->Unit(benchmark::kMillisecond);

// The whole search on level 0 for a few seconds: the score it reaches (a
// person's recorded run: 43450; reached_43450 says whether it did) with
// `threads` threads on `cpus` CPUs (0: as many as the process may use), and
// the states a second each thread expanded. Before: 33000 after 60 s on one
// core.
void BM_SolveLevel0(benchmark::State& state) {
  Game game{};
  int seconds = int(state.range(0)), threads = int(state.range(1)), cpus = int(state.range(2));
  cpu_set_t saved;
  bool pinned = false;
  if (cpus > 0 && sched_getaffinity(0, sizeof saved, &saved) == 0) {
    cpu_set_t some;
    CPU_ZERO(&some);
    for (int c = 0, n = 0; c < CPU_SETSIZE && n < cpus; c++)
      if (CPU_ISSET(c, &saved)) {
        CPU_SET(c, &some);
        n++;
      }
    pinned = sched_setaffinity(0, sizeof some, &some) == 0;
  }
  SolveResult r;
  for (auto _ : state) {
    SearchLimits limits;
    limits.seconds = seconds;
    limits.threads = threads;
    solve_level(game, 0, limits, &r);
  }
  if (pinned) sched_setaffinity(0, sizeof saved, &saved);
  state.counters["score"] = r.solved ? r.result.score : 0;
  state.counters["ticks"] = r.solved ? r.result.ticks : 0;
  state.counters["found_s"] = r.search.found_seconds;
  state.counters["states/s/thread"] =
      r.search.seconds > 0 ? double(r.search.expanded) / r.search.seconds / r.search.threads : 0;
  state.counters["reached_43450"] = r.solved && r.result.score >= 43450 ? 1 : 0;
}
BENCHMARK(BM_SolveLevel0)->Args({15, 2, 2})->Args({5, 8, 0})->Iterations(1)->Unit(benchmark::kSecond);

// What threads pay: a wide beam on level 0 for a budget of states (the
// same run on any number of threads), its states a second per thread, and
// the efficiency against one thread (states/s/thread over the one-thread
// figure; run the arguments in one go). The tool's `solve 0 --beam 8000
// --states 2000000 --threads T` is the same search, for a side by side
// measure with an older build.
void BM_StatesPerThread(benchmark::State& state) {
  Game game{};
  static double one_thread = 0;
  int threads = int(state.range(0));
  SearchLimits limits;
  limits.beam = 8000;
  limits.expansions = 2000000;
  limits.threads = threads;
  SolveResult r;
  for (auto _ : state) solve_level(game, 0, limits, &r);
  double per_thread = r.search.seconds > 0 ? double(r.search.expanded) / r.search.seconds / threads : 0;
  if (threads == 1) one_thread = per_thread;
  state.counters["states/s/thread"] = per_thread;
  state.counters["efficiency"] = one_thread > 0 ? per_thread / one_thread : 0;
}
BENCHMARK(BM_StatesPerThread)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->Unit(benchmark::kSecond);

// A search of level 0 from its start, as the game's run begins it.
SearchJob level0_job(Game& game, double seconds, int threads) {
  SearchJob job;
  headless_begin(game, 0, false, 0);
  job.starts.assign(1, game.run);
  job.tails.assign(1, movie_tail(game.movie));
  job.limits.seconds = seconds;
  job.limits.threads = threads;
  return job;
}

// How soon a stop asked from another thread ends a search on level 0 that
// has run for a while (the hint asks it when the player leaves the run):
// the longest of `rounds` stops, in milliseconds.
void BM_StopLatency(benchmark::State& state) {
  Game game{};
  int threads = int(state.range(0));
  double longest = 0;
  for (auto _ : state) {
    SearchJob job = level0_job(game, 100, threads);
    SearchPtr search = make_search();
    std::thread t([&] { search_step(*search, job, 0); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    auto asked = std::chrono::steady_clock::now();
    search_ask_stop(*search);
    t.join();
    longest = std::max(longest, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
  }
  state.counters["stop_ms"] = longest;
}
BENCHMARK(BM_StopLatency)->Arg(1)->Arg(2)->Arg(8)->Iterations(5)->Unit(benchmark::kMillisecond);

// The search stepped in slices of 10 ms, as the browser's frames step it:
// how far the longest step overran its slice, in milliseconds.
void BM_SliceOverrun(benchmark::State& state) {
  Game game{};
  double longest = 0;
  long steps = 0;
  for (auto _ : state) {
    SearchJob job = level0_job(game, 3, 1);
    job.limits.last_beam = job.limits.first_beam;
    SearchPtr search = make_search();
    for (;;) {
      auto t0 = std::chrono::steady_clock::now();
      int phase = search_step(*search, job, 0.010);
      double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
      steps++;
      if (phase == SEARCH_DONE) break;
      longest = std::max(longest, ms - 10);
    }
  }
  state.counters["overrun_ms"] = longest;
  state.counters["steps"] = double(steps);
}
BENCHMARK(BM_SliceOverrun)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
