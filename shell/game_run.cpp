// SPDX-License-Identifier: GPL-2.0-or-later
// The run the game shows: loading its level, beginning it, feeding it actions.
#include "shell/game_run.h"

#include "shell/notice.h"
#include "media/input.h"
#include "media/sound.h"
#include "view/draw.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/solver_hint.h"
#include "shell/user_files.h"

#include <cstdio>
#include <cstring>



const char* level_load_text(LevelLoad result) {
  switch (result) {
    case LevelLoad::OK: return "loaded";
    case LevelLoad::OUT_OF_RANGE: return "there is no such level number";
    case LevelLoad::ABSENT: return "the store holds no such level";
    case LevelLoad::NOT_A_LAYOUT: return "the stored record is not a layout";
    case LevelLoad::UNREADABLE: return "the level store cannot be read";
  }
  return "unknown";
}

// Level n's layout read into packed (PACKED_LEVEL_SIZE bytes).
static LevelLoad read_layout(Game& game, int n, uint8_t* packed) {
  if (n == 0) {
    memcpy(packed, BUILTIN_LEVEL, PACKED_LEVEL_SIZE);
    return LevelLoad::OK;
  }
  if (n < 1 || n > LEVEL_COUNT) return LevelLoad::OUT_OF_RANGE;
  // One byte more than a layout, so that a longer record is told apart.
  uint8_t record[PACKED_LEVEL_SIZE + 1];
  const int got = read_record(game.store, layout_record(n), record, PACKED_LEVEL_SIZE + 1);
  if (got < 0) return LevelLoad::UNREADABLE;
  if (got == 0) return LevelLoad::ABSENT;
  if (got != PACKED_LEVEL_SIZE) return LevelLoad::NOT_A_LAYOUT;
  memcpy(packed, record, PACKED_LEVEL_SIZE);
  return LevelLoad::OK;
}

LevelLoad load_level(Game& game, int n) {
  clear_indicators();
  memset(game.run.field.map, CELL_BORDER, sizeof game.run.field.map);
  uint8_t packed[PACKED_LEVEL_SIZE];
  const LevelLoad result = read_layout(game, n, packed);
  if (result == LevelLoad::OK) set_layout(game.run.field, packed);
  return result;
}

static void begin_with_movie_taken(Game& game) {
  clear_status_lines();
  begin_run(game.run);
  play_events(game, game.run.events);
}

bool level_loadable(Game& game, int n) {
  uint8_t packed[PACKED_LEVEL_SIZE];
  return read_layout(game, n, packed) == LevelLoad::OK;
}

void begin_game_run(Game& game) {
  hint_reset(game);
  if (game.run.in_control) game.run.tick_state.phase = uint8_t(game.frame_counter % PHASES);
  fill_movie_buffer(game);   // also takes the movie's phase in a demonstration
  begin_with_movie_taken(game);
}

void begin_game_run_on_movie(Game& game, int length) {
  hint_reset(game);
  take_movie(game.movie, game.run, length);
  begin_with_movie_taken(game);
}

int player_action() {
  if (key_held(dig_left_key)) return ACTION_DIG_LEFT;
  if (key_held(dig_right_key)) return ACTION_DIG_RIGHT;
  if (key_held(up_key)) return ACTION_UP;
  if (key_held(down_key)) return ACTION_DOWN;
  if (key_held(left_key)) return ACTION_LEFT;
  if (key_held(right_key)) return ACTION_RIGHT;
  return ACTION_NONE;
}

void play_events(Game& game, const TickEvents& events) {
  static constexpr int EFFECT_OF[] = {EFFECT_FALL, EFFECT_DIG, EFFECT_POP};
  static_assert(RUN_SOUND_FALL == 0 && RUN_SOUND_DIG == 1 && RUN_SOUND_POP == 2, "one effect each");
  for (int k = 0; k < events.count && k < TICK_EVENT_CAPACITY; ++k) {
    const TickEvent& e = events.event[k];
    if (e.value > RUN_SOUND_POP) continue;
    if (e.kind == EVENT_SOUND_START) play_effect(EFFECT_OF[e.value]);
    else if (e.kind == EVENT_SOUND_STOP) stop_effect(EFFECT_OF[e.value]);
  }
  draw_tick_events(game.run, events);
  // What a penalty costs is said under the field when it is charged (once
  // a run each), beside the short word on the status line.
  if (events.penalties && !hint_showing(game)) {
    char words[NOTICE_WIDTH + 1];
    snprintf(words, sizeof words, "%s COSTS %d POINTS", (events.penalties & PENALTY_KILLING) ? "KILLING" : "TRAPPING",
             SCORE_PENALTY);
    notice_show(game, words, NOTICE_FRAMES);
  }
}

void game_tick(Game& game) {
  if (!game.run.active || hint_thinking(game)) return;   // a hint being sought holds the run like pause
  bool shown = game.run.in_control && hint_showing(game);   // a hint's stretch, taken back after it
  int action = !game.run.in_control ? next_movie_action(game.movie) : shown ? hint_next_action(game) : player_action();
  const TickEvents& events = step(game.run, action);
  // Exactly the ticks the hero acted on go into the recording.
  if (events.acted && game.run.in_control && !shown) record_action(game.movie, action);
  play_events(game, events);
}

// The top status line of the run, with the level's best from its movie.
void status_text(Game& game) {
  Run& run = game.run;
  ScoreState& scoring = run.scoring;
  // Out-of-range values would make the line longer; it is cut at 72.
  char wide[160];
  snprintf(wide, sizeof wide, "LEVEL %04d %-18s SCORE-TIME %05d-%04d  BEST %05d-%04d.%02d ", run.level,
           game.movie.best_name, scoring.score, scoring.game_seconds, game.movie.best_score, game.movie.best_seconds,
           game.movie.best_ticks % 60);
  view_set_status_line(wide);
  scoring.status_dirty = 0;
}

