// SPDX-License-Identifier: GPL-2.0-or-later
// What a game's hint holds: the search going on, those asked to stop, the
// way found and how much of it is shown, and the run to give back after it.
// A Game holds one; shell/solver_hint.h asks for hints and steps them.
#pragma once
#include "play/run.h"
#include "shell/movie.h"
#include "shell/notice_state.h"
#include "view/draw.h"

#include <cstdint>
#include <memory>
#include <vector>

// The search's budgets: a press after one that found nothing in time
// searches with the next.
constexpr double HINT_BUDGETS[] = {3, 10, 30};
constexpr int HINT_BUDGET_COUNT = int(sizeof HINT_BUDGETS / sizeof HINT_BUDGETS[0]);
static_assert(HINT_BUDGET_COUNT >= 1, "a hint has a budget");
constexpr double HINT_SECONDS = HINT_BUDGETS[0];

struct HintSearch;   // a search and its thread (shell/solver_hint.cpp)

enum HintPhase : uint8_t { HINT_IDLE, HINT_THINKING, HINT_SHOWING };

struct HintState {
  HintPhase phase = HINT_IDLE;
  bool used = false;   // this run took a hint
  int budget = 0;      // of HINT_BUDGETS, for the next search
  double first_seconds = HINT_SECONDS;
  long first_states = 0;
  // Whoever drops a search stops and joins its thread (~HintSearch).
  std::shared_ptr<HintSearch> current;
  std::vector<std::shared_ptr<HintSearch>> leaving;   // asked to stop, joined once done
  std::vector<uint8_t> way;
  int shown = 0, stretch = 0;   // actions of the stretch played, and its length
  // Words longer than the bottom line are said in two parts, the second
  // after the first has stood for a while.
  char second_part[NOTICE_WIDTH + 1];
  int second_in = 0;   // frames until the second part (0: none waits)
  // The run as it was asked from, to be given back after the stretch, with
  // its recording and the icons as they were.
  Run start_copy;
  MovieState resume_movie;
  IconTiles resume_icons;
};
