// SPDX-License-Identifier: GPL-2.0-or-later
// The worth of a state: what it could still score, less what the time to go
// will cost, and the fewest ticks its run can still end in.
//
// A state's upper bound is its score plus everything it could still
// collect (the objects left, the flashing bonus while the flashing object may
// still be the first, the prize while the monster can still give it), so
// trapping or killing an enemy costs its 10000 points at once. Its worth is
// that bound less the points that the time still to go will cost.
//
// The time to go: a greedy tour, the flashing object first while it can be,
// then always the nearest target (object, prize, the place to dig a hidden
// monster's brick), then the escape. The first leg is measured on the field
// as it stands (searched only as far as the nearest target); the later legs
// on the field as the level starts (the guide).
#include "search/parts.h"

#include "play/scoring.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

constexpr int OBJECT_POINTS = SCORE_OBJECT;
constexpr int FLASHING_EXTRA = SCORE_FLASHING - OBJECT_POINTS;
constexpr int PRIZE_POINTS = SCORE_PRIZE;
constexpr int TIMED_TICKS = 6000;              // the clock costs points for 100 game seconds
constexpr double TICK_POINTS = 100.0 / 60.0;
constexpr int CARRIED_OBJECT_TICKS = 90;       // guess: an object an enemy will put down somewhere
constexpr int RELEASE_TICKS = 24 + 150;        // guess: dig the brick, then lure the monster
constexpr int LURE_TICKS = 150;                // guess: lead the monster into a hole
constexpr int LAID_TRAP_TICKS = 30;            // ... when one lies open beside its way

int exit_units(const Sketch& s, const uint16_t* d) {
  int best = UNREACHED;
  for (int c = FIRST_FIELD_CELL; c < FIRST_FIELD_CELL + FIELD_COLUMNS; c++)
    if (s.code[c] == CELL_LADDER && d[c] != UNREACHED) best = std::min(best, d[c] + 1);
  return best;
}

// What the tour must still visit: the objects and the prize on the field
// (on_field of them), then where the prize will be or can be released.
struct Targets {
  int cell[MAP_CELLS];
  int extra_units[MAP_CELLS];
  int count = 0;
  int on_field = 0;
  // The prize: 0 lost or none, 1 still in a brick, 2 carried by the monster, 3 on the field.
  int stage = 0;
  int extra_ticks = 0;
  void add(int at, int extra) {
    extra_units[count] = extra;
    cell[count++] = at;
  }
};

// Eight cells at a time: most words of the field hold neither.
bool field_targets(const FieldState& field, Targets* t) {
  constexpr uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
  auto has_byte = [](uint64_t v, uint8_t b) {
    uint64_t x = v ^ (ONES * b);
    return ((x - ONES) & ~x & HIGHS) != 0;
  };
  bool prize_on_map = false;
  for (int i = FIRST_FIELD_CELL; i < MAP_CELLS; i += 8) {
    int n = std::min(8, MAP_CELLS - i);
    if (n == 8) {
      uint64_t v;
      memcpy(&v, field.map + i, 8);
      if (!has_byte(v, CELL_OBJECT) && !has_byte(v, CELL_PRIZE)) continue;
    }
    for (int j = i; j < i + n; j++) {
      int code = field.map[j];
      if (code == CELL_OBJECT || code == CELL_PRIZE) t->add(j, 0);
      if (code == CELL_PRIZE) prize_on_map = true;
    }
  }
  t->on_field = t->count;
  return prize_on_map;
}

// The monster carrying the prize: go where it will drop it, and lead it into a hole.
void carried_prize(const Run& run, const Actor& monster, Targets* t) {
  int m = cell_at(monster.x, monster.y);
  if (monster.flags & ACTOR_TRAPPED) m -= MAP_COLUMNS;
  t->add(m, 0);
  // A hole open beside the monster's way (its row, a few cells off) is a trap laid.
  int mrow = monster.y, mx = monster.x;
  if (monster.flags & ACTOR_TRAPPED) mrow -= 24;
  bool laid = false;
  for (const Hole& o : run.holes.hole)
    if (o.timer > 0 && o.timer < 200 && run.field.map[o.cell] == CELL_OPEN_HOLE && cell_y(o.cell) == mrow + 24 &&
        std::abs(cell_x(o.cell) - mx) <= 72)
      laid = true;
  t->extra_ticks += laid ? LAID_TRAP_TICKS : LURE_TICKS;
}

