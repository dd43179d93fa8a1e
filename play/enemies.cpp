// SPDX-License-Identifier: GPL-2.0-or-later
// Enemies: the movement schedule, route planning, trapping and re-entry.
//
// Route planning works on per-column row sets (bit r for LevelMap row r), so
// a probe along a column is a few bit operations.
#include "play/enemies.h"
#include "play/routes.h"
#include "play/run.h"

#include <cstdlib>

// Which enemies act on a tick: column = enemy count - 1, rows visited 0, 2, 1.
const uint8_t MOVE_SCHEDULE[24] = {
    0, 1, 3, 3,  7,  15, 0, 0,
    1, 2, 6, 13, 25, 51, 0, 0,
    1, 3, 5, 14, 30, 60, 0, 0,
};

static_assert(MAX_ENEMIES <= 6, "the schedule has columns for 1 to 6 enemies");
static_assert(MAX_ENEMIES + 1 <= 7, "occupancy bits 0x40 .. 0x02");
static_assert(sizeof EnemyState::open_rows / sizeof EnemyState::open_rows[0] == FIELD_COLUMNS + 2,
              "a sentinel on either side");

// These count an enemy's own acts, not game ticks. The twelve acts from 111 to 122, at 2 pixels
// each, raise it 24 pixels; from 123 to 129 it may walk off while still flagged trapped, and at
// 130 the hole is opened again.
constexpr int TRAP_CLIMB_FROM = 111;
constexpr int TRAP_CLIMB_TO = 122;
constexpr int TRAP_FREE_AT = 130;
constexpr int REENTRY_WAIT = 20;

void create_enemy(Run& run, int cell) {
  EnemyState& enemies = run.enemies;
  if (enemies.enemy_count >= MAX_ENEMIES) return;
  Actor& e = enemies.enemy[enemies.enemy_count++];
  e = Actor{};
  e.x = cell_x(cell);
  e.y = cell_y(cell);
  e.sprite = alloc_sprite(run);
  e.flags = 0;
  e.grace_dir = -1;
  e.facing = (cell % MAP_COLUMNS) < 14 ? ACTION_RIGHT : ACTION_LEFT;
  // The count is already raised, so the first enemy shifts by one and later enemies get lower
  // bits. enemy_move relies on that order. schedule_index is not moved here, unlike in
  // spawn_hidden_enemy.
  e.bit = uint8_t(OCCUPANCY_HERO >> enemies.enemy_count);
  run.field.occupancy[cell] |= e.bit;
}

// Field columns start two cells into a map row, so column 0 is map column 2.
static int hero_column(const Run& run) { return column_of_x[run.hero_state.hero.x] - 2; }
static int hero_row(const Run& run) { return row_of_y[run.hero_state.hero.y]; }

// Works out for each column the rows where a climb or a drop may end, given the hero's present
// cell. Rows count downward, so a lower bit lies higher up. The routes remembered under the old
// masks are dropped at the end.
void aim_route_masks(Run& run) {
  EnemyState& enemies = run.enemies;
  int hc = hero_column(run), hr = hero_row(run);
  // With the hero in row 3 the two masks are rows 0 to 3 (0xF) and rows 3 and below (~0x7); both
  // include his own row.
  uint32_t at_or_above = (1u << (hr + 1)) - 1;
  uint32_t at_or_below = ~((1u << hr) - 1);
  for (int c = 0; c < FIELD_COLUMNS; c++) {
    // n is the neighbouring column one step nearer the hero. A row counts as an exit only with
    // floor in both columns and an open cell in the neighbour.
    int n = c < hc ? c + 1 : c > hc ? c - 1 : c;
    uint32_t toward = enemies.floor_rows[c] & enemies.floor_rows[n] & open_at(enemies, n);
    // The end of a ladder stops a climb whatever the hero's row, while an exit towards him counts
    // only once his row is reached or passed. Drops work the same way with landing rows.
    enemies.climb_stop[c] = uint16_t((toward & at_or_above) | enemies.no_ladder_rows[c]);
    enemies.drop_stop[c] = uint16_t((toward & at_or_below) | enemies.landing_rows[c]);
  }
  forget_routes(enemies);
}

