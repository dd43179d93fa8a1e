// SPDX-License-Identifier: GPL-2.0-or-later
// Score, run clock, objects, the flashing object, the hidden monster, penalties.
#pragma once
#include <cstdint>

struct Run;

// The four icons under the field, left to right.
// Points: a run starts with SCORE_START and loses SCORE_PER_SECOND each second
// of the first TIME_BONUS_SECONDS.
constexpr int32_t SCORE_START = 30000;
constexpr int32_t TIME_BONUS_SECONDS = 100;
constexpr int32_t SCORE_PER_SECOND = 100;
constexpr int32_t SCORE_OBJECT = 250;
constexpr int32_t SCORE_FLASHING = 8000;   // the flashing object taken first, instead of SCORE_OBJECT
constexpr int32_t SCORE_PRIZE = 10000;
constexpr int32_t SCORE_PENALTY = 10000;   // trapping, and killing, charged once each

enum RunIcon { ICON_FLASHING = 0, ICON_HIDDEN = 1, ICON_LADDERS = 2, ICON_PENALTY = 3 };

struct FlashingObject {
  int32_t sprite;    // sprite slot, or -1
  int32_t sparkle;   // 0..63
  int32_t cell;      // -1 when there is none
  int32_t y;
  int32_t x;
};

// The penalties a run is charged, once each: killing charges trapping too.
constexpr uint8_t PENALTY_TRAPPING = 0x01;
constexpr uint8_t PENALTY_KILLING = 0x02;
constexpr uint8_t PENALTY_BITS = PENALTY_TRAPPING | PENALTY_KILLING;

struct ScoreState {
  int32_t score;
  int32_t time_bonus;
  int32_t second_ticks;
  int32_t game_seconds;
  int32_t game_ticks;
  int32_t objects_left;
  int32_t flashing_state;   // -1 none, 0 not achieved, 1 achieved
  int32_t hidden_state;
  uint8_t penalties;        // PENALTY_ bits charged
  uint8_t status_dirty;
  char message[17];
  int32_t message_timer;
  int32_t hidden_bricks[3];
  int32_t hidden_brick_count;
  FlashingObject flashing;
};

void reset_score(Run& run);         // the clock and score part of begin_run
void clock_tick(Run& run);
void collect(Run& run, int cell);
void object_gone(Run& run);
void reveal_escape_ladders(Run& run);
void show_message(Run& run, int message, int ticks);   // a RunMessage
void charge_trapping(Run& run);
void charge_killing(Run& run);
void choose_flashing_object(Run& run, const int* candidates, int count);
