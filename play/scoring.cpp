// SPDX-License-Identifier: GPL-2.0-or-later
// Score, run clock, objects, the flashing object, the hidden monster, penalties.
#include "play/scoring.h"
#include "play/routes.h"
#include "play/run.h"

#include <cstring>

constexpr int MESSAGE_TICKS = 120;
constexpr int TICKS_PER_SECOND = 60;

static_assert(sizeof ScoreState::message == 17, "16 characters and a terminator");

// Stops at 255, since wrapping to 0 would make a changed status look unchanged.
static void mark_status(ScoreState& scoring) {
  if (scoring.status_dirty < 255) scoring.status_dirty++;
}

void reset_score(Run& run) {
  ScoreState& scoring = run.scoring;
  scoring.score = SCORE_START;
  scoring.time_bonus = TIME_BONUS_SECONDS;
  scoring.second_ticks = 0;
  scoring.game_seconds = 0;
  scoring.game_ticks = 0;
  scoring.flashing_state = -1;
  scoring.hidden_state = -1;
  scoring.status_dirty = 1;
}

const char* const RUN_MESSAGE_TEXT[MESSAGE_COUNT] = {
    "-100 EACH SEC.  ", "               ", "+8000 Flashing ",
    "+10000 Hidden  ", "-10000 Trapping", "-10000 Killing ",
};

// Replaces the message on show together with its timer. With ticks 0 the text stays until the next
// call, because clock_tick only counts down a timer above zero.
void show_message(Run& run, int message, int ticks) {
  ScoreState& scoring = run.scoring;
  const char* text = RUN_MESSAGE_TEXT[message];
  int n = 0;
  for (; text[n] && n < 16; n++) scoring.message[n] = text[n];
  scoring.message[n] = 0;
  scoring.message_timer = ticks;
  add_event(run.events, EVENT_MESSAGE, message);
}

// Time stands still until the first move. When a message runs out it is blanked with timer 0, so
// this happens once per message.
void clock_tick(Run& run) {
  if (!run.active || run.tick_state.awaiting_first_move) return;
  ScoreState& scoring = run.scoring;
  scoring.game_ticks++;
  if (scoring.message_timer > 0 && --scoring.message_timer == 0) {
    show_message(run, MESSAGE_NONE, 0);
    add_event(run.events, EVENT_PRESENT, 0);
  }
  if (++scoring.second_ticks == TICKS_PER_SECOND) {
    scoring.second_ticks = 0;
    // The score falls only while time_bonus lasts: after 100 seconds it has lost 100 * 100 =
    // 10000, and from then on only game_seconds advances.
    if (scoring.time_bonus > 0) {
      scoring.time_bonus--;
      scoring.score -= SCORE_PER_SECOND;
    }
    scoring.game_seconds++;
    mark_status(scoring);
  }
}

static void stop_flashing(Run& run) {
  ScoreState& scoring = run.scoring;
  if (scoring.flashing.cell < 0) return;
  scoring.flashing.cell = -1;
  if (scoring.flashing.sprite != NO_SPRITE) hide_sprite(run, scoring.flashing.sprite);
  // Forgetting the slot matters: alloc_sprite may hand it to another owner, whose sprite a later
  // hide would then remove.
  scoring.flashing.sprite = NO_SPRITE;
}