void prize_targets(const Run& run, bool prize_on_map, Targets* t) {
  const EnemyState& enemies = run.enemies;
  const ScoreState& s = run.scoring;
  int carried = 0;
  const Actor* monster = nullptr;
  for (int k = 0; k < enemies.enemy_count; k++) {
    const Actor& e = enemies.enemy[k];
    if (e.flags & ACTOR_HIDDEN) monster = &e;
    else if (e.flags & ACTOR_CARRYING) carried++;
  }
  t->extra_ticks = CARRIED_OBJECT_TICKS * carried;
  if (s.hidden_state != 0) return;
  if (prize_on_map) {
    t->stage = 3;
  } else if (monster && (monster->flags & ACTOR_CARRYING)) {
    t->stage = 2;
    carried_prize(run, *monster, t);
  } else if (!monster && s.hidden_brick_count > 0) {
    // Dug from beside the cell above the brick.
    for (int k = 0; k < s.hidden_brick_count && k < MAX_HIDDEN_BRICKS; k++) {
      int b = s.hidden_bricks[k];
      for (int spot : {b - MAP_COLUMNS - 1, b - MAP_COLUMNS + 1})
        if (visible(spot) && t->count < MAP_CELLS) {
          t->stage = 1;
          t->add(spot, 2);
        }
    }
    if (t->stage == 1) t->extra_ticks += RELEASE_TICKS;
  }
}

// The greedy tour over the targets, in units.
struct Tour {
  Worker& w;
  const Targets& t;
  WaysNow& now;
  int units = 0;
  int cur;
  bool first = true;
  bool done[MAP_CELLS];
  bool dig_spots_open;
  int left;

  Tour(Worker& worker, const Targets& targets, WaysNow& ways, int here)
      : w(worker), t(targets), now(ways), cur(here), dig_spots_open(targets.stage == 1), left(targets.count) {
    std::fill(done, done + t.count, false);
  }
  int leg(int to) const {
    int d = first ? now.d()[to] : w.guide->to_cell[size_t(cur) * MAP_CELLS + size_t(to)];
    return d == UNREACHED ? FAR_UNITS : d;
  }
  void arrive(int k, int units_to) {
    units += units_to;
    cur = t.cell[k];
    first = false;
    done[k] = true;
    left--;
    if (t.stage == 1 && t.extra_units[k] > 0) {
      // One dig spot is enough.
      dig_spots_open = false;
      for (int j = 0; j < t.count; j++)
        if (!done[j] && t.extra_units[j] > 0) {
          done[j] = true;
          left--;
        }
    }
  }
  // One leg: to the nearest target left.
  void next_leg() {
    int best = -1, best_d = 0;
    for (int k = 0; k < t.count; k++) {
      if (done[k]) continue;
      bool spot = t.stage == 1 && t.extra_units[k] > 0;
      if (spot && !dig_spots_open) continue;
      int d = leg(t.cell[k]) + t.extra_units[k];
      if (best < 0 || d < best_d) {
        best = k;
        best_d = d;
      }
    }
    if (best < 0) {
      left = 0;
      return;
    }
    arrive(best, best_d);
  }
  void to_flashing(int cell) {
    while (!now.known(cell)) now.further();
    units += leg(cell);
    cur = cell;
    first = false;
    for (int k = 0; k < t.count; k++)
      if (t.cell[k] == cell) {
        done[k] = true;
        left--;
      }
  }
  // The nearest target and its ties: searched until every target not yet
  // reached would cost more than the best one reached.
  void to_nearest() {
    for (;;) {
      int best = FAR_UNITS;
      for (int k = 0; k < t.count; k++)
        if (now.known(t.cell[k]) && now.d()[t.cell[k]] != UNREACHED)
          best = std::min(best, now.d()[t.cell[k]] + t.extra_units[k]);
      if (now.complete() || (best < FAR_UNITS && now.reach() > best)) break;
      now.further();
    }
    next_leg();
  }
  // The rest runs over the guide alone: the same place and targets left
  // give the same rest, so it is kept. Small numbers mixed in one after
  // another can cancel out: each is stirred in.
  void rest_over_guide() {
    uint64_t key = stir(0x452821E638D01377ull ^ (uint64_t(cur) * 2 + dig_spots_open));
    for (int k = 0; k < t.count; k++)
      if (!done[k]) key = stir(key ^ ((uint64_t(t.cell[k]) * 4 + uint64_t(t.extra_units[k])) * 0x9E3779B97F4A7C15ull));
    TourEntry& e = tour_entry(w, key);
    if (e.key == key && e.generation == w.guide->generation) {
      units += e.units;
      return;
    }
    int before = units;
    while (left > 0) next_leg();
    int x = w.guide->to_exit[size_t(cur)];
    units += x == UNREACHED ? FAR_UNITS : x;
    e.key = key;
    e.generation = w.guide->generation;
    e.units = units - before;
  }
  // No object left: the nearest top of a ladder, searched as far as it needs.
  void to_exit_now() {
    int e = UNREACHED;
    for (;;) {
      e = UNREACHED;
      for (int c = FIRST_FIELD_CELL; c < FIRST_FIELD_CELL + FIELD_COLUMNS; c++)
        if (now.s.code[c] == CELL_LADDER && now.known(c) && now.d()[c] != UNREACHED) e = std::min(e, now.d()[c] + 1);
      if (now.complete() || (e != UNREACHED && now.reach() >= e)) break;
      now.further();
    }
    units += e == UNREACHED ? FAR_UNITS : e;
  }
};

