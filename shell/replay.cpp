// SPDX-License-Identifier: GPL-2.0-or-later
// Headless runs: the game's own rule code driven without a display, for
// replays, tests, the tool and the solver.
#include "shell/replay.h"
#include "view/draw.h"
#include "shell/game_run.h"
#include "shell/movie.h"
#include "shell/startup.h"

#include <cstdio>

// Game time a replay runs on after its movie is played out (5 s).
constexpr int AFTER_MOVIE_TICKS = 300;

static bool tables_built = false;

static bool begin(int level, bool demo, int phase) {
  if (!tables_built) {
    build_play_tables();
    tables_built = true;
  }
  run_active = false;
  current_level = level;
  if (!load_level(level)) return false;
  clear_sprites(game_run);
  player_in_control = !demo;
  frame_counter = uint8_t(phase < 0 ? 0 : phase);
  run_active = true;
  begin_game_run();
  if (demo && movie.movie_length <= 0) {
    run_active = false;
    return false;
  }
  return true;
}

bool headless_begin(int level, bool demo, int phase) {
  if (!begin(level, demo, phase)) return false;
  if (!hero_state.present) {
    run_active = false;
    return false;
  }
  return true;
}

void headless_frame(int action) {
  if (!run_active) return;
  if (!player_in_control) action = next_movie_action();
  if (step(game_run, action).acted && player_in_control) record_action(action);
}

bool replay_level(int level, ReplayResult* out, ReplayWatch watch, void* context) {
  *out = ReplayResult{};
  out->level = level;
  out->outcome = OUTCOME_UNFINISHED;
  // A level without a hero start replays as a frozen run: unfinished.
  if (!begin(level, true, 0)) return false;
  out->stored_score = movie.best_score;
  int after = 0;
  if (watch) watch(context);
  // Every frame takes one tick of the movie, so this ends within
  // 2047 pairs x 256 ticks.
  for (;;) {
    if (movie_exhausted() && after++ == AFTER_MOVIE_TICKS) break;
    headless_frame(0);
    if (watch) watch(context);
    if (hero_state.escaped) {
      out->outcome = OUTCOME_ESCAPED;
      break;
    }
    if (hero_state.caught) {
      out->outcome = OUTCOME_CAUGHT;
      break;
    }
  }
  run_active = false;
  out->ticks = scoring.game_ticks;
  out->score = scoring.score;
  out->flashing = scoring.flashing_state;
  out->hidden = scoring.hidden_state;
  out->penalties = scoring.penalties;
  return true;
}

void format_replay(const ReplayResult& r, char* out, size_t out_size) {
  static const char* const names[] = {"escaped", "caught", "unfinished"};
  const char* outcome = (r.outcome >= 0 && r.outcome <= 2) ? names[r.outcome] : "unfinished";
  snprintf(out, out_size,
           "level=%d outcome=%s ticks=%d score=%d stored_score=%d flashing=%d hidden=%d penalties=%d",
           r.level, outcome, r.ticks, r.score, r.stored_score, r.flashing, r.hidden, r.penalties);
}
