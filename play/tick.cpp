// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a run and one game tick.
#include "play/tick.h"
#include "media/input.h"
#include "play/draw.h"
#include "play/enemies.h"
#include "play/field.h"
#include "play/hero.h"
#include "play/holes.h"
#include "play/scoring.h"
#include "shell/modes.h"
#include "shell/movie.h"
#include "shell/startup.h"
#include "shell/user_files.h"

TickState tick_state;

constexpr int PHASES = 24;

void begin_run() {
  if (player_in_control) tick_state.phase = uint8_t(frame_counter % PHASES);

  reset_score();
  movie.best_ticks = 0;
  movie.best_seconds = 0;
  movie.best_score = 0;
  movie.best_name[0] = 0;

  fill_movie_buffer();   // also takes the movie's phase in a demonstration

  clear_status_lines();

  hero_state.escaped = 0;
  hero_state.caught = 0;
  scoring.penalties = 0;
  tick_state.awaiting_first_move = 1;

  clear_holes();

  enemies.enemy_count = 0;
  scoring.objects_left = 0;
  scoring.hidden_brick_count = 0;

  LevelStarts starts = convert_layout();
  for (int k = 0; k < starts.enemy_start_count; k++) create_enemy(starts.enemy_starts[k]);
  create_hero(starts.hero_start);
  scoring.objects_left = starts.object_count;
  for (int k = 0; k < starts.hidden_brick_count; k++) scoring.hidden_bricks[k] = starts.hidden_bricks[k];
  scoring.hidden_brick_count = starts.hidden_brick_count;
  if (starts.has_hidden) scoring.hidden_state = 0;
  if (starts.has_flashing) scoring.flashing_state = 0;

  enemies.schedule_index = enemies.enemy_count - 1;

  rebuild_route_masks();

  choose_flashing_object(starts.flashing_candidates, starts.flashing_candidate_count);

  show_message("-100 EACH SEC.  ", 120);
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

void game_tick() {
  if (!run_active) return;
  game_tick_with(player_in_control ? player_action() : next_movie_action());
}

void game_tick_with(int action) {
  if (!run_active) return;
  if (tick_state.awaiting_first_move && action == 0) return;
  // A layout without a hero start gives a run in which nothing ever moves.
  if (!hero_state.present) return;
  tick_state.awaiting_first_move = 0;
  if (++tick_state.phase >= PHASES) tick_state.phase = 0;
  hero_step(action);
  enemies_step();
}
