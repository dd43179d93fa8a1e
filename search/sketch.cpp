// SPDX-License-Identifier: GPL-2.0-or-later
// A rough sketch of the hero's moves over the cells, and searches over it.
//
// Walk, climb, hang, fall, and staircases: going down through k bricks
// needs, on the row above them and on each of the k rows, a run of open
// cells one wider than the row below, so every hole dug in the right place,
// while it stays open, shortens a distance by one dig. The sketch only ranks
// states: it never decides what happens in a run.
#include "search/parts.h"

#include <algorithm>
#include <cstring>
#include <memory>

bool visible(int cell) {
  int r = cell / MAP_COLUMNS, c = cell % MAP_COLUMNS;
  return r >= 1 && r <= FIELD_ROWS && c >= 2 && c < 2 + FIELD_COLUMNS;
}

namespace {

// The open cells the sketch cannot tell apart (an object, the prize, a
// start) read as empty, so taking an object leaves the ways as they were
// and the caches find them.
constexpr bool plain_open(int c) {
  return c == CELL_OBJECT || c == CELL_ENEMY_START || c == CELL_HERO_START || c == CELL_FLASHING_OBJECT ||
         c == CELL_PRIZE;
}
static_assert(in_set(PASSABLE_CODES, CELL_EMPTY) && !in_set(SUPPORT_CODES, CELL_EMPTY), "empty is open");
static_assert(in_set(PASSABLE_CODES, CELL_OBJECT) && !in_set(SUPPORT_CODES, CELL_OBJECT) &&
                  in_set(PASSABLE_CODES, CELL_PRIZE) && !in_set(SUPPORT_CODES, CELL_PRIZE) &&
                  in_set(PASSABLE_CODES, CELL_FLASHING_OBJECT) && !in_set(SUPPORT_CODES, CELL_FLASHING_OBJECT) &&
                  in_set(PASSABLE_CODES, CELL_ENEMY_START) && !in_set(SUPPORT_CODES, CELL_ENEMY_START) &&
                  in_set(PASSABLE_CODES, CELL_HERO_START) && !in_set(SUPPORT_CODES, CELL_HERO_START),
              "the cells read as empty are open like it");

bool passable(int code) { return in_set(PASSABLE_CODES, code); }
bool down_passable(int code) { return passable(code) || code == CELL_TRAP; }

// The fewest bricks in a run of `width` cells of `row` that covers visible
// column `col` and holds no wall; -1 when there is none.
int fewest_bricks(const Sketch& s, int row, int col, int width) {
  if (row < 1 || row > FIELD_ROWS || width > FIELD_COLUMNS) return -1;
  int best = -1;
  for (int a = std::max(0, col - width + 1); a <= std::min(col, FIELD_COLUMNS - width); a++) {
    if (s.walls[row][a + width] != s.walls[row][a]) continue;
    int n = s.bricks[row][a + width] - s.bricks[row][a];
    if (best < 0 || n < best) best = n;
  }
  return best;
}

// The staircase down through the bricks below cell c, to the open cell
// under them, given to way(cell, units).
template <typename Way>
void staircase(const Sketch& s, int c, Way way) {
  const uint8_t* code = s.code;
  int row = c / MAP_COLUMNS, col = c % MAP_COLUMNS - 2;
  for (int j = 1; j <= MAX_DEPTH && row + j < FIELD_ROWS; j++) {
    int x = c + MAP_COLUMNS * j;
    if (code[x] != CELL_BRICK && code[x] != CELL_OPEN_HOLE) break;
    int land = code[x + MAP_COLUMNS];
    if (land == CELL_BRICK || land == CELL_OPEN_HOLE) continue;
    if (!down_passable(land)) break;
    int digs = 0;
    for (int i = 0; i <= j && digs >= 0; i++) {
      int n = fewest_bricks(s, row + i, col, i == 0 ? j + 1 : j - i + 1);
      digs = n < 0 ? -1 : digs + n;
    }
    if (digs >= 0) way(x + MAP_COLUMNS, DIG_UNITS * digs + 2 * j + 1);
    break;
  }
}

// The sketch's ways out of cell c, given to way(cell, units); the costs of
// one step, so every search over the sketch shares these rules.
template <typename Way>
void sketch_ways(const Sketch& s, int c, bool dig, Way way) {
  const uint8_t* code = s.code;
  int below = code[c + MAP_COLUMNS];
  bool carried = in_set(SUPPORT_CODES, below) || code[c] == CELL_LADDER || code[c] == CELL_BAR;
  if (!carried) {
    if (down_passable(below)) way(c + MAP_COLUMNS, 1);
    return;
  }
  if (passable(code[c - 1])) way(c - 1, 1);
  if (passable(code[c + 1])) way(c + 1, 1);
  if (code[c] == CELL_LADDER && passable(code[c - MAP_COLUMNS])) way(c - MAP_COLUMNS, 1);
  if (down_passable(below)) way(c + MAP_COLUMNS, 1);
  if (below == CELL_BRICK && dig) staircase(s, c, way);
}

}  // namespace

