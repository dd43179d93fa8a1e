// SPDX-License-Identifier: GPL-2.0-or-later
// How often the hint finds a way within its first budget (3 s, the narrow
// round and one wider, on 2 threads): from states part-way through master
// runs (a quarter, half and three quarters of the way), and from states a
// player reached by wandering off the master's way (half-way, then two
// game seconds of random moves). Every 10th level (or every Nth, the second
// argument); a line per level on standard error.
#include <benchmark/benchmark.h>

#include "search/search.h"
#include "shell/game_run.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/replay.h"
#include "shell/solver_hint.h"
#include "tools/tool/tool.h"
#include "play/tick.h"

#include <cstdio>
#include <random>
#include <vector>

namespace {

enum Answer { FOUND, NO_WAY, OUT_OF_TIME, SKIPPED };

// The master's run as a player's at tick `at`, or false when it ends first.
bool master_state(Game& game, int level, int at, Run* out, MovieTail* tail) {
  if (!headless_begin(game, level, true, 0)) return false;
  for (int t = 0; t < at; t++) {
    headless_frame(game, 0);
    if (game.run.hero_state.escaped || game.run.hero_state.caught) return false;
  }
  *out = game.run;
  out->in_control = true;
  *tail = movie_tail(game.movie);
  if (tail->cursor < MOVIE_HEADER) *tail = MovieTail{MOVIE_HEADER, 0, 0};
  return true;
}

Answer hint_from(const Run& run, const MovieTail& tail, int threads) {
  SearchJob job;
  job.starts.assign(1, run);
  job.tails.assign(1, tail);
  job.limits.seconds = HINT_BUDGETS[0];
  job.limits.last_beam = job.limits.first_beam;
  job.limits.threads = threads;
  SearchPtr search = make_search();
  search_step(*search, job, 0);
  if (job.result.solved) return FOUND;
  return stop_proves_no_way(job.result.stop, false) ? NO_WAY : OUT_OF_TIME;
}

// Two game seconds of random moves from the run (seeded by the level; up
// to eight tries); false when the hero lives through none of them.
bool wander(Run* run, MovieTail* tail, int level) {
  for (uint32_t seed = 0; seed < 8; seed++) {
    std::mt19937 random(uint32_t(level) * 2654435761u + seed);
    Run r = *run;
    MovieTail t = *tail;
    int action = ACTION_NONE;
    bool lived = true;
    for (int tick = 0; tick < 120 && lived; tick++) {
      if (tick % 12 == 0) action = int(random() % (ACTION_DIG_RIGHT + 1));
      if (step(r, action).acted) record_tail(t, action);
      lived = !r.hero_state.caught && !r.hero_state.escaped;
    }
    if (!lived) continue;
    *run = r;
    *tail = t;
    return true;
  }
  return false;
}

void BM_HintFromMasterStates(benchmark::State& state) {
  Game game{};
  int threads = int(state.range(0)), every = int(state.range(1));
  if (!use_store(game, BURK_BUILD_DIR "/data/masters.bkl")) {
    state.SkipWithError("no masters in " BURK_BUILD_DIR "/data/masters.bkl");
    return;
  }
  int on_way[4] = {}, off_way[4] = {};
  for (auto _ : state) {
    for (int level = 1; level <= LEVEL_COUNT / 2; level += every) {
      ReplayResult whole;
      if (!replay_level(game, level, &whole) || whole.outcome != OUTCOME_ESCAPED) continue;
      char line[128];
      int n = snprintf(line, sizeof line, "level %3d:", level);
      for (int quarter = 1; quarter <= 3; quarter++) {
        Run run;
        MovieTail tail;
        Answer a = master_state(game, level, whole.ticks * quarter / 4, &run, &tail) ? hint_from(run, tail, threads) : SKIPPED;
        on_way[a]++;
        n += snprintf(line + n, sizeof line - size_t(n), " %c", "fno-"[a]);
        if (quarter != 2) continue;
        Answer b = wander(&run, &tail, level) ? hint_from(run, tail, threads) : SKIPPED;
        off_way[b]++;
        n += snprintf(line + n, sizeof line - size_t(n), " (off: %c)", "fno-"[b]);
      }
      fprintf(stderr, "%s\n", line);
    }
  }
  auto share = [](const int* c) { int all = c[FOUND] + c[NO_WAY] + c[OUT_OF_TIME]; return all ? double(c[FOUND]) / all : 0; };
  state.counters["on_way_found"] = share(on_way);
  state.counters["on_way_states"] = on_way[FOUND] + on_way[NO_WAY] + on_way[OUT_OF_TIME];
  state.counters["off_way_found"] = share(off_way);
  state.counters["off_way_no_way"] = off_way[NO_WAY];
  state.counters["off_way_states"] = off_way[FOUND] + off_way[NO_WAY] + off_way[OUT_OF_TIME];
}
BENCHMARK(BM_HintFromMasterStates)->Args({2, 10})->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