static void cell_row_column(int cell, int* column, int* row) {
  *column = (cell - 2) % MAP_COLUMNS;
  *row = (cell - 2) / MAP_COLUMNS;
}

// The hero-relative masks are built from open_rows: aim them again.
void open_cell(Run& run, int cell) {
  EnemyState& enemies = run.enemies;
  int c, r;
  cell_row_column(cell, &c, &r);
  if (c < 0 || c >= FIELD_COLUMNS || r < 1 || r > FIELD_ROWS) return;
  open_at(enemies, c) |= uint16_t(1u << r);
  // The masks are only marked stale, so several changed cells cost one rebuild at the next
  // enemies_step. The remembered routes go at once, since an enemy acting later in the same tick
  // may ask again.
  enemies.masks_current = false;
  forget_routes(enemies);
}

void close_cell(Run& run, int cell) {
  EnemyState& enemies = run.enemies;
  int c, r;
  cell_row_column(cell, &c, &r);
  if (c < 0 || c >= FIELD_COLUMNS || r < 1 || r > FIELD_ROWS) return;
  open_at(enemies, c) &= uint16_t(~(1u << r));
  enemies.masks_current = false;
  forget_routes(enemies);
}

// --- Route choice ----------------------------------------------------------

namespace {
// window holds the rows that would still improve on what was found, best the shortest distance to
// the hero's own row, and result the direction that led to the best row so far. dir is the
// direction being tried.
struct Search {
  const EnemyState& enemies;
  uint32_t window;
  int best;
  int result;
  int dir;
  int er;   // enemy row
  int hr;   // hero row
};
}  // namespace

static int highest_bit(uint32_t m) { return 31 - __builtin_clz(m); }
static int lowest_bit(uint32_t m) { return __builtin_ctz(m); }

// Weighs a candidate row v reached at horizontal distance d; true on a hit
// (the hero's own row).
static bool evaluate(Search& s, int v, int d) {
  // The window narrows with each find and prefers rows above the hero to rows below. With the hero
  // in row 5, a find in row 8 leaves rows 0 to 7, then one in row 3 leaves rows 4 and 5, so row 6
  // no longer counts.
  if (!(s.window & (1u << v))) return false;
  if (v > s.hr) {
    s.window = (1u << v) - 1;
    s.result = s.dir;
    return false;
  }
  if (v < s.hr) {
    s.window = ((1u << (s.hr + 1)) - 1) & ~((1u << (v + 1)) - 1);
    s.result = s.dir;
    return false;
  }
  s.window = 1u << s.hr;
  // The comparison is strict, so at equal distance the direction tried first wins: left before
  // right.
  if (d < s.best) {
    s.best = d;
    s.result = s.dir;
  }
  return true;
}

static bool climb_probe(Search& s, int c, int d) {
  // Keeps the rows above the enemy; the highest bit among them is the first stop on the way up. An
  // empty mask has to return first, because the bit count is undefined for zero.
  uint32_t m = s.enemies.climb_stop[c] & ((1u << s.er) - 1);
  if (!m) return false;
  return evaluate(s, highest_bit(m), d);
}

static bool drop_probe(Search& s, int c, int d, uint32_t restrict_to = 0xFFFFFFFFu) {
  // Shifting 2 rather than 1 leaves out the enemy's own row: from row 9, only rows 10 and below
  // remain. The lowest bit is the first stop on the way down.
  uint32_t m = s.enemies.drop_stop[c] & ~((2u << s.er) - 1) & restrict_to;
  if (!m) return false;
  return evaluate(s, lowest_bit(m), d);
}

