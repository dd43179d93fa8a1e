// SPDX-License-Identifier: GPL-2.0-or-later
// Level-complete tally and every change of level in play mode.
#include "shell/tally.h"

#include "base/log.h"
#include "media/display.h"
#include "media/input.h"
#include "view/draw.h"
#include "play/field.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "shell/level_store.h"
#include "shell/game_run.h"
#include "shell/mode_table.h"
#include "shell/movie.h"
#include "shell/run_store.h"
#include "shell/notice.h"
#include "shell/solver_hint.h"

#include <SDL/SDL.h>
#include <cstdarg>
#include <cstdio>

namespace {

const char* achieved(int32_t state) {
  if (state == 1) return "YES\n";
  if (state == -1) return "N/A\n";
  return " NO\n";
}

void line(const char* format, ...) __attribute__((format(printf, 1, 2)));
void line(const char* format, ...) {
  char text[80];
  va_list args;
  va_start(args, format);
  vsnprintf(text, sizeof text, format, args);
  va_end(args);
  draw_centred_line(text);
}


int level_step;   // where advance_level goes once the tally is done

constexpr int NOT_SAVED_Y = 380;   // between the messages and the bottom line
constexpr const char* SAVING_WORDS = "SAVING...";
// Frames a save asks again while another program writes the store (about
// three seconds at normal speed) before it is said not saved.
constexpr int SAVE_TRIES = 150;
constexpr int SAVE_WAIT_AT_CLOSE_MS = 2000;   // the program ends: one wait, bounded

int save_tries_left;   // > 0 while a better run waits to be stored

void say_at_save_line(const char* words) {
  text_y = NOT_SAVED_Y;
  draw_centred_line("                                                                              ");
  text_y = NOT_SAVED_Y;
  draw_centred_line(words);
  update_rect(0, NOT_SAVED_Y, SCREEN_WIDTH, 16);
}

void tell_refused(Game& game, StoreStatus result) {
  char what[40];
  snprintf(what, sizeof what, "RUN ON LEVEL %04d NOT SAVED:", game.run.level);
  say_at_save_line("");
  tell_not_saved(NOT_SAVED_Y, what, "%s", store_status_text(result));
}

// Stores the run even when it is not better (F12); a failure is said on the
// tally, which then stays. True when stored (or nothing was to be stored).
bool stored(Game& game) {
  if (hint_used(game)) return true;   // a run the solver helped is no one's best
  save_tries_left = 0;
  int saved_wait = store_wait_ms;
  store_wait_ms = 0;
  const StoreStatus result = store_movie(game);
  store_wait_ms = saved_wait;
  if (result == StoreStatus::OK) return true;
  tell_refused(game, result);
  return false;
}

// One try of the better run's save, a frame after it was asked for: judged
// against the store's best as it is now. A busy store is asked again next
// frame, for SAVE_TRIES frames, unless this is the last.
void try_save(Game& game, int wait_ms, bool last) {
  int saved_wait = store_wait_ms;
  store_wait_ms = wait_ms;
  bool not_better = false;
  const StoreStatus result = store_best_run(game, &not_better);
  store_wait_ms = saved_wait;
  if (result == StoreStatus::BUSY && --save_tries_left > 0 && !last) return;
  save_tries_left = 0;
  if (result == StoreStatus::OK && !not_better) {
    say_at_save_line("");
  } else if (result == StoreStatus::OK) {
    log_message("RUN ON LEVEL %04d NOT SAVED: a better run was stored meanwhile\n", game.run.level);
    say_at_save_line("A BETTER RUN WAS STORED MEANWHILE");
  } else {
    tell_refused(game, result);
  }
}

// The next run, on the level the step leads to (level 1 when that one
// cannot be played), begun as every change of level is.
void finish_advance(Game& game) {
  const int next = game.run.level + level_step;
  request_mode(game, Mode::PLAY, level_loadable(game, next) ? next : 1);
}

// One frame of the tally: it waits for a key to go on.
void tally_screen(Game& game) {
  if (save_tries_left > 0) {
    // When the program ends after this frame, the run is stored before it does.
    bool ending = game.window_closing || (alt_held() && key_pressed(SDLK_x));
    try_save(game, ending ? SAVE_WAIT_AT_CLOSE_MS : 0, ending);
    if (save_tries_left > 0) return;   // the keys wait for the answer
  }
  if (game.window_closing) {
    // the program ends after this frame; the level still moves on
  } else if (key_pressed(SDLK_F12)) {
    if (!stored(game)) return;   // the player reads why, then goes on
  } else if (!key_pressed(SDLK_SPACE) && !key_pressed(SDLK_ESCAPE)) {
    if (alt_held() && key_pressed(SDLK_x)) game.quit_requested = true;
    return;
  }
  close_modal(game);
  clear_screen();
  finish_advance(game);
}

void show_tally(Game& game) {
  save_tries_left = 0;   // nothing of an earlier tally is left to store
  clear_screen();
  text_y = 130;
  line("YOU PASSED THE LEVEL!");
  line("HIDDEN MONSTER - %s", achieved(game.run.scoring.hidden_state));
  line("FLASHING FIRST - %s", achieved(game.run.scoring.flashing_state));
  line("-----------");
  line("TIME BONUS     %03d00", game.run.scoring.time_bonus);
  int32_t kept = 0;   // of what trapping and killing can cost
  if (!(game.run.scoring.penalties & PENALTY_TRAPPING)) {
    kept = 2 * SCORE_PENALTY;
    line("NO TRAPPING    20000\n");
  } else if (!(game.run.scoring.penalties & PENALTY_KILLING)) {
    kept = SCORE_PENALTY;
    line("NO KILLING     10000\n");
  }
  // The rest of the score came from what was taken (the flashing object's
  // and the hidden monster's prizes with it): the lines add up to the score.
  line("OBJECTS        %05d", game.run.scoring.score - 100 * game.run.scoring.time_bonus - kept);
  line("-----------");
  line("YOUR SCORE     %05d", game.run.scoring.score);
  line("BEST SCORE     %05d", game.movie.best_score);
  line("-----------");
  line("YOUR TIME %04d.%02d SECS.", game.run.scoring.game_seconds, game.run.scoring.game_ticks % 60);
  line("BEST TIME %04d.%02d SECS.", game.movie.best_seconds, game.movie.best_ticks % 60);

  bool tied = game.run.scoring.score == game.movie.best_score;
  bool better = game.run.scoring.score > game.movie.best_score || (tied && game.run.scoring.game_ticks < game.movie.best_ticks);
  if (hint_used(game)) {
    line("%s", "");
    line("%s", HINT_USED_WORDS);
  } else if (better) {
    line("%s", "");
    if (tied)
      line("SCORE TIED WITH A BETTER TIME ON LEVEL %04d!", game.run.level);
    else
      line("YOU JUST GOT THE HIGH SCORE FOR LEVEL %04d!!!", game.run.level);
    // Stored on the next frame, judged then against the store's best.
    save_tries_left = SAVE_TRIES;
    text_y = NOT_SAVED_Y;
    line("%s", SAVING_WORDS);
  }
  text_y = 444;
  line("PRESS SPACE FOR NEXT LEVEL");
  update_screen();
}

}  // namespace

void advance_level(Game& game, bool passed, int step) {
  release_sprites(game.run);
  level_step = step;
  if (passed) {
    show_tally(game);
    open_modal(game, tally_screen, true);
  } else {
    finish_advance(game);
  }
}
