// SPDX-License-Identifier: GPL-2.0-or-later
// A level solved: its starts made as a player's run begins, the search run
// over them, and the way it found played again into the game's movie.
#include "shell/solver.h"

#include "shell/game_run.h"
#include "shell/movie.h"

#include <algorithm>

ReplayResult result_now(Game& game, int level, int outcome) { return run_result(game.run, level, outcome, game.run.scoring.score); }

namespace {

// The way found, played from its start as a player's run and recorded.
bool record_way(Game& game, int level, const SearchResult& found, SolveResult* result) {
  if (!headless_begin(game, level, false, result->phase)) return false;
  for (uint8_t action : found.actions) {
    headless_frame(game, action);
    if (game.run.hero_state.escaped || game.run.hero_state.caught) break;
  }
  if (!game.run.hero_state.escaped || game.run.scoring.score != found.score || game.run.scoring.game_ticks != found.ticks) return false;
  result->result = result_now(game, level, OUTCOME_ESCAPED);
  int length = game.movie.movie_cursor + 2;
  result->movie.assign(game.movie.movie_buffer, game.movie.movie_buffer + length);
  return true;
}

}  // namespace

bool solve_level(Game& game, int level, const SearchLimits& limits, SolveResult* result, int first_phase, int last_phase) {
  *result = SolveResult{};
  int first = std::clamp(first_phase, 0, 23), last = std::clamp(last_phase, first, 23);
  SearchJob job;
  job.limits = limits;
  for (int phase = first; phase <= last; phase++) {
    if (!headless_begin(game, level, false, phase)) return false;
    job.starts.push_back(game.run);
    job.tails.push_back(movie_tail(game.movie));
  }
  SearchPtr search = make_search();
  search_step(*search, job, 0);
  result->search = job.result;
  result->diagnosis = job.diagnosis;
  result->search.actions.clear();
  if (!job.result.solved) return false;
  result->phase = first + job.result.start;
  result->solved = record_way(game, level, job.result, result);
  return result->solved;
}
