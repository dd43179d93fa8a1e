// SPDX-License-Identifier: GPL-2.0-or-later
// The hint: one search at a time, owned here, asked to stop and joined later.
#include "shell/solver_hint.h"

#include "media/key_names.h"
#include "media/sound.h"
#include "search/search.h"
#include "shell/game.h"
#include "shell/game_run.h"
#include "shell/movie.h"
#include "shell/notice.h"
#include "view/draw.h"
#include "play/tick.h"

#include <SDL/SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <thread>

// One search for a hint: all its thread writes is in here, and whoever owns
// it stops and joins the thread before it goes.
struct HintSearch {
  SearchPtr search = make_search();
  SearchJob job;
  std::atomic<bool> done{false};
  std::thread thread;

  void ask_stop() { search_ask_stop(*search); }
  ~HintSearch() {
    ask_stop();
    if (thread.joinable()) thread.join();
  }
};

namespace {

#ifdef __EMSCRIPTEN__
constexpr bool SLICED = true;   // no threads: the frame loop advances the search
#else
constexpr bool SLICED = false;
#endif

// Words longer than the bottom line are said in two parts, the second
// after the first has stood for a while.
constexpr int FIRST_PART_FRAMES = NOTICE_FRAMES / 2;

void let_go_of_current(Game& game) {
  HintState& hint = game.hint;
  if (!hint.current) return;
  hint.current->ask_stop();
  hint.leaving.push_back(std::move(hint.current));
}

void reap_leaving(Game& game) {
  HintState& hint = game.hint;
  hint.leaving.erase(std::remove_if(hint.leaving.begin(), hint.leaving.end(),
                               [](const std::shared_ptr<HintSearch>& h) { return SLICED || h->done.load(); }),
                hint.leaving.end());
}

SearchLimits hint_limits(Game& game, int step) {
  HintState& hint = game.hint;
  SearchLimits limits;
  double growth = HINT_BUDGETS[step] / HINT_BUDGETS[0];
  limits.seconds = hint.first_seconds * growth;
  limits.expansions = hint.first_states > 0 ? long(double(hint.first_states) * growth) : 0;
  // The first budget: the narrow round and one wider; a hint needs a way
  // on, not the best run. Longer budgets widen on.
  if (step == 0) limits.last_beam = limits.first_beam;
  return limits;
}

void say_in_notice(Game& game, const char* words) {
  HintState& hint = game.hint;
  const char* cut = strstr(words, ": ");
  if (!cut || strlen(words) <= size_t(NOTICE_WIDTH)) {
    hint.second_in = 0;
    notice_show(game, words, NOTICE_FRAMES);
    return;
  }
  char first[NOTICE_WIDTH + 1];
  snprintf(first, sizeof first, "%.*s", int(cut - words), words);
  snprintf(hint.second_part, sizeof hint.second_part, "%s", cut + 2);
  hint.second_in = FIRST_PART_FRAMES;
  notice_show(game, first, FIRST_PART_FRAMES + 1);
}

void say_second_part(Game& game) {
  HintState& hint = game.hint;
  if (hint.second_in > 0 && --hint.second_in == 0) notice_show(game, hint.second_part, NOTICE_FRAMES);
}

void upper(char* text) {
  for (; *text; ++text) *text = char(toupper(static_cast<unsigned char>(*text)));
}

}  // namespace

void hint_no_way_words(char* out, size_t out_size) {
  char key[40];
  key_name(SDLK_LSHIFT, key, sizeof key);
  upper(key);
  snprintf(out, out_size, "NO WAY ON FROM HERE: %s RESTARTS", key);
}

void hint_out_of_time_words(int step, char* out, size_t out_size) {
  int s = std::clamp(step, 0, HINT_BUDGET_COUNT - 1);
  if (s + 1 < HINT_BUDGET_COUNT)
    snprintf(out, out_size, "NONE FOUND IN %.0f S: H SEARCHES %.0f S", HINT_BUDGETS[s], HINT_BUDGETS[s + 1]);
  else
    snprintf(out, out_size, "NONE FOUND IN %.0f S", HINT_BUDGETS[s]);
}

void hint_request(Game& game) {
  HintState& hint = game.hint;
  if (hint.phase != HINT_IDLE || !game.run.active || !game.run.in_control) return;
  if (game.run.hero_state.caught || game.run.hero_state.escaped || !game.run.hero_state.present) return;
  reap_leaving(game);
  hint.second_in = 0;
  hint.current = std::make_shared<HintSearch>();
  HintSearch& h = *hint.current;
  h.job.starts.assign(1, game.run);
  h.job.tails.assign(1, movie_tail(game.movie));
  h.job.limits = hint_limits(game, hint.budget);
  if (SLICED) h.job.limits.threads = 1;
  hint.start_copy = game.run;
  hint.resume_movie = game.movie;
  hint.resume_icons = icons_shown();
  hint.phase = HINT_THINKING;
  if (!SLICED) {
    HintSearch* p = &h;
    h.thread = std::thread([p] {
      search_step(*p->search, p->job, 0);
      p->done.store(true);
    });
  } else {
    h.done.store(true);   // nothing runs between the frames' slices
  }
  notice_show(game, HINT_THINKING_WORDS, 1 << 30);
}