// Gives the direction to take from x, y, or 0 when the hero is in that cell or nothing useful is
// reachable. A clear walk along a shared row wins outright; otherwise up, down, left and right are
// weighed in that order.
int route_choice(const Run& run, int x, int y) {
  const EnemyState& enemies = run.enemies;
  int ec = column_of_x[x] - 2;
  int er = row_of_y[y];
  uint32_t b = 1u << er;
  int hc = hero_column(run), hr = hero_row(run);

  if (er == hr) {
    if (ec == hc) return 0;
    if (ec < hc) {
      for (int i = ec + 1; i <= hc; i++) {
        if (!(open_at(enemies, i) & enemies.floor_rows[i] & b)) break;
        if (i == hc) return ACTION_RIGHT;
      }
    } else {
      for (int i = ec - 1; i >= hc; i--) {
        if (!(open_at(enemies, i) & enemies.floor_rows[i] & b)) break;
        if (i == hc) return ACTION_LEFT;
      }
    }
  }

  Search s{enemies, 0xFFFF, 100, 0, 0, er, hr};
  if (!(enemies.no_ladder_rows[ec] & b)) {
    s.dir = ACTION_UP;
    if (climb_probe(s, ec, 0)) return s.result;
  }
  if (!(enemies.landing_rows[ec] & b)) {
    s.dir = ACTION_DOWN;
    // Passing the window skips stops the climb has already beaten and takes the nearest one still
    // of use. The sideways probes pass no limit, so there a nearest stop outside the window ends
    // the matter for that column.
    if (drop_probe(s, ec, 0, s.window)) return s.result;
  }

  s.dir = ACTION_LEFT;
  // The loop has no bound of its own: it relies on the sentinel column being closed. The drop is
  // tried before the floor test because a column without floor can still be dropped into, though
  // not walked across.
  for (int i = ec - 1;; i--) {
    int d = ec - i;
    if (!(open_at(enemies, i) & b)) break;
    if (!(enemies.landing_rows[i] & b) && drop_probe(s, i, d)) break;
    if (!(enemies.floor_rows[i] & b)) break;
    if (!(enemies.no_ladder_rows[i] & b) && climb_probe(s, i, d)) break;
  }
  s.dir = ACTION_RIGHT;
  for (int i = ec + 1;; i++) {
    int d = i - ec;
    if (!(open_at(enemies, i) & b)) break;
    if (!(enemies.landing_rows[i] & b) && drop_probe(s, i, d)) break;
    if (!(enemies.floor_rows[i] & b)) break;
    if (!(enemies.no_ladder_rows[i] & b) && climb_probe(s, i, d)) break;
  }
  return s.result;
}

// --- One enemy tick ----------------------------------------------------------

// route_choice from the enemy's cell; an enemy stays in a cell for several
// ticks, and the choice only changes with the masks or the hero's cell.
static int remembered_route(Run& run, int k, const Actor& e, int cell) {
  EnemyState::RouteMemo& m = run.enemies.route_memo[k];
  const Actor& h = run.hero_state.hero;
  int hero_cell = cell_at(h.x, h.y);
  // Which enemy asked does not matter to the answer, so an entry left by one that has gone still
  // holds for the same two cells. Changes of terrain are covered by forget_routes.
  if (m.cell == cell && m.hero_cell == hero_cell) return m.choice;
  m.cell = int16_t(cell);
  m.hero_cell = int16_t(hero_cell);
  m.choice = route_choice(run, e.x, e.y);
  return m.choice;
}

static bool is_hidden(const Actor& e) { return e.flags & ACTOR_HIDDEN; }

static bool standing_aligned(const Actor& e) { return x_align_step[e.x] == 0 && y_align_step[e.y] == 0; }

// The first empty top-row cell at or right of visible column phase, wrapping.
static int reentry_cell(const Run& run) {
  const FieldState& field = run.field;
  for (int j = 0; j < FIELD_COLUMNS; j++) {
    int cell = MAP_COLUMNS + 2 + (run.tick_state.phase + j) % FIELD_COLUMNS;
    if (field.map[cell] == CELL_EMPTY) return cell;
  }
  return -1;
}

static bool may_climb_out(const Run& run, const Actor& e) {
  const FieldState& field = run.field;
  int up = e.hole - MAP_COLUMNS;
  if (field.map[up] == CELL_BRICK) return false;
  if (field.occupancy[up] & OCCUPANCY_ENEMIES & ~e.bit) return false;
  // route_choice gives 0 both for no route and for the hero standing in that very cell, so his
  // occupancy bit is tested as well. Without it an enemy would stay down with the hero right
  // above.
  return route_choice(run, cell_x(up), cell_y(up)) != 0 || (field.occupancy[up] & OCCUPANCY_HERO);
}