void sketch_codes(const uint8_t* map, const HoleState& hs, Sketch* s) {
  // A plain loop of compares, which the compiler does many cells at a time.
  for (int i = 0; i < MAP_CELLS; i++) s->code[i] = plain_open(map[i]) ? uint8_t(CELL_EMPTY) : map[i];
  for (const Hole& o : hs.hole) {
    if (o.timer == 0 || o.cell < 0 || o.cell >= MAP_CELLS) continue;
    uint8_t& c = s->code[o.cell];
    if (o.timer < HOLE_DUG_AT && c == CELL_SOLID) c = CELL_OPEN_HOLE;          // being dug
    else if (o.timer > HOLE_LASTS && c == CELL_OPEN_HOLE) c = CELL_BRICK;   // about to close
  }
}

void count_rows(Sketch* s) {
  for (int r = 0; r < MAP_ROWS; r++) {
    s->bricks[r][0] = s->walls[r][0] = 0;
    for (int k = 0; k < FIELD_COLUMNS; k++) {
      int code = s->code[r * MAP_COLUMNS + 2 + k];
      s->bricks[r][k + 1] = uint8_t(s->bricks[r][k] + (code == CELL_BRICK));
      s->walls[r][k + 1] = uint8_t(s->walls[r][k] + (code == CELL_SOLID || code == CELL_BORDER));
    }
  }
}

void make_sketch(const uint8_t* map, const HoleState& hs, Sketch* s) {
  sketch_codes(map, hs, s);
  count_rows(s);
}

uint64_t mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9E3779B97F4A7C15ull + (h << 6) + (h >> 2);
  return h;
}

// The caches choose their slots by a few middle bits: every bit of the
// key must reach them.
uint64_t stir(uint64_t key) {
  key ^= key >> 33;
  key *= 0xFF51AFD7ED558CCDull;
  key ^= key >> 33;
  key *= 0xC4CEB9FE1A85EC53ull;
  key ^= key >> 33;
  return key;
}

// Four lanes side by side: the cells' words do not wait on each other.
uint64_t sketch_key(const Sketch& s) {
  uint64_t h[4] = {0x243F6A8885A308D3ull, 0x13198A2E03707344ull, 0xA4093822299F31D0ull, 0x082EFA98EC4E6C89ull};
  int i = 0;
  for (; i + 32 <= MAP_CELLS; i += 32)
    for (int k = 0; k < 4; k++) {
      uint64_t v;
      memcpy(&v, s.code + i + 8 * k, 8);
      h[k] = mix(h[k], v);
    }
  uint64_t tail[4] = {0, 0, 0, 0};
  memcpy(tail, s.code + i, size_t(MAP_CELLS - i));
  for (int k = 0; k < 4; k++) h[k] = mix(h[k], tail[k]);
  uint64_t key = stir(mix(mix(mix(h[0], h[1]), h[2]), h[3]));
  return key ? key : 1;   // 0 marks an empty slot
}

void make_ways(Sketch& s, WayTable* w) {
  count_rows(&s);
  for (int c = 0; c < MAP_CELLS; c++) {
    w->steps[c] = 0;
    w->stair_to[c] = -1;
    if (!visible(c)) continue;
    sketch_ways(s, c, true, [&](int to, int units) {
      if (!visible(to)) return;
      if (units == 1 && w->steps[c] < STEPS) {
        w->step_to[c][w->steps[c]++] = int16_t(to);
      } else {
        w->stair_to[c] = int16_t(to);
        w->stair_units[c] = uint8_t(units);
      }
    });
  }
}

void Frontier::begin(const WayTable& ways, bool digs) {
  w = &ways;
  dig = digs;
  for (int i = 0; i < MAP_CELLS; i++) d[i] = UNREACHED;
  for (int16_t& h : head) h = -1;
  entries = pending = now = 0;
}

void Frontier::run_through(int x) {
  for (; pending > 0 && now <= x; now++) {
    int16_t& h = head[now % RING];
    while (h >= 0) {
      int e = h;
      h = entry_next[e];
      pending--;
      int c = entry_cell[e];
      if (d[c] != now) continue;
      for (int k = 0; k < w->steps[c]; k++) add(w->step_to[c][k], now + 1);
      if (dig && w->stair_to[c] >= 0) add(w->stair_to[c], now + w->stair_units[c]);
    }
  }
}

void distances_over(const WayTable& w, int from, uint16_t* d, bool dig, Frontier* f) {
  f->begin(w, dig);
  if (visible(from)) {
    f->add(from, 0);
    f->run_through(INT32_MAX / 2);
  }
  memcpy(d, f->d, sizeof f->d);
}

int estimate_ticks(const Run& run, int from, int to) {
  if (!visible(from) || !visible(to)) return -1;
  std::unique_ptr<Sketch> s(new Sketch);
  std::unique_ptr<WayTable> w(new WayTable);
  std::unique_ptr<Frontier> f(new Frontier);
  uint16_t d[MAP_CELLS];
  make_sketch(run.field.map, run.holes, s.get());
  make_ways(*s, w.get());
  distances_over(*w, from, d, true, f.get());
  return d[to] == UNREACHED ? -1 : d[to] * UNIT_TICKS;
}