namespace {

// The run as it was asked from, drawn afresh; its figures are drawn by
// the next frame, as at the start of a run.
void give_back(Game& game) {
  HintState& hint = game.hint;
  stop_all_effects();
  release_sprites(game.run);
  game.run = hint.start_copy;
  game.movie = hint.resume_movie;
  for (Sprite& sprite : game.run.sprites.sprite) sprite.flags &= ~SPRITE_DRAWN;
  // The icons first: clearing them reaches into the frame, which the field redraws.
  show_icons(hint.resume_icons);
  draw_field(game.run);
  game.run.scoring.status_dirty = 1;
  view_reset();
}

// The answer is in: a way to show, a proof there is none, or more time to offer.
void take_answer(Game& game) {
  HintState& hint = game.hint;
  std::shared_ptr<HintSearch> h = std::move(hint.current);
  if (h->thread.joinable()) h->thread.join();
  const SearchResult& found = h->job.result;
  char words[80];
  if (found.solved && !found.actions.empty()) {
    hint.way = found.actions;
    hint.phase = HINT_SHOWING;
    hint.used = true;
    hint.shown = 0;
    hint.budget = 0;
    hint.stretch = int(std::min<size_t>(hint.way.size(), HINT_STRETCH_TICKS));
    notice_show(game, HINT_SHOWING_WORDS, hint.stretch + 1);
    return;
  }
  hint.phase = HINT_IDLE;
  hint.way.clear();
  if (stop_proves_no_way(found.stop, found.solved)) {
    hint_no_way_words(words, sizeof words);
  } else {
    hint_out_of_time_words(hint.budget, words, sizeof words);
    hint.budget = std::min(hint.budget + 1, HINT_BUDGET_COUNT - 1);
  }
  say_in_notice(game, words);
}

}  // namespace

void hint_step(Game& game) {
  HintState& hint = game.hint;
  reap_leaving(game);
  say_second_part(game);
  if (hint.phase == HINT_SHOWING && hint.shown >= hint.stretch) {
    hint.phase = HINT_IDLE;
    give_back(game);
    notice_show(game, HINT_BACK_WORDS, NOTICE_FRAMES);
  }
  if (hint.phase != HINT_THINKING || !hint.current) return;
  if (SLICED) search_step(*hint.current->search, hint.current->job, HINT_SLICE_SECONDS);
  bool in = SLICED ? hint.current->job.phase == SEARCH_DONE : hint.current->done.load();
  if (in) take_answer(game);
}

bool hint_thinking(Game& game) { return game.hint.phase == HINT_THINKING; }
bool hint_showing(Game& game) { return game.hint.phase == HINT_SHOWING && game.hint.shown < game.hint.stretch; }

int hint_next_action(Game& game) { return hint_showing(game) ? int(game.hint.way[size_t(game.hint.shown++)]) : int(ACTION_NONE); }

const std::vector<uint8_t>& hint_way(Game& game) { return game.hint.way; }

bool hint_used(Game& game) { return game.hint.used; }

void hint_reset(Game& game) {
  HintState& hint = game.hint;
  let_go_of_current(game);
  reap_leaving(game);
  hint.phase = HINT_IDLE;
  hint.used = false;
  hint.budget = 0;
  hint.second_in = 0;
  hint.shown = hint.stretch = 0;
}

void hint_shutdown(Game& game) {
  HintState& hint = game.hint;
  let_go_of_current(game);
  for (auto& h : hint.leaving) h->ask_stop();
  hint.leaving.clear();   // each joins its thread as it goes
  hint.phase = HINT_IDLE;
}

void hint_set_budget(Game& game, double seconds, long states) {
  HintState& hint = game.hint;
  hint.first_seconds = seconds;
  hint.first_states = states;
}

void hint_set_seconds(Game& game, double seconds) { hint_set_budget(game, seconds, 0); }

int hint_next_budget(Game& game) { return game.hint.budget; }

int hint_searches_running(Game& game) {
  HintState& hint = game.hint;
  int n = hint.current && !hint.current->done.load() ? 1 : 0;
  for (const auto& h : hint.leaving) n += h->done.load() ? 0 : 1;
  return n;
}
