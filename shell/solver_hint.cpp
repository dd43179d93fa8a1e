// SPDX-License-Identifier: GPL-2.0-or-later
// The hint: one search at a time, owned here, asked to stop and joined later.
#include "shell/solver_hint.h"

#include "media/key_names.h"
#include "media/sound.h"
#include "search/search.h"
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

namespace {

#ifdef __EMSCRIPTEN__
constexpr bool SLICED = true;   // no threads: the frame loop advances the search
#else
constexpr bool SLICED = false;
#endif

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

enum HintState { HINT_IDLE, HINT_THINKING, HINT_SHOWING };

HintState state = HINT_IDLE;
bool used = false;
int budget = 0;   // of HINT_BUDGETS, for the next search
double first_seconds = HINT_SECONDS;
long first_states = 0;

std::unique_ptr<HintSearch> current;
// Asked to stop, joined once their threads say they are done.
std::vector<std::unique_ptr<HintSearch>> leaving;

std::vector<uint8_t> way;
int shown = 0, stretch = 0;   // actions of the stretch played, and its length

// Words longer than the bottom line are said in two parts, the second
// after the first has stood for a while.
constexpr int FIRST_PART_FRAMES = NOTICE_FRAMES / 2;
char second_part[NOTICE_WIDTH + 1];
int second_in = 0;   // frames until the second part (0: none waits)

// The run as it was asked from, to be given back after the stretch, with
// its recording and the icons as they were.
Run start_copy;
MovieState resume_movie;
IconTiles resume_icons;

void let_go_of_current() {
  if (!current) return;
  current->ask_stop();
  leaving.push_back(std::move(current));
}

void reap_leaving() {
  leaving.erase(std::remove_if(leaving.begin(), leaving.end(),
                               [](const std::unique_ptr<HintSearch>& h) { return SLICED || h->done.load(); }),
                leaving.end());
}

SearchLimits hint_limits(int step) {
  SearchLimits limits;
  double growth = HINT_BUDGETS[step] / HINT_BUDGETS[0];
  limits.seconds = first_seconds * growth;
  limits.expansions = first_states > 0 ? long(double(first_states) * growth) : 0;
  // The first budget: the narrow round and one wider; a hint needs a way
  // on, not the best run. Longer budgets widen on.
  if (step == 0) limits.last_beam = limits.first_beam;
  return limits;
}

void say_in_notice(Game& game, const char* words) {
  const char* cut = strstr(words, ": ");
  if (!cut || strlen(words) <= size_t(NOTICE_WIDTH)) {
    second_in = 0;
    notice_show(game, words, NOTICE_FRAMES);
    return;
  }
  char first[NOTICE_WIDTH + 1];
  snprintf(first, sizeof first, "%.*s", int(cut - words), words);
  snprintf(second_part, sizeof second_part, "%s", cut + 2);
  second_in = FIRST_PART_FRAMES;
  notice_show(game, first, FIRST_PART_FRAMES + 1);
}

void say_second_part(Game& game) {
  if (second_in > 0 && --second_in == 0) notice_show(game, second_part, NOTICE_FRAMES);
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
  if (state != HINT_IDLE || !game.run.active || !game.run.in_control) return;
  if (game.run.hero_state.caught || game.run.hero_state.escaped || !game.run.hero_state.present) return;
  reap_leaving();
  second_in = 0;
  current.reset(new HintSearch);
  HintSearch& h = *current;
  h.job.starts.assign(1, game.run);
  h.job.tails.assign(1, movie_tail(game.movie));
  h.job.limits = hint_limits(budget);
  if (SLICED) h.job.limits.threads = 1;
  start_copy = game.run;
  resume_movie = game.movie;
  resume_icons = icons_shown();
  state = HINT_THINKING;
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
  stop_all_effects();
  release_sprites(game.run);
  game.run = start_copy;
  game.movie = resume_movie;
  for (Sprite& sprite : game.run.sprites.sprite) sprite.flags &= ~SPRITE_DRAWN;
  // The icons first: clearing them reaches into the frame, which the field redraws.
  show_icons(resume_icons);
  draw_field(game.run);
  game.run.scoring.status_dirty = 1;
  view_reset();
}

// The answer is in: a way to show, a proof there is none, or more time to offer.
void take_answer(Game& game) {
  std::unique_ptr<HintSearch> h = std::move(current);
  if (h->thread.joinable()) h->thread.join();
  const SearchResult& found = h->job.result;
  char words[80];
  if (found.solved && !found.actions.empty()) {
    way = found.actions;
    state = HINT_SHOWING;
    used = true;
    shown = 0;
    budget = 0;
    stretch = int(std::min<size_t>(way.size(), HINT_STRETCH_TICKS));
    notice_show(game, HINT_SHOWING_WORDS, stretch + 1);
    return;
  }
  state = HINT_IDLE;
  way.clear();
  if (stop_proves_no_way(found.stop, found.solved)) {
    hint_no_way_words(words, sizeof words);
  } else {
    hint_out_of_time_words(budget, words, sizeof words);
    budget = std::min(budget + 1, HINT_BUDGET_COUNT - 1);
  }
  say_in_notice(game, words);
}

}  // namespace

void hint_step(Game& game) {
  reap_leaving();
  say_second_part(game);
  if (state == HINT_SHOWING && shown >= stretch) {
    state = HINT_IDLE;
    give_back(game);
    notice_show(game, HINT_BACK_WORDS, NOTICE_FRAMES);
  }
  if (state != HINT_THINKING || !current) return;
  if (SLICED) search_step(*current->search, current->job, HINT_SLICE_SECONDS);
  bool in = SLICED ? current->job.phase == SEARCH_DONE : current->done.load();
  if (in) take_answer(game);
}

bool hint_thinking() { return state == HINT_THINKING; }
bool hint_showing() { return state == HINT_SHOWING && shown < stretch; }

int hint_next_action() { return hint_showing() ? int(way[size_t(shown++)]) : int(ACTION_NONE); }

const std::vector<uint8_t>& hint_way() { return way; }

bool hint_used() { return used; }

void hint_reset() {
  let_go_of_current();
  reap_leaving();
  state = HINT_IDLE;
  used = false;
  budget = 0;
  second_in = 0;
  shown = stretch = 0;
}

void hint_shutdown() {
  let_go_of_current();
  for (auto& h : leaving) h->ask_stop();
  leaving.clear();   // each joins its thread as it goes
  state = HINT_IDLE;
}

void hint_set_budget(double seconds, long states) {
  first_seconds = seconds;
  first_states = states;
}

void hint_set_seconds(double seconds) { hint_set_budget(seconds, 0); }

int hint_next_budget() { return budget; }

int hint_searches_running() {
  int n = current && !current->done.load() ? 1 : 0;
  for (const auto& h : leaving) n += h->done.load() ? 0 : 1;
  return n;
}