// Falls into the cell start when it is an open hole: trapped there.
static void trap_if_in_hole(Run& run, Actor& e, int start) {
  FieldState& field = run.field;
  if (field.map[start] != CELL_OPEN_HOLE || !standing_aligned(e)) return;
  e.flags |= ACTOR_TRAPPED;
  if (!is_hidden(e)) charge_trapping(run);
  e.timer = 0;
  // While occupied the hole is CELL_SOLID, and close_cell keeps the route masks in step with the
  // map. enemy_tick undoes both when the enemy gets free.
  field.map[start] = CELL_SOLID;
  e.hole = start;
  close_cell(run, start);
  if (e.flags & ACTOR_CARRYING) {
    e.flags &= ~ACTOR_CARRYING;
    int above = start - MAP_COLUMNS;
    // The load lands in the cell above only if that is empty. Otherwise an ordinary enemy's object
    // is reported gone, and a hidden enemy's prize simply vanishes.
    if (field.map[above] == CELL_EMPTY) {
      field.map[above] = is_hidden(e) ? CELL_PRIZE : CELL_OBJECT;
      add_event(run.events, EVENT_REDRAW_CELL, field.map[above], above);
    } else if (!is_hidden(e)) {
      object_gone(run);
    }
  }
}

// The step in the chosen direction: true when it moved. Held back (a ladder
// end above, another enemy in the way) it takes no direction.
static bool enemy_move(Run& run, Actor& e, int start, int* dir_io) {
  FieldState& field = run.field;
  int& dir = *dir_io;
  bool moved = false;
  switch (dir) {
    case 0:
      // Falling carries direction 0, so it shares the downward step while enemy_settle keeps the
      // old facing.
      if (!(e.flags & ACTOR_FALLING)) break;
      [[fallthrough]];
    case ACTION_DOWN:
      e.x += x_align_step[e.x];
      e.y += 2;
      moved = true;
      trap_if_in_hole(run, e, start);
      break;
    case ACTION_UP:
      if (in_set(PASSABLE_CODES, field.map[cell_at(e.x, e.y - 14)])) {
        e.x += x_align_step[e.x];
        e.y -= 2;
        moved = true;
      } else {
        dir = 0;
      }
      break;
    case ACTION_LEFT:
    case ACTION_RIGHT: {
      int target = (dir == ACTION_LEFT ? column_of_x[e.x - 12] : column_of_x[e.x + 12]) +
                   row_offset_of_y[e.y];
      uint32_t own = field.occupancy[start];
      uint32_t tgt = field.occupancy[target];
      // The second enemy has bit 0x20, so bit - 1 covers the third and later ones. Of two sharing
      // a cell the lower-numbered waits, which lets them part instead of blocking each other.
      uint32_t bit = e.bit;
      // Another enemy with a higher number in our cell, or one in the
      // target cell that is not also in ours, holds us back.
      if (((own & (bit - 1)) | (tgt & ~own)) & (uint32_t(OCCUPANCY_ENEMIES) & ~bit)) {
        dir = 0;
        break;
      }
      e.x += dir == ACTION_LEFT ? -2 : 2;
      moved = true;
      if (!(e.flags & ACTOR_TRAPPED)) e.y += y_align_step[e.y];
      break;
    }
    default:
      break;
  }
  return moved;
}

