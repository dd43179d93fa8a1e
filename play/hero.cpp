// SPDX-License-Identifier: GPL-2.0-or-later
// The hero: one tick of movement, digging, collecting, being caught, escaping.
#include "play/hero.h"
#include "play/run.h"

#include <cstdlib>

// Moves the hero through one tick in two halves. hero_move settles whether something carries him
// and then changes his position and flags; hero_settle compares the cell he left with the cell he
// reached to update occupancy, and also takes objects, detects capture and chooses his picture. He
// travels 2 pixels a tick along one axis while the alignment tables pull the other toward the
// cell's centre. The actor's timer is shared by digging and by the grace after stepping off an
// enemy.
constexpr int DIG_TICKS = 24;
constexpr int GRACE_TICKS = 6;
constexpr uint8_t HERO_BIT = OCCUPANCY_HERO;
constexpr uint8_t ENEMY_BITS = OCCUPANCY_ENEMIES;

static inline int cell(int x, int y) { return column_of_x[x] + row_offset_of_y[y]; }

// Counters only need to read nonzero; never let one wrap back to 0.
static void count(uint8_t& counter) {
  if (counter < 255) counter++;
}

void create_hero(Run& run, int start) {
  HeroState& hero_state = run.hero_state;
  Actor& h = hero_state.hero;
  h = Actor{};
  if (start < 0) {
    // No hero start in the layout: the run stays frozen (see game_tick), the
    // hero has no picture and no cell, but a valid position for the tables.
    hero_state.present = 0;
    h.x = cell_x(FIRST_FIELD_CELL);
    h.y = cell_y(FIRST_FIELD_CELL);
    h.sprite = NO_SPRITE;
    h.grace_dir = -1;
    h.facing = ACTION_RIGHT;
    h.bit = HERO_BIT;
    return;
  }
  hero_state.present = 1;
  h.x = cell_x(start);
  h.y = cell_y(start);
  h.sprite = alloc_sprite(run);
  h.flags = 0;
  h.grace_dir = -1;
  h.timer = 0;
  h.facing = (start % MAP_COLUMNS) < 14 ? ACTION_RIGHT : ACTION_LEFT;
  h.anim = 0;
  h.bit = HERO_BIT;
  run.field.occupancy[start] |= HERO_BIT;
}

// Besides answering, this restarts the grace period when he walks sideways over an enemy, so
// asking affects later ticks. An enemy counts when its x is less than 18 pixels away and it is 16
// to 24 pixels lower, or up to 28 for a sideways step from a centred height.
bool stands_on_enemy(Run& run, int action) {
  const EnemyState& enemies = run.enemies;
  Actor& h = run.hero_state.hero;
  for (int k = 0; k < enemies.enemy_count; k++) {
    const Actor& e = enemies.enemy[k];
    int dx = abs(e.x - h.x);
    int dy = e.y - h.y;
    if (dy < 16 || dy > 28 || dx >= 18) continue;
    if (y_align_step[h.y] == 0 && (action == ACTION_LEFT || action == ACTION_RIGHT)) {
      h.timer = 0;
      h.flags |= ACTOR_GRACE;
      return true;
    }
    if (dy <= 24) return true;
  }
  // An enemy in the cell below can still be 18 or more pixels aside, with the two near opposite
  // edges of the column; it then carries him only from exactly 24 pixels lower.
  uint8_t m = run.field.occupancy[cell(h.x, h.y) + MAP_COLUMNS] & ENEMY_BITS;
  if (!m) return false;
  for (int k = 0; k < enemies.enemy_count; k++) {
    const Actor& e = enemies.enemy[k];
    if (e.bit & m) return e.y == h.y + 24;
  }
  return false;
}

