// SPDX-License-Identifier: GPL-2.0-or-later
// Headless runs: the game's own rule code driven without a display, for
// replays, tests, the tool and the solver.
#include "shell/replay.h"
#include "shell/game.h"
#include "view/draw.h"
#include "shell/game_run.h"
#include "shell/movie.h"

#include <cstdio>
#include <cstring>

// Game time a replay runs on after its movie is played out (5 s).
constexpr int AFTER_MOVIE_TICKS = 300;

// Shared start of headless_begin and replay_level. Whenever it gives false the run is left
// inactive, so a headless_frame called after it does nothing.
static bool begin(Game& game, int level, bool demo, int phase) {
  game.run.active = false;
  game.run.level = level;
  if (load_level(game, level) != LevelLoad::OK) return false;
  clear_sprites(game.run);
  game.run.in_control = !demo;
  // A negative phase counts as 0. The solver passes 0 to 23, one begin for each start it wants
  // searched.
  game.frame_counter = uint8_t(phase < 0 ? 0 : phase);
  game.run.active = true;
  begin_game_run(game);
  // The run is already active here, so a demonstration without a movie has to switch it off again
  // before giving up.
  if (demo && game.movie.movie_length <= 0) {
    game.run.active = false;
    return false;
  }
  return true;
}

// Stricter than replay_level: a level without a hero is refused here, and its run switched off,
// instead of being played frozen.
bool headless_begin(Game& game, int level, bool demo, int phase) {
  if (!begin(game, level, demo, phase)) return false;
  if (!game.run.hero_state.present) {
    game.run.active = false;
    return false;
  }
  return true;
}

// In a demonstration the given action is ignored and the movie's next one taken.
void headless_frame(Game& game, int action) {
  if (!game.run.active) return;
  if (!game.run.in_control) action = next_movie_action(game.movie);
  // Only a player's ticks in which the step acted go into the movie; a demonstration must not
  // record over the movie it is reading.
  if (step(game.run, action).acted && game.run.in_control) record_action(game.movie, action);
}

ReplayResult run_result(const Run& run, int level, int outcome, int stored_score) {
  const ScoreState& s = run.scoring;
  return ReplayResult{level, outcome, s.game_ticks, s.score, stored_score, s.flashing_state, s.hidden_state, s.penalties};
}

// The outcome has to be set by hand: a zeroed ReplayResult would read as OUTCOME_ESCAPED, which is
// 0.
static void begin_result(int level, ReplayResult* out) {
  *out = ReplayResult{};
  out->level = level;
  out->outcome = OUTCOME_UNFINISHED;
}

bool replay_tick(Run& run, MovieState& m, ReplayProgress* p) {
  // after counts only once the movie is exhausted. Calls finding it at 0 to 299 still step the
  // run, 300 ticks in all; the call finding 300 ends the replay without a step.
  if (movie_exhausted(m) && p->after++ == AFTER_MOVIE_TICKS) {
    p->result.outcome = OUTCOME_UNFINISHED;
  } else {
    if (run.active) step(run, next_movie_action(m));
    // Escape is tested first, so it wins if both flags are set.
    if (run.hero_state.escaped) p->result.outcome = OUTCOME_ESCAPED;
    else if (run.hero_state.caught) p->result.outcome = OUTCOME_CAUGHT;
    else return true;
  }
  run.active = false;
  // run_result builds a whole new result, so the level and stored score, which it cannot take from
  // the run, are handed through from the old one.
  p->result = run_result(run, p->result.level, p->result.outcome, p->result.stored_score);
  return false;
}

// Plays the demonstration begun on the run to its end. Every tick takes one
// of the movie, so this ends within 2047 pairs x 256 ticks.
static void play_out(Run& run, MovieState& m, ReplayResult* out, ReplayWatch watch, void* context) {
  ReplayProgress p{*out, 0};
  p.result.stored_score = m.best_score;
  if (watch) watch(context);
  for (;;) {
    // An escape on the third tick makes four watch calls: one before the first tick, two after
    // ticks that go on, one after the last.
    const bool going = replay_tick(run, m, &p);
    if (going && watch) watch(context);
    if (!going) {
      // The last tick's watch, unless the movie ran out before it.
      if (watch && p.result.outcome != OUTCOME_UNFINISHED) watch(context);
      break;
    }
  }
  *out = p.result;
}

