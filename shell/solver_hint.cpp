// SPDX-License-Identifier: GPL-2.0-or-later
// The hint: one search at a time, in a thread of its own.
#include "shell/solver_hint.h"

#include "shell/game_run.h"
#include "media/sound.h"
#include "view/draw.h"
#include "shell/movie.h"
#include "shell/notice.h"
#include "shell/solver.h"
#include "play/tick.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace {

enum HintState { HINT_IDLE, HINT_THINKING, HINT_SHOWING };

HintState state = HINT_IDLE;
bool used = false;
double seconds_budget = HINT_SECONDS;

// Written by the search's thread until it sets `done`; read after the join.
Run start_copy;
MovieTail start_tail;
SolveResult found;
std::atomic<bool> done{false};
std::thread searcher;

int shown = 0, stretch = 0;   // actions of the stretch played, and its length

// The search only reads start_copy, so it is also what the run is given
// back as after the stretch, with its recording and the icons as they were.
MovieState resume_movie;
IconTiles resume_icons;

void search() {
  SolveLimits limits;
  // The narrow first round answers within a second or so; one wider round
  // may better it. A hint needs a way on, not the best run.
  limits.seconds = seconds_budget;
  limits.last_beam = limits.first_beam;
  solve_from(start_copy, start_tail, limits, &found);
  done = true;
}

void join() {
  if (searcher.joinable()) searcher.join();
}

}  // namespace

void hint_request() {
  if (state != HINT_IDLE || !run_active || !player_in_control) return;
  if (hero_state.caught || hero_state.escaped) return;
#ifdef __EMSCRIPTEN__
  // The browser build has no threads to search in.
  notice_show(HINT_NO_THREADS_WORDS, NOTICE_FRAMES);
  return;
#endif
  join();
  start_copy = game_run;
  start_tail = movie_tail();
  resume_movie = movie;
  resume_icons = icons_shown();
  found = SolveResult{};
  done = false;
  state = HINT_THINKING;
  searcher = std::thread(search);
  notice_show(HINT_THINKING_WORDS, 1 << 30);
}

namespace {

// The run as it was asked from, drawn afresh; its figures are drawn by
// the next frame, as at the start of a run.
void give_back() {
  stop_all_effects();
  release_sprites(game_run);
  game_run = start_copy;
  movie = resume_movie;
  for (Sprite& sprite : game_run.sprites.sprite) sprite.flags &= ~SPRITE_DRAWN;
  // The icons first: clearing them reaches into the frame, which the field redraws.
  show_icons(resume_icons);
  draw_field(game_run);
  game_run.scoring.status_dirty = 1;
  full_update_pending = true;
}

}  // namespace

void hint_step() {
  if (state == HINT_SHOWING && shown >= stretch) {
    state = HINT_IDLE;
    give_back();
    notice_show(HINT_BACK_WORDS, NOTICE_FRAMES);
  }
  if (state != HINT_THINKING || !done) return;
  join();
  if (found.solved && !found.actions.empty()) {
    state = HINT_SHOWING;
    used = true;
    shown = 0;
    stretch = int(std::min<size_t>(found.actions.size(), HINT_STRETCH_TICKS));
    notice_show(HINT_SHOWING_WORDS, stretch + 1);
  } else {
    state = HINT_IDLE;
    notice_show(HINT_NONE_WORDS, NOTICE_FRAMES);
  }
}

bool hint_thinking() { return state == HINT_THINKING; }
bool hint_showing() { return state == HINT_SHOWING && shown < stretch; }

int hint_next_action() { return hint_showing() ? int(found.actions[size_t(shown++)]) : int(ACTION_NONE); }

const std::vector<uint8_t>& hint_way() { return found.actions; }

bool hint_used() { return used; }

void hint_reset() {
  join();
  state = HINT_IDLE;
  used = false;
  shown = stretch = 0;
}

void hint_set_seconds(double seconds) { seconds_budget = seconds; }