// A lower bound of the ticks to the escape in the runs this search makes:
// the hero moves at most 2 pixels a tick along each axis, takes an object
// only standing on it, and climbs out through the top row from a ladder
// cell he stands on (a move always ends on a whole cell). `takes` are the
// cells of what he must still take: the objects and the prize on the field.
int fewest_ticks_to_escape(const Run& run, const int* takes, int count) {
  const FieldState& field = run.field;
  const Actor& h = run.hero_state.hero;
  int exits[FIELD_COLUMNS];
  int n = 0;
  for (int c = FIRST_FIELD_CELL; c < FIRST_FIELD_CELL + FIELD_COLUMNS; c++)
    if (field.map[c] == CELL_LADDER || field.stored_layout[c] == CELL_ESCAPE_LADDER) exits[n++] = cell_x(c);
  if (n == 0) return 0;
  auto to_exit = [&](int x, int y) {
    int best = INT32_MAX;
    for (int k = 0; k < n; k++) best = std::min(best, std::max(std::abs(exits[k] - x), std::abs(y - 60)));
    return best / 2 + 1;
  };
  int least = to_exit(h.x, h.y);
  for (int k = 0; k < count; k++) {
    int c = takes[k];
    int walk = std::max(std::abs(cell_x(c) - h.x), std::abs(cell_y(c) - h.y)) / 2;
    least = std::max(least, walk + to_exit(cell_x(c), cell_y(c)));
  }
  return least;
}

int tour_units(Worker& w, const Targets& targets, int here, bool flashing_open) {
  const ScoreState& s = w.run.scoring;
  if (!w.ways) w.ways = new WaysNow;
  WaysNow& now = *w.ways;
  now.begin(w, here);
  Tour tour(w, targets, now, here);
  if (flashing_open) tour.to_flashing(s.flashing.cell);
  if (!flashing_open && targets.count > 0) tour.to_nearest();
  if (!tour.first) {
    tour.rest_over_guide();
  } else if (s.objects_left == 0) {
    tour.to_exit_now();
  } else {
    int e = w.guide->to_exit[size_t(tour.cur)];
    tour.units += e == UNREACHED ? FAR_UNITS : e;
  }
  now.end();
  return tour.units;
}

}  // namespace

