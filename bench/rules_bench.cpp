// SPDX-License-Identifier: GPL-2.0-or-later
// Headless game play: the built-in movie on level 0, tick by tick (the
// rules' step with the movie's next action), as replays and the solver run
// it; and every master movie replayed once, as `verify` does.
#include "shell/game_run.h"
#include "shell/level_store.h"
#include "shell/replay.h"
#include "play/field.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "shell/movie.h"

#include <benchmark/benchmark.h>

static void BM_BuiltinMovieTicks(benchmark::State& state) {
  Game game{};
  if (!headless_begin(game, 0, true, 0)) {
    state.SkipWithError("level 0 did not begin");
    return;
  }
  static Run start;
  static MovieState start_movie;
  start = game.run;
  start_movie = game.movie;
  int64_t ticks = 0;
  for (auto _ : state) {
    game.run = start;
    game.movie = start_movie;
    while (!game.run.hero_state.escaped && !game.run.hero_state.caught && game.run.scoring.game_ticks < 10000)
      step(game.run, next_movie_action(game.movie));
    ticks += game.run.scoring.game_ticks;
    benchmark::DoNotOptimize(game.run.scoring.score);
  }
  if (!game.run.hero_state.escaped || game.run.scoring.game_ticks != 4392) state.SkipWithError("the movie did not reach the exit");
  state.SetItemsProcessed(ticks);
  state.counters["ticks_per_s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_BuiltinMovieTicks)->Unit(benchmark::kMillisecond);

// One movie played again and again learns the machine its branches and
// keeps its run in the cache: the built-in one runs about 1.7 times as fast
// so as once. Here each pass plays every master once, one after another;
// the first pass alone (iterations 1) is a replay as `verify` meets it.
struct Master {
  int level;
  int length;
  uint8_t layout[PACKED_LEVEL_SIZE + 1];
  uint8_t movie[MOVIE_CAPACITY];
};
static Master masters[LEVEL_COUNT];

static int load_masters() {
  static StoreReader store;
  if (open_store_reader(&store, BURK_BUILD_DIR "/data/masters.bkl") != StoreStatus::OK) return 0;
  int n = 0;
  for (int level = 1; level <= LEVEL_COUNT; level++) {
    Master& m = masters[n];
    m.level = level;
    m.length = reader_record(store, movie_record(level), m.movie, MOVIE_CAPACITY);
    if (reader_record(store, layout_record(level), m.layout, sizeof m.layout) == PACKED_LEVEL_SIZE && m.length > 0) n++;
  }
  close_store_reader(&store);
  return n;
}

static void BM_EachMasterOnce(benchmark::State& state) {
  static int count = load_masters();
  if (count == 0) {
    state.SkipWithError("no masters in " BURK_BUILD_DIR "/data/masters.bkl");
    return;
  }
  static Run run;
  static MovieState played;
  int64_t ticks = 0, escaped = 0;
  for (auto _ : state) {
    for (int k = 0; k < count; k++) {
      ReplayResult r;
      replay_movie(run, played, masters[k].level, masters[k].layout, masters[k].movie, masters[k].length, &r);
      ticks += r.ticks;
      escaped += r.outcome == OUTCOME_ESCAPED;
    }
  }
  if (escaped != count * int64_t(state.iterations())) state.SkipWithError("a master did not escape");
  state.counters["movies"] = count;
  state.counters["ticks_per_s"] = benchmark::Counter(double(ticks), benchmark::Counter::kIsRate);
  state.counters["ns_per_tick"] =
      benchmark::Counter(double(ticks), benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::kIs1000);
}
BENCHMARK(BM_EachMasterOnce)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EachMasterOnce)->Unit(benchmark::kMillisecond);

// Saving and restoring a whole run, the solver's basic step.
static void BM_SnapshotRoundTrip(benchmark::State& state) {
  Game game{};
  headless_begin(game, 0, true, 0);
  static Run snap;
  for (auto _ : state) {
    snap = game.run;
    game.run = snap;
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_SnapshotRoundTrip);