// code refers to the map cell itself, so setting it to CELL_EMPTY takes the object off the field,
// and the redraw event then carries the empty code.
void collect(Run& run, int cell) {
  ScoreState& scoring = run.scoring;
  add_event(run.events, EVENT_SOUND_START, RUN_SOUND_POP);
  uint8_t& code = run.field.map[cell];
  if (code == CELL_OBJECT) {
    code = CELL_EMPTY;
    // This has to be tested before stop_flashing sets the cell to -1. The flashing object earns
    // 8000 in place of 250, yet still counts as one object in object_gone.
    if (cell == scoring.flashing.cell) {
      scoring.flashing_state = 1;
      scoring.score += SCORE_FLASHING;
      add_event(run.events, EVENT_ICON, ICON_FLASHING, 0, 11 + 12 * tile_variant[cell]);
      show_message(run, MESSAGE_FLASHING, MESSAGE_TICKS);
      add_event(run.events, EVENT_PRESENT, 0);
    } else {
      scoring.score += SCORE_OBJECT;
    }
    mark_status(scoring);
    add_event(run.events, EVENT_REDRAW_CELL, code, cell);
    object_gone(run);
    // The bonus only counts when the flashing object is the first one taken.
    stop_flashing(run);
  } else if (code == CELL_PRIZE) {
    code = CELL_EMPTY;
    scoring.hidden_state = 1;
    scoring.score += SCORE_PRIZE;
    add_event(run.events, EVENT_ICON, ICON_HIDDEN, 0, 76);
    show_message(run, MESSAGE_HIDDEN, MESSAGE_TICKS);
    add_event(run.events, EVENT_PRESENT, 0);
    mark_status(scoring);
    add_event(run.events, EVENT_REDRAW_CELL, code, cell);
  }
}

// Acts only on the step from 1 to 0, so the ladders are revealed once as the count runs down.
void object_gone(Run& run) {
  if (--run.scoring.objects_left == 0) reveal_escape_ladders(run);
}

void reveal_escape_ladders(Run& run) {
  FieldState& field = run.field;
  add_event(run.events, EVENT_ICON, ICON_LADDERS, 0, 3);
  add_event(run.events, EVENT_PRESENT, 0);
  // The places come from stored_layout, and whatever the map holds there now is overwritten.
  for (int i = 0; i < MAP_CELLS; i++)
    if (field.stored_layout[i] == CELL_ESCAPE_LADDER) field.map[i] = CELL_LADDER;
  add_event(run.events, EVENT_LADDERS_SHOWN, 0);
  // Must follow the loop: new ladders change where enemies can climb and stand, and routes planned
  // without them are dropped.
  rebuild_route_masks(run);
}

// A penalty is told and taken from the score the first time only; marks
// are the bits it leaves charged (killing charges trapping too).
static void charge(Run& run, uint8_t penalty, uint8_t marks, int message, int icon_tile) {
  ScoreState& scoring = run.scoring;
  // Trapping and then killing costs 20000. Killing first sets both bits, so a later trapping finds
  // its bit set and the total stays 10000.
  if (!(scoring.penalties & penalty)) {
    scoring.score -= SCORE_PENALTY;
    show_message(run, message, MESSAGE_TICKS);
    add_event(run.events, EVENT_ICON, ICON_PENALTY, 0, icon_tile);
    add_event(run.events, EVENT_PRESENT, 0);
    // The event reports only the penalty actually taken from the score, not the extra bit in
    // marks.
    run.events.penalties |= penalty;
    mark_status(scoring);
  }
  scoring.penalties |= marks;
}

void charge_trapping(Run& run) { charge(run, PENALTY_TRAPPING, PENALTY_TRAPPING, MESSAGE_TRAPPING, 90); }

void charge_killing(Run& run) {
  charge(run, PENALTY_KILLING, PENALTY_TRAPPING | PENALTY_KILLING, MESSAGE_KILLING, 89);
}

void choose_flashing_object(Run& run, const int* candidates, int count) {
  FlashingObject& f = run.scoring.flashing;
  f.cell = -1;
  f.sprite = NO_SPRITE;
  f.sparkle = 0;
  f.x = f.y = 0;
  if (count <= 0) return;
  // The phase picks the candidate, so the same phase and list give the same object: phase 7 with 3
  // candidates takes index 1.
  int cell = candidates[run.tick_state.phase % count];
  f.cell = cell;
  f.x = cell_x(cell);
  f.y = cell_y(cell);
  // With no free slot this is NO_SPRITE, but the cell stays chosen and collect still pays the
  // bonus.
  f.sprite = alloc_sprite(run);
}
