// SPDX-License-Identifier: GPL-2.0-or-later
// Holes: digging, open, refilling and brick again.
#include "play/holes.h"
#include "play/run.h"

// Carries each hole from the first dig to brick again by a timer. start_hole claims a slot with
// timer 0 and sets it to -1; holes_tick advances the busy slots while play is running, and
// tick_hole acts at timer 1, 25, 336 and 360. The busy bits mirror the nonzero timers, so both
// have to change together.
constexpr int OPEN_HOLE_TILE = 68;
static_assert(HOLE_SLOTS <= 32, "one busy bit for each slot");

void clear_holes(Run& run) {
  for (Hole& h : run.holes.hole) h = Hole{0, 0, 0, NO_SPRITE, 0};
  run.holes.busy = 0;
}

static void drop_sprite(Run& run, Hole& h) {
  if (h.sprite != NO_SPRITE) hide_sprite(run, h.sprite);
  h.sprite = NO_SPRITE;
}

void start_hole(Run& run, int cell) {
  ScoreState& scoring = run.scoring;
  add_event(run.events, EVENT_SOUND_START, RUN_SOUND_DIG);

  // The hidden enemy comes out of the first of its bricks dug on an odd
  // phase, and at the latest out of the last one.
  int32_t* list = scoring.hidden_bricks;
  int32_t& count = scoring.hidden_brick_count;
  for (int k = 0; k < count; k++) {
    if (list[k] != cell) continue;
    list[k] = list[count - 1];
    count--;
    if (count == 0 || (run.tick_state.phase & 1)) {
      // Zeroing the count drops the remaining bricks, so the enemy comes out once. With three
      // listed, a first dig on an even phase leaves two, and the next on an odd phase frees it.
      count = 0;
      spawn_hidden_enemy(run, cell);
    }
    break;
  }

  for (int k = 0; k < HOLE_SLOTS; k++) {
    Hole& h = run.holes.hole[k];
    if (h.timer != 0) continue;
    h.x = cell_x(cell);
    h.y = cell_y(cell);
    h.cell = cell;
    h.timer = -1;
    h.sprite = NO_SPRITE;
    run.holes.busy |= 1u << k;
    return;
  }
}

static Actor* first_enemy_in(Run& run, int cell) {
  EnemyState& enemies = run.enemies;
  uint8_t m = run.field.occupancy[cell] & OCCUPANCY_ENEMIES;
  for (int k = 0; k < enemies.enemy_count; k++)
    if (enemies.enemy[k].bit & m) return &enemies.enemy[k];
  return nullptr;
}

static void tick_hole(Run& run, int k) {
  FieldState& field = run.field;
  Hole& h = run.holes.hole[k];
  // A plain increment would take -1 to 0, which means free.
  h.timer = h.timer == -1 ? 1 : h.timer + 1;
  int cell = h.cell;
  uint8_t& code = field.map[cell];
  int beside = cell - MAP_COLUMNS;

  if (h.timer < HOLE_ABORT_BEFORE &&
      (field.map[beside] == CELL_BRICK || field.occupancy[beside] != 0)) {
    add_event(run.events, EVENT_SOUND_STOP, RUN_SOUND_DIG);
    code = CELL_BRICK;
    drop_sprite(run, h);
    run.hero_state.hero.flags &= ~ACTOR_DIGGING;
    h.timer = 0;
    run.holes.busy &= ~(1u << k);
    return;
  }
  if (h.timer == 1) {
    // Solid during the dig: the cell still carries the hero and cannot be dug a second time, since
    // a dig needs brick.
    code = CELL_SOLID;
    h.sprite = alloc_sprite(run);
  } else if (h.timer == HOLE_DUG_AT) {
    drop_sprite(run, h);
    // The hidden enemy may have come out inside it: then it stays closed.
    if (!(field.occupancy[cell] & OCCUPANCY_ENEMIES)) {
      code = CELL_OPEN_HOLE;
      open_cell(run, cell);
    }
    add_event(run.events, EVENT_CELL_TILE, 0, cell, OPEN_HOLE_TILE);
  } else if (h.timer == HOLE_REFILL_AT) {
    h.sprite = alloc_sprite(run);
    add_event(run.events, EVENT_CELL_TILE, 0, cell, CELL_BRICK + 12 * tile_variant[cell]);
  } else if (h.timer == HOLE_CLOSED_AT) {
    drop_sprite(run, h);
    h.timer = 0;
    run.holes.busy &= ~(1u << k);
    code = CELL_BRICK;
    close_cell(run, cell);
    if (Actor* e = first_enemy_in(run, cell)) kill_enemy(run, e);
  }
}

void holes_tick(Run& run) {
  if (!run.active || run.tick_state.awaiting_first_move) return;
  // The walk uses a copy of the bits, lowest slot first, so tick_hole can clear its own bit
  // meanwhile. __builtin_ctz needs a nonzero value, which the loop condition ensures.
  for (uint32_t left = run.holes.busy; left; left &= left - 1) tick_hole(run, __builtin_ctz(left));
}