bool begin_replay(Run& run, MovieState& m, int level, const uint8_t* layout, const uint8_t* bytes, int length,
                  ReplayProgress* p) {
  // Result and count are filled in before the first return, so a caller may read them even after
  // false.
  begin_result(level, &p->result);
  p->after = 0;
  if (length <= 0) return false;
  if (length > MOVIE_CAPACITY) length = MOVIE_CAPACITY;
  // Wipes everything in the run, so level, layout and flags can only be set after it.
  run = Run{};
  run.level = level;
  set_layout(run.field, layout);
  run.in_control = false;
  run.active = true;
  // game_begin_demonstration passes the movie's own buffer, and memcpy must not be given
  // overlapping ranges.
  if (bytes != m.movie_buffer) memcpy(m.movie_buffer, bytes, size_t(length));
  take_movie(m, run, length);
  begin_run(run);
  p->result.stored_score = m.best_score;
  return true;
}

bool replay_level(Game& game, int level, ReplayResult* out, ReplayWatch watch, void* context) {
  begin_result(level, out);
  // A level without a hero start replays as a frozen run: unfinished.
  if (!begin(game, level, true, 0)) return false;
  play_out(game.run, game.movie, out, watch, context);
  return true;
}

bool replay_movie(Run& run, MovieState& m, int level, const uint8_t* layout, const uint8_t* bytes, int length,
                  ReplayResult* out) {
  ReplayProgress p;
  const bool begun = begin_replay(run, m, level, layout, bytes, length, &p);
  *out = p.result;
  // out is already written by now: on false it holds the level and an unfinished outcome.
  if (!begun) return false;
  play_out(run, m, out, nullptr, nullptr);
  return true;
}

void format_replay(const ReplayResult& r, char* out, size_t out_size) {
  // In the order of ReplayOutcome's values, which index it; a value outside 0 to 2 prints as
  // unfinished.
  static const char* const names[] = {"escaped", "caught", "unfinished"};
  const char* outcome = (r.outcome >= 0 && r.outcome <= 2) ? names[r.outcome] : "unfinished";
  snprintf(out, out_size,
           "level=%d outcome=%s ticks=%d score=%d stored_score=%d flashing=%d hidden=%d penalties=%d",
           r.level, outcome, r.ticks, r.score, r.stored_score, r.flashing, r.hidden, r.penalties);
}

// The old reader is closed first, so after a failure none is open and only level 0 can be
// demonstrated.
StoreStatus game_open_store(Game& game, const char* path) {
  game_close_store(game);
  if (!name_store(game.store, path)) return StoreStatus::CANNOT_OPEN;
  const StoreStatus opened = open_store_reader(&game.reader, path);
  game.reader_open = opened == StoreStatus::OK;
  return opened;
}

void game_close_store(Game& game) {
  if (game.reader_open) close_store_reader(&game.reader);
  game.reader_open = false;
}

bool game_begin_demonstration(Game& game, int level) {
  // Read into the game's own buffer first: begin_replay copies from it.
  static_assert(sizeof game.movie.movie_buffer == MOVIE_CAPACITY, "a whole movie record");
  // The spare byte keeps an overlong record from passing as one of exactly PACKED_LEVEL_SIZE.
  uint8_t layout[PACKED_LEVEL_SIZE + 1];
  uint8_t* bytes = game.movie.movie_buffer;
  int length = BUILTIN_MOVIE_LENGTH;
  if (level == 0) {
    memcpy(layout, BUILTIN_LEVEL, PACKED_LEVEL_SIZE);
    memcpy(bytes, BUILTIN_MOVIE, BUILTIN_MOVIE_LENGTH);
  } else {
    if (!game.reader_open || level < 1 || level > LEVEL_COUNT) return false;
    // The layout is read before the movie, so a bad one leaves the movie buffer untouched.
    if (reader_record(game.reader, layout_record(level), layout, sizeof layout) != PACKED_LEVEL_SIZE) return false;
    // A length of zero or less is not tested here; begin_replay turns it down.
    length = reader_record(game.reader, movie_record(level), bytes, MOVIE_CAPACITY);
  }
  return begin_replay(game.run, game.movie, level, layout, bytes, length, &game.progress);
}

bool game_step(Game& game) { return replay_tick(game.run, game.movie, &game.progress); }
