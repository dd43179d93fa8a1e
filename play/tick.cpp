// SPDX-License-Identifier: GPL-2.0-or-later
// Starting a run and one game tick.
#include "play/tick.h"
#include "play/routes.h"
#include "play/run.h"

// Fills a run from its layout, then advances it one tick at a time. begin_run clears the counters
// and events before it places enemies and hero, and sets awaiting_first_move. That flag holds hero
// and enemies still in game_tick_with until step brings a nonzero action.
void begin_run(Run& run) {
  clear_events(run.events);
  ScoreState& scoring = run.scoring;
  reset_score(run);

  run.hero_state.escaped = 0;
  run.hero_state.caught = 0;
  scoring.penalties = 0;
  run.tick_state.awaiting_first_move = 1;

  clear_holes(run);

  run.enemies.enemy_count = 0;
  scoring.objects_left = 0;
  scoring.hidden_brick_count = 0;

  LevelStarts starts = convert_layout(run.field);
  for (int k = 0; k < starts.enemy_start_count; k++) create_enemy(run, starts.enemy_starts[k]);
  create_hero(run, starts.hero_start);
  scoring.objects_left = starts.object_count;
  for (int k = 0; k < starts.hidden_brick_count; k++) scoring.hidden_bricks[k] = starts.hidden_bricks[k];
  scoring.hidden_brick_count = starts.hidden_brick_count;
  // Without such a brick the state keeps the value it had before this line.
  if (starts.has_hidden) scoring.hidden_state = 0;
  if (starts.has_flashing) scoring.flashing_state = 0;

  run.enemies.schedule_index = run.enemies.enemy_count - 1;

  rebuild_route_masks(run);

  choose_flashing_object(run, starts.flashing_candidates, starts.flashing_candidate_count);

  show_message(run, MESSAGE_EACH_SECOND, 120);
}

bool game_tick_with(Run& run, int action) {
  if (!run.active) return false;
  if (run.tick_state.awaiting_first_move && action == 0) return false;
  // A layout without a hero start gives a run in which nothing ever moves.
  if (!run.hero_state.present) return false;
  // From here on action 0 is a tick like another: the enemies move though the hero is given
  // nothing.
  run.tick_state.awaiting_first_move = 0;
  // Counted before the hero moves: a run begun at phase 23 plays its first tick at 0.
  if (++run.tick_state.phase >= PHASES) run.tick_state.phase = 0;
  hero_step(run, action);
  enemies_step(run);
  return true;
}

const TickEvents& step(Run& run, int action) {
  TickEvents& events = run.events;
  clear_events(events);
  events.acted = game_tick_with(run, action);
  // Runs even when acted is false.
  holes_tick(run);
  clock_tick(run);
  return events;
}