void build_guide(Guide& guide, const Run& start) {
  std::unique_ptr<Sketch> plain(new Sketch), revealed(new Sketch);
  std::unique_ptr<HoleState> none(new HoleState{});
  std::unique_ptr<WayTable> plain_ways(new WayTable), revealed_ways(new WayTable);
  std::unique_ptr<Frontier> f(new Frontier);
  make_sketch(start.field.map, *none, plain.get());
  uint8_t map[MAP_CELLS];
  memcpy(map, start.field.map, MAP_CELLS);
  for (int c = 0; c < MAP_CELLS; c++)
    if (start.field.stored_layout[c] == CELL_ESCAPE_LADDER) map[c] = CELL_LADDER;
  make_sketch(map, *none, revealed.get());
  guide.generation++;
  guide.to_cell.assign(size_t(MAP_CELLS) * MAP_CELLS, UNREACHED);
  guide.to_exit.assign(MAP_CELLS, UNREACHED);
  make_ways(*plain, plain_ways.get());
  make_ways(*revealed, revealed_ways.get());
  std::vector<uint16_t> d(MAP_CELLS);
  for (int c = 0; c < MAP_CELLS; c++) {
    if (!visible(c)) continue;
    distances_over(*plain_ways, c, guide.to_cell.data() + size_t(c) * MAP_CELLS, true, f.get());
    distances_over(*revealed_ways, c, d.data(), true, f.get());
    guide.to_exit[c] = uint16_t(exit_units(*revealed, d.data()));
  }
  // The other objects as walls: a way to the flashing one that passes none.
  guide.flashing_cells.clear();
  guide.flashing_first.clear();
  if (start.scoring.flashing_state != 0) return;
  for (int flashing = 0; flashing < MAP_CELLS; flashing++) {
    if (start.field.stored_layout[flashing] != CELL_FLASHING_OBJECT || start.field.map[flashing] != CELL_OBJECT)
      continue;
    memcpy(map, start.field.map, MAP_CELLS);
    for (int c = 0; c < MAP_CELLS; c++)
      if (c != flashing && map[c] == CELL_OBJECT) map[c] = CELL_SOLID;
    make_sketch(map, *none, plain.get());
    make_ways(*plain, plain_ways.get());
    size_t k = guide.flashing_cells.size();
    guide.flashing_cells.push_back(flashing);
    guide.flashing_first.resize((k + 1) * MAP_CELLS, 1);
    for (int c = 0; c < MAP_CELLS; c++) {
      if (!visible(c) || map[c] == CELL_SOLID) continue;
      distances_over(*plain_ways, c, d.data(), true, f.get());
      guide.flashing_first[k * MAP_CELLS + size_t(c)] = d[size_t(flashing)] != UNREACHED;
    }
  }
}

bool Guide::flashing_reachable(int flashing, int from) const {
  if (from < 0 || from >= MAP_CELLS) return true;
  for (size_t k = 0; k < flashing_cells.size(); k++)
    if (flashing_cells[k] == flashing) return flashing_first[k * MAP_CELLS + size_t(from)] != 0;
  return true;
}

Worth judge(Worker& w) {
  const Run& run = w.run;
  const Actor& h = run.hero_state.hero;
  const ScoreState& s = run.scoring;
  int here = cell_at(h.x, h.y);

  Targets targets;
  bool prize_on_map = field_targets(run.field, &targets);
  prize_targets(run, prize_on_map, &targets);
  bool flashing_open = s.flashing_state == 0 && s.flashing.cell >= 0;
  // A flashing object that no way reaches before another object is lost
  // to the bound; the ranking still hopes for it.
  bool flashing_possible = flashing_open && w.guide->flashing_reachable(s.flashing.cell, here);
  bool upper_prize = targets.stage > 0;
  int togo = tour_units(w, targets, here, flashing_open) * UNIT_TICKS + targets.extra_ticks;

  double upper = s.score + OBJECT_POINTS * double(s.objects_left) + (flashing_open ? FLASHING_EXTRA : 0) +
                 (upper_prize ? PRIZE_POINTS : 0);
  double possible = upper - (flashing_open && !flashing_possible ? FLASHING_EXTRA : 0);
  int elapsed = std::min(s.game_ticks, TIMED_TICKS);
  int end = std::min(s.game_ticks + togo, TIMED_TICKS);
  double eval = upper - TICK_POINTS * (end - elapsed) - 0.01 * togo;
  // The flashing object that the phase chose goes with the kind while it is open.
  int chosen = flashing_open ? s.flashing.cell % 251 : 0;
  int32_t kind =
      (((s.objects_left * 2 + (flashing_open ? 1 : 0)) * 4 + targets.stage) * 4 + (s.penalties & PENALTY_BITS)) * 256 + chosen;
  // The bound: the fewest ticks the escape can still take, and the seconds
  // the clock must take off the score meanwhile.
  int least = fewest_ticks_to_escape(run, targets.cell, targets.on_field);
  int clock = run.tick_state.awaiting_first_move ? std::max(0, least - 1) : least;
  double bound = possible - 100.0 * std::min(s.time_bonus, (s.second_ticks + clock) / 60);
  return {float(bound), float(eval), kind, togo, s.game_ticks + least};
}

void estimate_setup(Search& search, const Run& start) {
  build_guide(search.guide, start);
  search.main.guide = &search.guide;
  search.main.run = start;
}

float estimate_worth(Search& search, bool fresh) {
  Worker& w = search.main;
  if (fresh && w.distance_tables) memset(w.distance_tables, 0, DISTANCE_SLOTS * sizeof(DistanceTable));
  return judge(w).eval;
}