// The move of one tick: the dig goes on, or the action is taken when he is
// carried. The action taken (0: none), or -1 when he climbed out of the level.
static int hero_move(Run& run, int action) {
  FieldState& field = run.field;
  HeroState& hero_state = run.hero_state;
  auto code_at = [&field](int x, int y) { return field.map[cell(x, y)]; };
  Actor& h = hero_state.hero;
  int here = cell(h.x, h.y);
  int ystep = y_align_step[h.y];
  bool settle_only = false;

  if (h.flags & ACTOR_DIGGING) {
    h.x += x_align_step[h.x];
    h.y += ystep;
    // A dig begun with timer 0 holds him for 23 ticks; on the 24th the flag clears and the action
    // of that same tick is taken.
    if (++h.timer >= DIG_TICKS) {
      h.flags &= ~ACTOR_DIGGING;
    } else {
      action = 0;
      settle_only = true;
    }
  }

  if (!settle_only) {
    bool grace = false;
    if (h.flags & ACTOR_GRACE) {
      // Counts 0 to 5 pass, so he can run on for 6 ticks, 12 pixels, if he keeps the direction.
      int n = h.timer++;
      grace = n < GRACE_TICKS && action == h.grace_dir;
    }
    // The order matters: stands_on_enemy is asked only when ground, ladder and bar do not carry
    // him, so its grace restart does not happen on firm ground. Probing 12 pixels down reads the
    // next cell from a centred height; 2 pixels higher it still reads his own, so a fall onto
    // brick ends centred.
    bool carried = in_set(SUPPORT_CODES, code_at(h.x, h.y + 12)) ||
                   code_at(h.x, h.y) == CELL_LADDER ||
                   (field.map[here] == CELL_BAR && ystep == 0 && action != ACTION_DOWN) ||
                   stands_on_enemy(run, action) || grace;
    if (carried) {
      h.flags &= ~ACTOR_FALLING;
    } else {
      h.flags |= ACTOR_FALLING;
      action = 0;
    }

    switch (action) {
      case ACTION_NONE:
        if (h.flags & ACTOR_FALLING) {
          h.y += 2;
          h.x += x_align_step[h.x];
        }
        break;
      case ACTION_UP:
        // Height 60 is the centre of the top row, 24 * 1 + 36. The -1 makes hero_step skip
        // hero_settle.
        if (run.scoring.objects_left == 0 && h.y == 60 &&
            field.map[column_of_x[h.x] + row_offset_of_y[60]] == CELL_LADDER) {
          count(hero_state.escaped);
          return -1;
        }
        // Ten pixels down finds the ladder below while he is 2 or more pixels under the centre, so
        // he can climb off its top and stops when centred.
        if (in_set(PASSABLE_CODES, code_at(h.x, h.y - 14)) &&
            (code_at(h.x, h.y) == CELL_LADDER || code_at(h.x, h.y + 10) == CELL_LADDER)) {
          h.y -= 2;
          h.x += x_align_step[h.x];
        } else {
          action = 0;
        }
        break;
      case ACTION_DOWN: {
        uint8_t b = code_at(h.x, h.y + 12);
        if (in_set(PASSABLE_CODES, b) || b == CELL_TRAP) {
          h.y += 2;
          h.x += x_align_step[h.x];
        } else {
          action = 0;
        }
        break;
      }
      case ACTION_LEFT:
      case ACTION_RIGHT: {
        bool left = action == ACTION_LEFT;
        if ((h.flags & ACTOR_GRACE) && h.timer == 0) h.grace_dir = action;
        // From a centred x both probes reach just into the next column; the offsets differ because
        // a column spans 12 pixels left of its centre but 11 right.
        int target = column_of_x[left ? h.x - 14 : h.x + 12] + row_offset_of_y[h.y];
        if (in_set(PASSABLE_CODES, field.map[target])) {
          h.x += left ? -2 : 2;
          h.y += ystep;
        } else {
          action = 0;
        }
        break;
      }
      case ACTION_DIG_LEFT:
      case ACTION_DIG_RIGHT: {
        int s = cell(h.x, h.y) + (action == ACTION_DIG_LEFT ? -1 : 1);
        uint8_t beside = field.map[s];
        if (field.map[s + MAP_COLUMNS] == CELL_BRICK &&
            (beside == CELL_EMPTY || beside == CELL_OPEN_HOLE) && !(h.flags & ACTOR_FALLING) &&
            !(field.occupancy[s] & ENEMY_BITS)) {
          start_hole(run, s + MAP_COLUMNS);
          h.flags |= ACTOR_DIGGING;
          h.timer = 0;
          h.facing = uint8_t(action);
          h.anim = 0;
        } else {
          action = 0;
        }
        break;
      }
      default:
        action = 0;
        break;
    }
  }

  return action;
}

// Where the move left him: buried, an object taken, his cell, caught; his
// picture and the fall sound.
static void hero_settle(Run& run, int here, int action) {
  FieldState& field = run.field;
  HeroState& hero_state = run.hero_state;
  Actor& h = hero_state.hero;
  int r = cell(h.x, h.y);
  if (field.map[r] == CELL_BRICK) count(hero_state.caught);
  if ((field.map[r] == CELL_OBJECT || field.map[r] == CELL_PRIZE) && x_align_step[h.x] == 0 &&
      y_align_step[h.y] == 0)
    collect(run, r);
  if (r != here) {
    run.enemies.masks_current = false;
    field.occupancy[here] &= uint8_t(~HERO_BIT);
    field.occupancy[r] |= HERO_BIT;
  }
  if (field.occupancy[r] & ENEMY_BITS) count(hero_state.caught);

  if ((h.flags & ACTOR_DIGGING) && (h.facing == ACTION_DIG_LEFT || h.facing == ACTION_DIG_RIGHT)) {
    if (++h.anim == 12) {
      h.facing -= 2;
      h.anim = 0;
    }
  } else if (action != 0) {
    if (++h.anim == 24) h.anim = 0;
    h.facing = uint8_t(action);
  } else {
    h.anim = 0;
  }

  bool falling = h.flags & ACTOR_FALLING, was = h.flags & ACTOR_WAS_FALLING;
  if (falling && !was) add_event(run.events, EVENT_SOUND_START, RUN_SOUND_FALL);
  if (!falling && was) add_event(run.events, EVENT_SOUND_STOP, RUN_SOUND_FALL);
}

void hero_step(Run& run, int action) {
  Actor& h = run.hero_state.hero;
  // The old falling state is saved before the move, so hero_settle can start or stop the sound on
  // the change alone.
  h.flags = (h.flags & ~ACTOR_WAS_FALLING) | ((h.flags & ACTOR_FALLING) ? ACTOR_WAS_FALLING : 0);
  int here = cell(h.x, h.y);
  action = hero_move(run, action);
  if (action >= 0) hero_settle(run, here, action);
}