// Where the step left it: its cell, an object it carried into a hole, an
// object picked up or put down, its picture.
static void enemy_settle(Run& run, Actor& e, int start, bool moved, int dir) {
  FieldState& field = run.field;
  if (dir != 0) e.facing = uint8_t(dir);

  int now = cell_at(e.x, e.y);
  if (now != start) {
    // Each enemy's bit moves with it from cell to cell. This also covers re-entry at the top,
    // since start is still the cell it was buried in.
    field.occupancy[start] &= uint8_t(~e.bit);
    field.occupancy[now] |= e.bit;
    if (field.map[start] == CELL_OPEN_HOLE && now == start + MAP_COLUMNS && (e.flags & ACTOR_CARRYING)) {
      e.flags &= ~ACTOR_CARRYING;
      if (!is_hidden(e)) object_gone(run);
    }
  }

  if (moved && standing_aligned(e) && !is_hidden(e)) {
    if (e.flags & ACTOR_CARRYING) {
      // The delay counts cells reached, not ticks: picked up with a delay of 3, an object can
      // first be put down at the third cell, and then only on an empty cell with floor below.
      if (e.drop_delay > 0) e.drop_delay--;
      int below = field.map[now + MAP_COLUMNS];
      bool floor = below == CELL_BRICK || below == CELL_OPEN_HOLE || below == CELL_LADDER ||
                   below == CELL_SOLID || below == CELL_BORDER;
      if (field.map[now] == CELL_EMPTY && e.drop_delay == 0 && floor) {
        e.flags &= ~ACTOR_CARRYING;
        field.map[now] = CELL_OBJECT;
        add_event(run.events, EVENT_REDRAW_CELL, field.map[now], now);
      }
    } else if (field.map[now] == CELL_OBJECT && now != run.scoring.flashing.cell) {
      field.map[now] = CELL_EMPTY;
      e.flags |= ACTOR_CARRYING;
      add_event(run.events, EVENT_REDRAW_CELL, field.map[now], now);
      e.drop_delay = run.tick_state.phase;
    }
  }

  if (dir != 0) {
    if (++e.anim == 24) e.anim = 0;
  } else {
    e.anim = 0;
  }
}

// One enemy's tick: its direction (trapped, coming back, carried or falling),
// then the step and where it leaves it.
static void enemy_tick(Run& run, int k) {
  FieldState& field = run.field;
  EnemyState& enemies = run.enemies;
  Actor& e = enemies.enemy[k];
  int start = cell_at(e.x, e.y);
  int dir = 0;
  enum { MOVE, FACE } next = MOVE;

  int choice = remembered_route(run, k, e, start);
  e.flags &= ~ACTOR_FALLING;

  bool supported_check = true;
  if (e.flags & ACTOR_TRAPPED) {
    // A hidden enemy that has lost its prize stops counting. Trapped again with the timer at 0, it
    // never reaches the climb and stays until killed.
    if (!(is_hidden(e) && !(e.flags & ACTOR_CARRYING))) e.timer++;
    int t = e.timer;
    supported_check = false;
    if (t < TRAP_CLIMB_FROM) {
      next = FACE;
    } else if (t <= TRAP_CLIMB_TO) {
      if (may_climb_out(run, e)) {
        dir = ACTION_UP;
      } else {
        // Takes back this act's count, so the climb pauses at the same height and goes on when the
        // way is clear.
        e.timer--;
        next = FACE;
      }
    } else if (t < TRAP_FREE_AT) {
      dir = choice;
    } else {
      e.flags &= ~ACTOR_TRAPPED;
      // The hole is reopened only if it is still CELL_SOLID; a cell that has changed meanwhile is
      // left as it is.
      if (field.map[e.hole] == CELL_SOLID) {
        field.map[e.hole] = CELL_OPEN_HOLE;
        open_cell(run, e.hole);
      }
      supported_check = true;
    }
  }

  if (supported_check && (e.flags & ACTOR_RESPAWNING)) {
    dir = 0;
    bool waiting = false;
    if (e.timer == 0) {
      if (is_hidden(e)) {
        // The hidden enemy leaves the game, taking an untaken prize along.
        enemies.schedule_index--;
        enemies.enemy_count--;
        // The early return skips enemy_settle, so the occupancy bit has to be cleared here.
        field.occupancy[start] &= uint8_t(~e.bit);
        int above = start - MAP_COLUMNS;
        if (field.map[above] == CELL_PRIZE) {
          field.map[above] = CELL_EMPTY;
          add_event(run.events, EVENT_REDRAW_CELL, field.map[above], above);
        }
        if (e.sprite != NO_SPRITE) hide_sprite(run, e.sprite);
        e.sprite = NO_SPRITE;
        return;
      }
      if (e.flags & ACTOR_CARRYING) {
        // Clearing the flag first means the object is reported once, even if the enemy has to wait
        // several acts for a free cell.
        e.flags &= ~ACTOR_CARRYING;
        object_gone(run);
      }
      int cell = reentry_cell(run);
      if (cell < 0) {
        // No empty top-row cell: stay buried and look again next time.
        waiting = true;
      } else {
        e.x = cell_x(cell);
        e.y = cell_y(cell);
      }
    }
    if (waiting) {
      supported_check = false;
      next = FACE;
    } else if (e.timer++ == REENTRY_WAIT) {
      // The timer runs from 0, so the enemy stands still for 20 acts at the top and moves again on
      // the 21st, the one that finds the timer at 20.
      e.flags &= ~ACTOR_RESPAWNING;
    } else {
      supported_check = false;
    }
  }

  if (supported_check) {
    // On a bar the enemy is held only when level with it; between positions it goes on falling, 2
    // pixels an act, until it is.
    bool supported = in_set(SUPPORT_CODES, field.map[cell_at(e.x, e.y + 12)]) ||
                     field.map[start] == CELL_LADDER ||
                     (field.map[cell_at(e.x, e.y + 11)] == CELL_BAR && y_align_step[e.y] == 0);
    if (supported) {
      dir = choice;
    } else {
      e.flags |= ACTOR_FALLING;
      dir = 0;
    }
  }

  // FACE skips the step but not enemy_settle. enemy_move may set dir to 0, and settling then keeps
  // the facing and resets the animation.
  bool moved = next == MOVE && enemy_move(run, e, start, &dir);
  enemy_settle(run, e, start, moved, dir);
}

