// SPDX-License-Identifier: GPL-2.0-or-later
// Headless game play: the built-in movie on level 0, tick by tick (the
// rules' step with the movie's next action), as replays and the solver run it.
#include "shell/game_run.h"
#include "shell/replay.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "shell/movie.h"

#include <benchmark/benchmark.h>

static void BM_BuiltinMovieTicks(benchmark::State& state) {
  if (!headless_begin(0, true, 0)) {
    state.SkipWithError("level 0 did not begin");
    return;
  }
  static RunSnapshot start;
  static MovieState start_movie;
  save_run(&start);
  start_movie = movie;
  int64_t ticks = 0;
  for (auto _ : state) {
    restore_run(&start);
    movie = start_movie;
    while (!hero_state.escaped && !hero_state.caught && scoring.game_ticks < 10000)
      step(game_run, next_movie_action());
    ticks += scoring.game_ticks;
    benchmark::DoNotOptimize(scoring.score);
  }
  if (!hero_state.escaped || scoring.game_ticks != 4392) state.SkipWithError("the movie did not reach the exit");
  state.SetItemsProcessed(ticks);
  state.counters["ticks_per_s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuiltinMovieTicks)->Unit(benchmark::kMillisecond);

// Saving and restoring a whole run, the solver's basic step.
static void BM_SnapshotRoundTrip(benchmark::State& state) {
  headless_begin(0, true, 0);
  static RunSnapshot snap;
  for (auto _ : state) {
    save_run(&snap);
    restore_run(&snap);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SnapshotRoundTrip);
