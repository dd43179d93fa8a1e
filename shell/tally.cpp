// SPDX-License-Identifier: GPL-2.0-or-later
// Level-complete tally and every change of level in play mode.
#include "shell/tally.h"

#include "media/display.h"
#include "media/input.h"
#include "view/draw.h"
#include "play/field.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "shell/level_store.h"
#include "shell/modes.h"
#include "shell/movie.h"
#include "shell/notice.h"
#include "shell/solver_hint.h"
#include "shell/startup.h"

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

bool alt_held() { return key_held(SDLK_LALT) || key_held(SDLK_RALT); }

int level_step;   // where advance_level goes once the tally is done

constexpr int NOT_SAVED_Y = 380;   // between the messages and the bottom line

// Stores the run; a failure is said on the tally, which then stays. True
// when stored (or nothing was to be stored).
bool stored() {
  if (hint_used()) return true;   // a run the solver helped is no one's best
  int result = store_movie();
  if (result == 0) return true;
  char what[40];
  snprintf(what, sizeof what, "RUN ON LEVEL %04d NOT SAVED:", current_level);
  tell_not_saved(NOT_SAVED_Y, what, "%s", store_error_text(result));
  return false;
}

void finish_advance() {
  current_level += level_step;
  if (!load_level(current_level)) {
    current_level = 1;
    load_level(current_level);
  }
  begin_game_run();
  show_run_start();
}

// One frame of the tally: it waits for a key to go on.
void tally_screen() {
  if (window_closing) {
    // the program ends after this frame; the level still moves on
  } else if (key_pressed(SDLK_F12)) {
    if (!stored()) return;   // the player reads why, then goes on
  } else if (!key_pressed(SDLK_SPACE) && !key_pressed(SDLK_ESCAPE)) {
    if (alt_held() && key_pressed(SDLK_x)) quit_requested = true;
    return;
  }
  close_modal();
  clear_screen();
  finish_advance();
}

void show_tally() {
  clear_screen();
  text_y = 130;
  line("YOU PASSED THE LEVEL!");
  line("HIDDEN MONSTER - %s", achieved(scoring.hidden_state));
  line("FLASHING FIRST - %s", achieved(scoring.flashing_state));
  line("-----------");
  line("TIME BONUS     %03d00", scoring.time_bonus);
  if (!(scoring.penalties & 0x01))
    line("NO TRAPPING    20000\n");
  else if (!(scoring.penalties & 0x02))
    line("NO KILLING     10000\n");
  line("-----------");
  line("YOUR SCORE     %05d", scoring.score);
  line("BEST SCORE     %05d", movie.best_score);
  line("-----------");
  line("YOUR TIME %04d.%02d SECS.", scoring.game_seconds, scoring.game_ticks % 60);
  line("BEST TIME %04d.%02d SECS.", movie.best_seconds, movie.best_ticks % 60);

  bool tied = scoring.score == movie.best_score;
  bool better = scoring.score > movie.best_score || (tied && scoring.game_ticks < movie.best_ticks);
  if (hint_used()) {
    line("%s", "");
    line("%s", HINT_USED_WORDS);
  } else if (better) {
    line("%s", "");
    if (tied)
      line("SCORE TIED WITH A BETTER TIME ON LEVEL %04d!", current_level);
    else
      line("YOU JUST GOT THE HIGH SCORE FOR LEVEL %04d!!!", current_level);
    stored();
  }
  text_y = 444;
  line("PRESS SPACE FOR NEXT LEVEL");
  update_screen();
}

}  // namespace

void advance_level(bool passed, int step) {
  release_sprites(game_run);
  level_step = step;
  if (passed) {
    show_tally();
    open_modal(tally_screen, true);
  } else {
    finish_advance();
  }
}