void enemies_step(Run& run) {
  EnemyState& enemies = run.enemies;
  if (!enemies.masks_current) {
    aim_route_masks(run);
    enemies.masks_current = true;
  }
  if (enemies.enemy_count <= 0) return;
  int index = enemies.schedule_index;
  uint8_t acting = (index >= 0 && index < 24) ? MOVE_SCHEDULE[index] : 0;
  // Stepping back 8 visits the rows in the order 0, 2, 1. With three enemies the index goes 2, 18,
  // 10 and the masks 3, 5, 6, so each enemy acts on two ticks of three.
  index -= 8;
  if (index < 0) index += 24;
  enemies.schedule_index = index;
  // The count may drop on the way: the hidden enemy, the last, can leave.
  for (uint32_t left = acting; left; left &= left - 1) {
    int k = __builtin_ctz(left);
    if (k >= enemies.enemy_count) break;
    enemy_tick(run, k);
  }
}

void kill_enemy(Run& run, Actor* e) {
  // An enemy already coming back is left alone, so a kill is charged once and its wait does not
  // start over. The zero timer makes its next act the one that moves it to the top row, or removes
  // it if hidden.
  if (e->flags & ACTOR_RESPAWNING) return;
  e->flags &= ~ACTOR_TRAPPED;
  e->flags |= ACTOR_RESPAWNING;
  e->timer = 0;
  if (!is_hidden(*e)) charge_killing(run);
}

void spawn_hidden_enemy(Run& run, int cell) {
  EnemyState& enemies = run.enemies;
  if (enemies.enemy_count >= MAX_ENEMIES) return;
  // The index moves one column along with the count, keeping its row in the schedule; enemy_tick
  // steps both back when this enemy leaves.
  enemies.schedule_index++;
  enemies.enemy_count++;
  Actor& e = enemies.enemy[enemies.enemy_count - 1];
  e = Actor{};
  e.x = cell_x(cell);
  e.y = cell_y(cell);
  e.sprite = alloc_sprite(run);
  // It starts out trapped with the timer at 0, so it climbs out of its cell after the usual wait.
  // ACTOR_CARRYING here stands for the prize, not an object, which is why enemy_settle leaves
  // hidden enemies out of its pick-up and put-down.
  e.flags = ACTOR_HIDDEN | ACTOR_TRAPPED | ACTOR_CARRYING;
  e.grace_dir = -1;
  e.facing = ACTION_LEFT;
  e.timer = 0;
  e.hole = cell;
  e.bit = uint8_t(OCCUPANCY_HERO >> enemies.enemy_count);
  run.field.occupancy[cell] |= e.bit;
}
