// SPDX-License-Identifier: GPL-2.0-or-later
// The automatic solver.
//
// Moves. Every state is a whole run taken at a decision point: the hero
// aligned on a cell, carried and free to act. A move (run_macro) holds one
// Action until the next decision point: walking, climbing or hanging until
// the next cell, digging until the tick on which the hero may act again, or
// waiting a few ticks; a fall belongs to the move that began it. Every tick
// goes through the rules' own step, so the enemies, the holes and the clock run
// the game's own code and no rule exists twice here.
//
// Search. A beam over game time: states are filed by their tick count in
// slices of SLICE_TICKS, the slices are worked through in time order, and of
// each slice only the `beam` best states are expanded by every move. Every
// starting phase is a root, so the phase is chosen like any other move (it
// picks the flashing object and the hidden monster's release). States are
// merged by a hash of everything the rules read; one met again later is
// dropped. A narrow beam of 250 gives a first answer within seconds; then
// the beam is searched with widths 2000, 4000, 8000, 16000 while time is
// left (the wider rounds find the runs that lead the enemies around before
// digging). Every escape found bounds the later rounds, whose states that
// cannot beat it are dropped at once; the first wide round ignores the
// narrow one's answer, which only stands in until it has a better one.
//
// Stopping. A round that leaves no state out has seen all there is; one
// whose states left out are all bounded below its best run (score, then the
// fewest ticks they could still take) cannot be bettered by a wider one.
//
// Threads. The states of a slice are expanded in batches; each worker steps
// runs of its own over a share of the batch and judges what the moves lead
// to, then the main thread files the children in the order of their
// parents, so a budget of states gives the same run on any number of them.
//
// Memory. A fixed pool of states and of moves, a fixed seen table and
// fixed caches per worker: the peak does not grow with the time allowed.
//
// Ranking. A state's upper bound is its score plus everything it could still
// collect (the objects left, the flashing bonus while the flashing object may
// still be the first, the prize while the monster can still give it), so
// trapping or killing an enemy costs its 10000 points at once. Its worth is
// that bound less the points that the time still to go will cost (the
// bound itself less what the clock must take in the fewest ticks left). A slice
// keeps no more than a share of its places for one kind of progress (objects
// left, flashing bonus open, prize stage, penalties) or one hero cell, so a
// hope that proves false (a bonus that cannot be had after all) does not
// crowd out the runs that give it up, and a crowd of runs that differ only
// in the enemies' steps does not crowd out other routes.
//
// The time to go. A greedy tour: the flashing object first while it can be,
// then always the nearest target (object, prize, the place to dig a hidden
// monster's brick), then the escape. Distances come from a rough sketch of
// the hero's moves over the cells (walk, climb, hang, fall) with staircases:
// going down through k bricks needs, on the row above them and on each of
// the k rows, a run of open cells one wider than the row below, so every
// hole dug in the right place, while it stays open, shortens the estimate by
// one dig. The first leg is measured on the field as it stands (searched
// only as far as the nearest target); the later legs on the field as the
// level starts.
// The sketch only ranks states: it never decides what happens in a run.
#include "shell/game_run.h"
#include "shell/solver.h"

#include "play/enemies.h"
#include "play/field.h"
#include "play/hero.h"
#include "play/holes.h"
#include "play/scoring.h"
#include "play/tick.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/startup.h"
#include "base/safe_files.h"
#include "shell/user_files.h"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#ifdef __linux__
#include <sched.h>
#endif
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr int WAIT_TICKS = 8;
constexpr int MACRO_MAX_TICKS = 400;   // the longest fall is 15 rows of 12 ticks
constexpr int DIG_LAST_LOCKED = 23;    // the dig timer before the tick that acts again
constexpr int MOVIE_SPARE = 8;         // recordings this close to full are not reproducible

static_assert(WAIT_TICKS > 0, "a wait takes time");

const int MACRO_ACTION[MACRO_COUNT] = {ACTION_UP,       ACTION_DOWN,      ACTION_LEFT,
                                       ACTION_RIGHT,    ACTION_DIG_LEFT,  ACTION_DIG_RIGHT,
                                       ACTION_NONE,     ACTION_DIG_LEFT,  ACTION_DIG_RIGHT};

bool aligned(const Actor& a) { return x_align_step[a.x] == 0 && y_align_step[a.y] == 0; }

struct WayTable;
struct DistanceTable;
struct WaysNow;
struct TourEntry;

// A worker steps runs of its own and keeps its own caches, so workers may
// run side by side in threads. The main thread's worker steps the game's
// run itself (the moves below act on it for the tool and the tests).
struct Worker {
  Run* run = &game_run;
  MovieTail tail{};   // of its run's recording: only its length matters in the search
  Run own_run{};
  // A falling move looks one tick ahead and may take it back.
  Run peek_run{};
  MovieTail peek_tail{};
  WayTable* way_tables = nullptr;
  DistanceTable* distance_tables = nullptr;
  WaysNow* ways = nullptr;
  TourEntry* tours = nullptr;
  long way_hits = 0, way_misses = 0, distance_hits = 0, distance_misses = 0;
};
Worker main_worker;
thread_local Worker* me = &main_worker;

// The main thread plays the winner's moves again into the game's own movie.
bool recording = false;
// ... or, for a search from a run state (a hint), into a list of actions.
std::vector<uint8_t>* action_log = nullptr;
// A search from a run state: its only root, stepped by a worker of its own.
const Run* hint_start = nullptr;
MovieTail hint_tail{};
MovieState peek_movie;
size_t peek_logged = 0;

void peek_save() {
  Worker& w = *me;
  w.peek_run = *w.run;
  w.peek_tail = w.tail;
  if (recording) peek_movie = movie;
  if (action_log) peek_logged = action_log->size();
}

void peek_restore() {
  Worker& w = *me;
  *w.run = w.peek_run;
  w.tail = w.peek_tail;
  if (recording) movie = peek_movie;
  if (action_log) action_log->resize(peek_logged);
}

MacroEnd step(int action, int* ticks) {
  if (recording) {
    headless_frame(action);
  } else {
    if (::step(*me->run, action).acted) record_tail(me->tail, action);
    if (action_log) action_log->push_back(uint8_t(action));
  }
  ++*ticks;
  if (me->run->hero_state.escaped) return MACRO_ESCAPED;
  if (me->run->hero_state.caught) return MACRO_DEAD;
  return MACRO_DECISION;
}

}  // namespace

MacroEnd run_macro(int macro, int* ticks) {
  const Actor& h = me->run->hero_state.hero;
  const TickState& tick_state = me->run->tick_state;
  *ticks = 0;
  if (macro < 0 || macro >= MACRO_COUNT) return MACRO_INVALID;
  int action = MACRO_ACTION[macro];
  int start = cell_at(h.x, h.y);
  MacroEnd e;

  if (macro == MACRO_LATE_DIG_LEFT || macro == MACRO_LATE_DIG_RIGHT) {
    // Before the first move a tick without a command does not pass.
    if (tick_state.awaiting_first_move) return MACRO_INVALID;
    if ((e = step(ACTION_NONE, ticks)) != MACRO_DECISION) return e;
    if (h.flags & ACTOR_FALLING) return MACRO_INVALID;
  }
  if (action == ACTION_DIG_LEFT || action == ACTION_DIG_RIGHT) {
    if ((e = step(action, ticks)) != MACRO_DECISION) return e;
    if (!(h.flags & ACTOR_DIGGING)) return MACRO_INVALID;
    // The locked ticks ignore the command; repeating it keeps the movie short.
    while ((h.flags & ACTOR_DIGGING) && h.timer < DIG_LAST_LOCKED)
      if ((e = step(action, ticks)) != MACRO_DECISION) return e;
    return MACRO_DECISION;
  }
  if (macro == MACRO_WAIT && tick_state.awaiting_first_move) return MACRO_INVALID;

  for (;;) {
    if (*ticks >= MACRO_MAX_TICKS) return MACRO_INVALID;
    int px = h.x, py = h.y;
    if ((e = step(action, ticks)) != MACRO_DECISION) return e;
    bool falling = h.flags & ACTOR_FALLING;
    if (macro != MACRO_WAIT && h.x == px && h.y == py && !falling)
      return (*ticks > 1 && aligned(h)) ? MACRO_DECISION : MACRO_INVALID;
    if (!aligned(h)) continue;
    if (macro == MACRO_WAIT ? *ticks < WAIT_TICKS : cell_at(h.x, h.y) == start) continue;
    if (!falling) return MACRO_DECISION;
    // Falling while aligned: a decision point only if the next tick carries
    // him. A falling tick ignores the command, so it may be kept.
    peek_save();
    int before = *ticks;
    e = step(action, ticks);
    if (e == MACRO_DECISION && (h.flags & ACTOR_FALLING)) continue;
    if (e == MACRO_DEAD && (h.flags & ACTOR_FALLING)) return e;
    peek_restore();
    *ticks = before;
    return MACRO_DECISION;
  }
}

namespace {

// --- The sketch of the hero's moves -----------------------------------------------

constexpr int MAX_DEPTH = 7;         // the deepest staircase looked for
constexpr int HOLE_LASTS = 300;      // an open hole older than this is brick again to the estimate
constexpr uint16_t UNREACHED = 0xFFFF;
constexpr int FAR_UNITS = 400;       // a target the sketch sees no way to
constexpr int RING = 256;            // above the dearest single step of the sketch
constexpr int QUEUE_ENTRIES = 16384;

static_assert(DIG_UNITS * (MAX_DEPTH + 1) * (MAX_DEPTH + 2) / 2 + 2 * MAX_DEPTH + 1 < RING,
              "the bucket ring holds the dearest staircase");

bool visible(int cell) {
  int r = cell / MAP_COLUMNS, c = cell % MAP_COLUMNS;
  return r >= 1 && r <= FIELD_ROWS && c >= 2 && c < 2 + FIELD_COLUMNS;
}

struct Sketch {
  uint8_t code[MAP_CELLS];
  uint8_t bricks[MAP_ROWS][FIELD_COLUMNS + 1];   // per row, bricks left of visible column k
  uint8_t walls[MAP_ROWS][FIELD_COLUMNS + 1];    // cells no staircase can pass
};

// The cells as the sketch sees them; the rows' counts come apart, since
// only a search over a field not met before needs them.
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
  if (below != CELL_BRICK || !dig) return;
  // Staircases down through the bricks below, to the open cell under them.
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

// The ways of every cell of one sketch, found once for all the searches
// over it: up to four steps and one staircase.
constexpr int STEPS = 4;
struct WayTable {
  uint64_t key;
  uint8_t steps[MAP_CELLS];
  int16_t step_to[MAP_CELLS][STEPS];
  int16_t stair_to[MAP_CELLS];   // -1 none
  uint8_t stair_units[MAP_CELLS];
};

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

// Tables of the fields met lately, kept by what they were made from.
constexpr int WAY_SLOTS = 256;

const WayTable& ways_of(Sketch& s, uint64_t key) {
  Worker& me_ = *me;
  if (!me_.way_tables) me_.way_tables = static_cast<WayTable*>(calloc(WAY_SLOTS, sizeof(WayTable)));
  WayTable& w = me_.way_tables[(key >> 17) % WAY_SLOTS];
  if (w.key != key) {
    make_ways(s, &w);
    w.key = key;
    me_.way_misses++;
  } else {
    me_.way_hits++;
  }
  return w;
}

// A search over the sketch in order of cost that goes only as far as it is
// asked: after run_through(x) every cell within x units has its final cost.
// `Toll` gives the extra units to enter a cell (none for a plain search).
struct Frontier {
  const WayTable* w = nullptr;
  bool dig = false;
  uint16_t d[MAP_CELLS];
  int16_t head[RING];
  int16_t entry_cell[QUEUE_ENTRIES];
  int16_t entry_next[QUEUE_ENTRIES];
  int entries = 0, pending = 0, now = 0;

  void begin(const WayTable& ways, bool digs) {
    w = &ways;
    dig = digs;
    for (int i = 0; i < MAP_CELLS; i++) d[i] = UNREACHED;
    for (int16_t& h : head) h = -1;
    entries = pending = now = 0;
  }
  // Cells outside the field are never given: the way table holds none.
  void add(int cell, int cost) {
    if (cost >= d[cell] || entries >= QUEUE_ENTRIES) return;
    d[cell] = uint16_t(cost);
    entry_cell[entries] = int16_t(cell);
    entry_next[entries] = head[cost % RING];
    head[cost % RING] = int16_t(entries++);
    pending++;
  }
  bool done() const { return pending == 0; }
  // Final: the cell's cost can no longer fall.
  bool final(int cell) const { return d[cell] < now || pending == 0; }
  template <typename Toll>
  void run_through(int x, Toll toll) {
    for (; pending > 0 && now <= x; now++) {
      int16_t& h = head[now % RING];
      while (h >= 0) {
        int e = h;
        h = entry_next[e];
        pending--;
        int c = entry_cell[e];
        if (d[c] != now) continue;
        for (int k = 0; k < w->steps[c]; k++) {
          int to = w->step_to[c][k];
          add(to, now + 1 + toll(to, now + 1));
        }
        if (dig && w->stair_to[c] >= 0) {
          int to = w->stair_to[c], cost = now + w->stair_units[c];
          add(to, cost + toll(to, cost));
        }
      }
    }
  }
  void run_through(int x) {
    run_through(x, [](int, int) { return 0; });
  }
};

// Costs in units of a cell's walk from `from` to every cell.
void distances_over(const WayTable& w, int from, uint16_t* d, bool dig) {
  static Frontier f;
  f.begin(w, dig);
  if (visible(from)) {
    f.add(from, 0);
    f.run_through(INT32_MAX / 2);
  }
  memcpy(d, f.d, sizeof f.d);
}

void sketch_distances(const Sketch& s, int from, uint16_t* d, bool dig) {
  static WayTable w;
  static Sketch copy;
  copy = s;
  make_ways(copy, &w);
  distances_over(w, from, d, dig);
}

// The hero's ways from a cell over the field as it stands, kept by field
// and cell, and searched only as far as the states judged so far needed:
// the costs below `reach` are final (all of them once the search is done).
constexpr int DISTANCE_SLOTS = 2048;
constexpr int32_t COMPLETE = INT32_MAX;
struct DistanceTable {
  uint64_t key;
  int32_t reach;
  uint16_t d[MAP_CELLS];
};

struct WaysNow {
  Sketch s;
  Frontier f;
  DistanceTable* t = nullptr;
  bool searching = false;   // f holds the search behind t
  int from = 0;
  uint64_t sketch = 0;      // the key of s

  void begin(int from_cell) {
    Worker& w = *me;
    sketch_codes(w.run->field.map, w.run->holes, &s);
    DistanceTable*& distance_tables = w.distance_tables;
    long& distance_hits = w.distance_hits;
    long& distance_misses = w.distance_misses;
    if (!distance_tables) distance_tables = static_cast<DistanceTable*>(calloc(DISTANCE_SLOTS, sizeof(DistanceTable)));
    // Every bit counts: neighbouring cells differ in the lowest one.
    sketch = sketch_key(s);
    uint64_t key = stir(mix(sketch, uint64_t(from_cell)));
    if (key == 0) key = 1;
    t = &distance_tables[(key >> 19) % DISTANCE_SLOTS];
    from = from_cell;
    searching = false;
    if (t->key == key) {
      distance_hits++;
      return;
    }
    distance_misses++;
    t->key = key;
    restart();
  }
  void restart() {
    f.begin(ways_of(s, sketch), true);
    if (visible(from)) f.add(from, 0);
    searching = true;
  }
  const uint16_t* d() const { return searching ? f.d : t->d; }
  int32_t reach() const { return searching ? (f.done() ? COMPLETE : f.now) : t->reach; }
  bool known(int c) const { return reach() == COMPLETE || d()[c] < reach(); }
  bool complete() const { return reach() == COMPLETE; }
  void further() {
    if (!searching) restart();
    f.run_through(f.now);
  }
  void end() {
    if (!searching) return;
    memcpy(t->d, f.d, sizeof t->d);
    t->reach = reach();
  }
};
WaysNow& ways_here() {
  if (!me->ways) me->ways = new WaysNow;
  return *me->ways;
}

// --- Judging a state -------------------------------------------------------------

constexpr int OBJECT_POINTS = SCORE_OBJECT;
constexpr int FLASHING_EXTRA = SCORE_FLASHING - OBJECT_POINTS;
constexpr int PRIZE_POINTS = SCORE_PRIZE;
constexpr int TIMED_TICKS = 6000;              // the clock costs points for 100 game seconds
constexpr double TICK_POINTS = 100.0 / 60.0;
constexpr int CARRIED_OBJECT_TICKS = 90;       // guess: an object an enemy will put down somewhere
constexpr int RELEASE_TICKS = 24 + 150;        // guess: dig the brick, then lure the monster
constexpr int LURE_TICKS = 150;                // guess: lead the monster into a hole
constexpr int LAID_TRAP_TICKS = 30;            // ... when one lies open beside its way

// Tables of the level at its start.
struct Guide {
  std::vector<uint16_t> to_cell;   // to_cell[from * MAP_CELLS + to], in units
  std::vector<uint16_t> to_exit;   // from a cell to the escape once the ladders stand
  uint64_t generation = 0;         // a new one for every level set up (0: none); the tours kept go with it
};
Guide guide;

// The rest of a tour over the guide, by its starting place and the targets left.
constexpr int TOUR_SLOTS = 8192;
struct TourEntry {
  uint64_t key;
  uint64_t generation;   // of the guide it was made over
  int32_t units;
};

int exit_units(const Sketch& s, const uint16_t* d) {
  int best = UNREACHED;
  for (int c = FIRST_FIELD_CELL; c < FIRST_FIELD_CELL + FIELD_COLUMNS; c++)
    if (s.code[c] == CELL_LADDER && d[c] != UNREACHED) best = std::min(best, d[c] + 1);
  return best;
}

void build_guide(const Run& start) {
  static Sketch plain, revealed;
  static HoleState none;
  make_sketch(start.field.map, none, &plain);
  uint8_t map[MAP_CELLS];
  memcpy(map, start.field.map, MAP_CELLS);
  for (int c = 0; c < MAP_CELLS; c++)
    if (start.field.stored_layout[c] == CELL_ESCAPE_LADDER) map[c] = CELL_LADDER;
  make_sketch(map, none, &revealed);
  guide.generation++;
  guide.to_cell.assign(size_t(MAP_CELLS) * MAP_CELLS, UNREACHED);
  guide.to_exit.assign(MAP_CELLS, UNREACHED);
  static WayTable plain_ways, revealed_ways;
  make_ways(plain, &plain_ways);
  make_ways(revealed, &revealed_ways);
  std::vector<uint16_t> d(MAP_CELLS);
  for (int c = 0; c < MAP_CELLS; c++) {
    if (!visible(c)) continue;
    distances_over(plain_ways, c, guide.to_cell.data() + size_t(c) * MAP_CELLS, true);
    distances_over(revealed_ways, c, d.data(), true);
    guide.to_exit[c] = uint16_t(exit_units(revealed, d.data()));
  }
}

struct Worth {
  float upper;    // the best score this state could still end with
  float eval;     // that less the points the time to go will cost
  int32_t kind;   // states alike in progress share a part of a slice
  int32_t togo;   // the estimated ticks to go
  int32_t least;  // the fewest ticks its run can end in
};

// A lower bound of the ticks to the escape in the runs this search makes:
// the hero moves at most 2 pixels a tick along each axis, takes an object
// only standing on it, and climbs out through the top row from a ladder
// cell he stands on (a move always ends on a whole cell). `takes` are the
// cells of what he must still take: the objects and the prize on the field.
int fewest_ticks_to_escape(const int* takes, int count) {
  const Run& run = *me->run;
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

Worth judge() {
  const Run& run = *me->run;
  const FieldState& field = run.field;
  const EnemyState& enemies = run.enemies;
  const HoleState& holes = run.holes;
  const TickState& tick_state = run.tick_state;
  const Actor& h = run.hero_state.hero;
  const ScoreState& s = run.scoring;
  int here = cell_at(h.x, h.y);

  // Targets: the objects on the field, the prize, and the stages before it.
  int targets[MAP_CELLS];
  int extra_units[MAP_CELLS];
  int count = 0;
  bool prize_on_map = false;
  // Eight cells at a time: most words of the field hold neither.
  constexpr uint64_t ONES = 0x0101010101010101ull, HIGHS = 0x8080808080808080ull;
  auto has_byte = [](uint64_t v, uint8_t b) {
    uint64_t x = v ^ (ONES * b);
    return ((x - ONES) & ~x & HIGHS) != 0;
  };
  for (int i = FIRST_FIELD_CELL; i < MAP_CELLS; i += 8) {
    int n = std::min(8, MAP_CELLS - i);
    if (n == 8) {
      uint64_t v;
      memcpy(&v, field.map + i, 8);
      if (!has_byte(v, CELL_OBJECT) && !has_byte(v, CELL_PRIZE)) continue;
    }
    for (int j = i; j < i + n; j++) {
      int code = field.map[j];
      if (code == CELL_OBJECT || code == CELL_PRIZE) {
        extra_units[count] = 0;
        targets[count++] = j;
      }
      if (code == CELL_PRIZE) prize_on_map = true;
    }
  }
  const int on_field = count;   // the objects and the prize lying on the field
  int carried = 0;
  const Actor* monster = nullptr;
  for (int k = 0; k < enemies.enemy_count; k++) {
    const Actor& e = enemies.enemy[k];
    if (e.flags & ACTOR_HIDDEN) monster = &e;
    else if (e.flags & ACTOR_CARRYING) carried++;
  }
  bool flashing_open = s.flashing_state == 0 && s.flashing.cell >= 0;
  // The prize: 0 lost or none, 1 still in a brick, 2 carried by the monster, 3 on the field.
  int stage = 0;
  int extra_ticks = CARRIED_OBJECT_TICKS * carried;
  if (s.hidden_state == 0) {
    if (prize_on_map) {
      stage = 3;
    } else if (monster && (monster->flags & ACTOR_CARRYING)) {
      stage = 2;
      // The prize will be dropped near the monster: go there.
      int m = cell_at(monster->x, monster->y);
      if (monster->flags & ACTOR_TRAPPED) m -= MAP_COLUMNS;
      extra_units[count] = 0;
      targets[count++] = m;
      // A hole open beside the monster's way (its row, a few cells off) is a trap laid.
      int mrow = monster->y, mx = monster->x;
      if (monster->flags & ACTOR_TRAPPED) mrow -= 24;
      bool laid = false;
      for (const Hole& o : holes.hole)
        if (o.timer > 0 && o.timer < 200 && field.map[o.cell] == CELL_OPEN_HOLE &&
            cell_y(o.cell) == mrow + 24 && std::abs(cell_x(o.cell) - mx) <= 72)
          laid = true;
      extra_ticks += laid ? LAID_TRAP_TICKS : LURE_TICKS;
    } else if (!monster && s.hidden_brick_count > 0) {
      // Dug from beside the cell above the brick.
      for (int k = 0; k < s.hidden_brick_count && k < MAX_HIDDEN_BRICKS; k++) {
        int b = s.hidden_bricks[k];
        for (int spot : {b - MAP_COLUMNS - 1, b - MAP_COLUMNS + 1})
          if (visible(spot) && count < MAP_CELLS) {
            stage = 1;
            extra_units[count] = 2;
            targets[count++] = spot;
          }
      }
      if (stage == 1) extra_ticks += RELEASE_TICKS;
    }
  }
  bool upper_prize = stage > 0;

  // The first leg is measured on the field as it stands, the later legs
  // on the field as the level starts (the guide).
  WaysNow& now = ways_here();
  now.begin(here);
  int tour = 0;
  int cur = here;
  bool first = true;
  auto leg = [&](int to) -> int {
    int d = first ? now.d()[to] : guide.to_cell[size_t(cur) * MAP_CELLS + size_t(to)];
    return d == UNREACHED ? FAR_UNITS : d;
  };
  bool done[MAP_CELLS];
  std::fill(done, done + count, false);
  bool dig_spots_open = stage == 1;
  int left = count;
  // One leg of the greedy tour: to the nearest target left.
  auto next_leg = [&]() {
    int best = -1, best_d = 0;
    for (int k = 0; k < count; k++) {
      if (done[k]) continue;
      bool spot = stage == 1 && extra_units[k] > 0;
      if (spot && !dig_spots_open) continue;
      int d = leg(targets[k]) + extra_units[k];
      if (best < 0 || d < best_d) {
        best = k;
        best_d = d;
      }
    }
    if (best < 0) {
      left = 0;
      return;
    }
    tour += best_d;
    cur = targets[best];
    first = false;
    done[best] = true;
    left--;
    if (stage == 1 && extra_units[best] > 0) {
      // One dig spot is enough.
      dig_spots_open = false;
      for (int k = 0; k < count; k++)
        if (!done[k] && extra_units[k] > 0) {
          done[k] = true;
          left--;
        }
    }
  };
  if (flashing_open) {
    while (!now.known(s.flashing.cell)) now.further();
    tour += leg(s.flashing.cell);
    cur = s.flashing.cell;
    first = false;
    for (int k = 0; k < count; k++)
      if (targets[k] == s.flashing.cell) {
        done[k] = true;
        left--;
      }
  }
  if (!flashing_open && count > 0) {
    // The nearest target and its ties: searched until every target not yet
    // reached would cost more than the best one reached.
    for (;;) {
      int best = FAR_UNITS;
      for (int k = 0; k < count; k++)
        if (now.known(targets[k]) && now.d()[targets[k]] != UNREACHED)
          best = std::min(best, now.d()[targets[k]] + extra_units[k]);
      if (now.complete() || (best < FAR_UNITS && now.reach() > best)) break;
      now.further();
    }
    next_leg();
  }
  if (!first) {
    // The rest of the tour runs over the guide alone: the same place and
    // targets left give the same rest, so it is kept.
    // Small numbers mixed in one after another can cancel out: each is stirred in.
    uint64_t key = stir(0x452821E638D01377ull ^ (uint64_t(cur) * 2 + dig_spots_open));
    for (int k = 0; k < count; k++)
      if (!done[k]) key = stir(key ^ ((uint64_t(targets[k]) * 4 + uint64_t(extra_units[k])) * 0x9E3779B97F4A7C15ull));
    if (!me->tours) me->tours = static_cast<TourEntry*>(calloc(TOUR_SLOTS, sizeof(TourEntry)));
    TourEntry& t = me->tours[(key >> 23) % TOUR_SLOTS];
    if (t.key == key && t.generation == guide.generation) {
      tour += t.units;
    } else {
      int before = tour;
      while (left > 0) next_leg();
      int e = guide.to_exit[size_t(cur)];
      tour += e == UNREACHED ? FAR_UNITS : e;
      t.key = key;
      t.generation = guide.generation;
      t.units = tour - before;
    }
  } else if (s.objects_left == 0) {
    // The nearest top of a ladder, searched as far as it needs.
    int e = UNREACHED;
    for (;;) {
      e = UNREACHED;
      for (int c = FIRST_FIELD_CELL; c < FIRST_FIELD_CELL + FIELD_COLUMNS; c++)
        if (now.s.code[c] == CELL_LADDER && now.known(c) && now.d()[c] != UNREACHED) e = std::min(e, now.d()[c] + 1);
      if (now.complete() || (e != UNREACHED && now.reach() >= e)) break;
      now.further();
    }
    tour += e == UNREACHED ? FAR_UNITS : e;
  } else {
    int e = guide.to_exit[size_t(cur)];
    tour += e == UNREACHED ? FAR_UNITS : e;
  }

  now.end();
  int togo = tour * UNIT_TICKS + extra_ticks;
  double upper = s.score + OBJECT_POINTS * double(s.objects_left) + (flashing_open ? FLASHING_EXTRA : 0) +
                 (upper_prize ? PRIZE_POINTS : 0);
  int elapsed = std::min(s.game_ticks, TIMED_TICKS);
  int end = std::min(s.game_ticks + togo, TIMED_TICKS);
  double eval = upper - TICK_POINTS * (end - elapsed) - 0.01 * togo;
  // The flashing object that the phase chose goes with the kind while it is open.
  int chosen = flashing_open ? s.flashing.cell % 251 : 0;
  int32_t kind = (((s.objects_left * 2 + (flashing_open ? 1 : 0)) * 4 + stage) * 4 + (s.penalties & 3)) * 256 + chosen;
  // The bound: the fewest ticks the escape can still take, and the seconds
  // the clock must take off the score meanwhile.
  int least = fewest_ticks_to_escape(targets, on_field);
  int clock = tick_state.awaiting_first_move ? std::max(0, least - 1) : least;
  double bound = upper - 100.0 * std::min(s.time_bonus, (s.second_ticks + clock) / 60);
  return {float(bound), float(eval), kind, togo, s.game_ticks + least};
}

// --- States --------------------------------------------------------------------------

// Everything the rules read, apart from the clock and the recording.
uint64_t state_hash() {
  const Run& run = *me->run;
  const FieldState& field = run.field;
  const HeroState& hero_state = run.hero_state;
  const EnemyState& enemies = run.enemies;
  const HoleState& holes = run.holes;
  const ScoreState& scoring = run.scoring;
  const TickState& tick_state = run.tick_state;
  uint64_t h = 1469598103934665603ull;
  auto add = [&](const void* data, size_t n) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    size_t i = 0;
    for (; i + 8 <= n; i += 8) {
      uint64_t v;
      memcpy(&v, p + i, 8);
      h = mix(h, v);
    }
    uint64_t v = 0;
    memcpy(&v, p + i, n - i);
    h = mix(h, v ^ n);
  };
  add(field.map, sizeof field.map);
  const Actor& a = hero_state.hero;
  int32_t hero[5] = {a.x, a.y, a.flags, a.grace_dir, a.timer};
  add(hero, sizeof hero);
  int32_t counts[2] = {enemies.enemy_count, enemies.schedule_index};
  add(counts, sizeof counts);
  for (int k = 0; k < enemies.enemy_count && k < MAX_ENEMIES; k++) {
    const Actor& e = enemies.enemy[k];
    int32_t v[6] = {e.x, e.y, e.flags, e.timer, e.hole, e.drop_delay};
    add(v, sizeof v);
  }
  for (const Hole& o : holes.hole) {
    int32_t v[2] = {o.cell, o.timer};
    add(v, sizeof v);
  }
  const ScoreState& s = scoring;
  int32_t v[9] = {s.score + 100 * (100 - s.time_bonus), s.objects_left, s.flashing_state, s.hidden_state,
                  s.penalties, s.hidden_brick_count, s.flashing.cell, tick_state.phase, s.time_bonus > 0};
  add(v, sizeof v);
  add(s.hidden_bricks, sizeof s.hidden_bricks);
  return h;
}

// A run state as the search keeps it: what changes in a run, without the
// layout as stored (the same all run long) and without the recording, which
// the search rebuilds from the moves at the end; only the pair being
// recorded is kept.
// Two spans of the run: its map and occupancy, then everything from the
// hero to the tick state; then the recording's tail.
constexpr size_t FIELD_SPAN = 2 * MAP_CELLS;
constexpr size_t REST_BEGIN = offsetof(Run, hero_state);
constexpr size_t REST_SPAN = offsetof(Run, tick_state) + sizeof(TickState) - REST_BEGIN;
constexpr size_t PACKED_BYTES = FIELD_SPAN + REST_SPAN + sizeof(MovieTail);
static_assert(offsetof(Run, field) == 0 && offsetof(FieldState, map) == 0 &&
                  offsetof(FieldState, occupancy) == MAP_CELLS,
              "the map and the occupancy lead the run");
static_assert(offsetof(Run, enemies) > REST_BEGIN && offsetof(Run, holes) > REST_BEGIN &&
                  offsetof(Run, scoring) > REST_BEGIN && offsetof(Run, sprites) > REST_BEGIN &&
                  offsetof(Run, tick_state) > REST_BEGIN,
              "the hero's state comes first of the parts that change");
static_assert(MOVIE_HEADER == 21, "the phase byte is at 20");
static_assert(sizeof(FieldState) == 3 * MAP_CELLS, "the field is its map, occupancy and stored layout");

void pack_current(uint8_t* out) {
  const uint8_t* run = reinterpret_cast<const uint8_t*>(me->run);
  memcpy(out, run, FIELD_SPAN);
  memcpy(out + FIELD_SPAN, run + REST_BEGIN, REST_SPAN);
  memcpy(out + FIELD_SPAN + REST_SPAN, &me->tail, sizeof(MovieTail));
}

// Makes the packed state the worker's run.
void unpack_into_run(const uint8_t* in) {
  uint8_t* run = reinterpret_cast<uint8_t*>(me->run);
  memcpy(run, in, FIELD_SPAN);
  memcpy(run + REST_BEGIN, in + FIELD_SPAN, REST_SPAN);
  memcpy(&me->tail, in + FIELD_SPAN + REST_SPAN, sizeof(MovieTail));
}

struct Meta {
  int32_t slot;    // packed state
  int32_t trail;   // the move that led here
  int32_t ticks;
  int32_t least;   // the fewest ticks its run can end in
  float eval;
  float upper;
  int32_t kind;
  int32_t cell;
  uint64_t hash;
};

// The moves that led to the states alive: each step is held by the state it
// led to and by the steps after it, and is given back when none holds it.
struct Step {
  int32_t parent;   // -1 at a root, whose move is its phase
  uint8_t move;
  uint8_t holds;
};

// Seen states: hash -> fewest ticks met. A lossy table: a state pushed out
// is merely searched once more.
constexpr size_t SEEN_SLOTS = size_t(1) << 22;
struct SeenEntry {
  uint32_t tag;     // the hash's high half; its low bits chose the slot
  int32_t ticks;
};
uint32_t seen_tag(uint64_t hash) { return uint32_t(hash >> 32) | 1; }

constexpr int SLICE_TICKS = 12;   // one cell's walk

// Memory: a fixed number of states and steps, whatever the time allowed.
constexpr int32_t STATE_POOL = 48000;
constexpr int32_t STEP_POOL = 1 << 22;
constexpr int WIDEST_BEAM = STATE_POOL / 3;   // a wider beam would not fit the pool
static_assert(WIDEST_BEAM >= 8000, "the pool holds the first wide beam");

// A state a move led to, judged by a worker and waiting to be filed; or an
// escape, which is filed as a candidate for the best run.
struct Child {
  int32_t parent;      // its parent's place in the batch
  uint8_t move;
  bool escape;
  int32_t ticks;
  int32_t score;       // of an escape
  bool whole;          // an escape that left nothing out
  uint64_t hash;
  Worth worth;
  int32_t cell;
  size_t packed_at;    // in its worker's packed states
};

struct Search {
  std::vector<uint8_t> store;      // packed states, PACKED_BYTES each
  std::vector<int32_t> free_slots;
  std::vector<std::vector<Meta>> buckets;
  std::vector<Step> steps;
  std::vector<int32_t> free_steps;
  std::vector<SeenEntry> seen;
  int beam = 0;
  size_t slice = 0;   // the slice being expanded
  bool cut = false;   // the beam dropped a state that might still beat the best
  // The best of the states cut: no wider beam finds more than they could.
  float cut_upper = -1e30f;
  int cut_ticks = 0;
  // The best escape.
  bool have_best = false;
  int best_score = 0;
  int best_ticks = 0;
  int32_t best_trail = -1;
  double best_at = 0;
  bool best_whole = false;   // nothing left out: flashing first, prize, no penalty
  // While a batch is filed, its states are copied into their places
  // afterwards, side by side; a place taken twice keeps the last.
  bool defer = false;
  std::vector<std::pair<int32_t, const uint8_t*>> copies;
  std::vector<uint32_t> copy_mark;
  uint32_t copy_round = 0;

  void reset(int width, int max_ticks) {
    beam = width;
    slice = 0;
    for (auto& b : buckets) std::vector<Meta>().swap(b);
    buckets.assign(size_t(max_ticks / SLICE_TICKS + 2), {});
    free_slots.clear();
    store.clear();
    store.reserve(size_t(STATE_POOL) * PACKED_BYTES);
    steps.clear();
    free_steps.clear();
    seen.assign(SEEN_SLOTS, SeenEntry{0, 0});
    cut = false;
    cut_upper = -1e30f;
    cut_ticks = 0;
    best_trail = -1;
  }
  bool full() const { return free_slots.empty() && store.size() >= size_t(STATE_POOL) * PACKED_BYTES; }
  int32_t take() {
    if (!free_slots.empty()) {
      int32_t id = free_slots.back();
      free_slots.pop_back();
      return id;
    }
    store.resize(store.size() + PACKED_BYTES);
    return int32_t(store.size() / PACKED_BYTES - 1);
  }
  uint8_t* slot(int32_t id) { return store.data() + size_t(id) * PACKED_BYTES; }

  int32_t new_step(int32_t parent, int move) {
    int32_t id;
    if (!free_steps.empty()) {
      id = free_steps.back();
      free_steps.pop_back();
      steps[size_t(id)] = {parent, uint8_t(move), 1};
    } else {
      id = int32_t(steps.size());
      steps.push_back({parent, uint8_t(move), 1});
    }
    if (parent >= 0) steps[size_t(parent)].holds++;
    return id;
  }
  void let_go(int32_t id) {
    while (id >= 0 && --steps[size_t(id)].holds == 0) {
      free_steps.push_back(id);
      id = steps[size_t(id)].parent;
    }
  }
  // Gives a state's place and its hold on its moves back.
  void release(const Meta& m) {
    free_slots.push_back(m.slot);
    let_go(m.trail);
  }
  // A state the beam leaves out: a wider beam might find what it would.
  void drop(const Meta& m) {
    note_cut(m.upper, m.least);
    release(m);
  }
  void note_cut(float upper, int ticks) {
    cut = true;
    if (upper > cut_upper || (upper == cut_upper && ticks < cut_ticks)) {
      cut_upper = upper;
      cut_ticks = ticks;
    }
  }

  SeenEntry& seen_at(uint64_t hash) { return seen[size_t(hash >> 7) & (SEEN_SLOTS - 1)]; }
  bool stale(const Meta& m) {
    SeenEntry& e = seen_at(m.hash);
    return e.tag == seen_tag(m.hash) && e.ticks < m.ticks;
  }
  bool hopeless(float upper, int ticks) const {
    if (!have_best) return false;
    return upper < best_score || (upper == best_score && ticks >= best_ticks);
  }
  // Nothing cut could beat the best: a wider beam finds no better run.
  bool bound_proves_best() const { return have_best && (!cut || hopeless(cut_upper, cut_ticks)); }

  // Keeps at most keep of the sound states, best first: a share of the
  // places for each kind of progress and each hero cell, then the best of
  // the rest.
  void select(std::vector<Meta>* list, size_t keep) {
    std::vector<Meta> sound;
    sound.reserve(list->size());
    for (const Meta& m : *list) {
      if (stale(m) || hopeless(m.upper, m.least)) release(m);
      else sound.push_back(m);
    }
    // Ties go by the state's hash, so the order never depends on how the
    // list was filled.
    auto better = [](const Meta& a, const Meta& b) {
      return a.eval > b.eval;
    };
    std::sort(sound.begin(), sound.end(), better);
    if (sound.size() > keep) {
      // First the best few of every kind, then the best by worth with at
      // most cell_share of one kind on one cell, then the rest by worth.
      size_t reserve = std::max<size_t>(2, keep / 32);
      size_t cell_share = std::max<size_t>(2, keep / 24);
      std::unordered_map<int32_t, size_t> kinds;
      std::unordered_map<int64_t, size_t> cells;
      std::vector<char> taken(sound.size(), 0);
      std::vector<Meta> chosen;
      chosen.reserve(keep);
      for (size_t i = 0; i < sound.size() && chosen.size() < keep; i++) {
        size_t& k = kinds[sound[i].kind];
        size_t& c = cells[int64_t(sound[i].cell) * (int64_t(1) << 32) + sound[i].kind];
        if (k < reserve && c < cell_share) {
          k++;
          c++;
          taken[i] = 1;
          chosen.push_back(sound[i]);
        }
      }
      for (size_t i = 0; i < sound.size() && chosen.size() < keep; i++) {
        if (taken[i]) continue;
        size_t& c = cells[int64_t(sound[i].cell) * (int64_t(1) << 32) + sound[i].kind];
        if (c < cell_share) {
          c++;
          taken[i] = 1;
          chosen.push_back(sound[i]);
        }
      }
      for (size_t i = 0; i < sound.size() && chosen.size() < keep; i++)
        if (!taken[i]) {
          taken[i] = 1;
          chosen.push_back(sound[i]);
        }
      for (size_t i = 0; i < sound.size(); i++)
        if (!taken[i]) drop(sound[i]);
      std::sort(chosen.begin(), chosen.end(), better);
      sound.swap(chosen);
    }
    list->swap(sound);
  }

  // With the pool full, every slice ahead keeps only what its beam would
  // take of it anyway.
  void make_room() {
    for (size_t b = slice + 1; b < buckets.size(); b++)
      if (buckets[b].size() > size_t(beam)) select(&buckets[b], size_t(beam));
  }

  // Judges the worker's current run state as a child reached by a move:
  // false when it is met already or can never beat the best run. Reads the
  // search and changes nothing in it, so workers may do this side by side.
  bool judge_child(Child* c, std::vector<uint8_t>* packed) const {
    const Run& run = *me->run;
    c->ticks = run.scoring.game_ticks;
    if (size_t(c->ticks / SLICE_TICKS) >= buckets.size()) return false;
    c->hash = state_hash();
    // Few states are met again: the entry is fetched while the state is judged.
    const SeenEntry& e = seen[size_t(c->hash >> 7) & (SEEN_SLOTS - 1)];
    __builtin_prefetch(&e);
    c->worth = judge();
    if (e.tag == seen_tag(c->hash) && e.ticks <= c->ticks) return false;
    if (hopeless(c->worth.upper, c->worth.least)) return false;
    c->cell = cell_at(run.hero_state.hero.x, run.hero_state.hero.y);
    c->packed_at = packed->size();
    packed->resize(packed->size() + PACKED_BYTES);
    pack_current(packed->data() + c->packed_at);
    return true;
  }

  // Files a judged state, reached by `move` from `parent` (-1: a root).
  void add(const Child& c, const uint8_t* packed, int32_t parent) {
    int ticks = c.ticks;
    size_t b = size_t(ticks / SLICE_TICKS);
    if (b >= buckets.size()) return;
    SeenEntry& e = seen_at(c.hash);
    if (e.tag == seen_tag(c.hash) && e.ticks <= ticks && parent >= 0) return;
    const Worth& w = c.worth;
    if (hopeless(w.upper, w.least)) return;
    if (full()) make_room();
    if (full() || (free_steps.empty() && steps.size() >= size_t(STEP_POOL))) {
      note_cut(w.upper, w.least);
      return;
    }
    e.tag = seen_tag(c.hash);
    e.ticks = ticks;
    Meta m;
    m.slot = take();
    if (defer) copies.push_back({m.slot, packed});
    else memcpy(slot(m.slot), packed, PACKED_BYTES);
    m.trail = new_step(parent, c.move);
    m.ticks = ticks;
    m.least = w.least;
    m.eval = w.eval;
    m.upper = w.upper;
    m.kind = w.kind;
    m.cell = c.cell;
    m.hash = c.hash;
    auto& bucket = buckets[b];
    bucket.push_back(m);
    if (bucket.size() > size_t(3 * beam) + 64) select(&bucket, size_t(beam));
  }
};

bool hidden_brick_beside(const Run& s, int dir) {
  const Actor& h = s.hero_state.hero;
  int brick = cell_at(h.x, h.y) + dir + MAP_COLUMNS;
  for (int k = 0; k < s.scoring.hidden_brick_count && k < MAX_HIDDEN_BRICKS; k++)
    if (s.scoring.hidden_bricks[k] == brick) return true;
  return false;
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// What the progress line shows, and when it was last shown.
struct Progress {
  bool on = false;
  double shown_at = 0;
  long shown_states = 0;
  int round = 0;
  bool had = false;   // the best of the earlier rounds
  int had_score = 0, had_ticks = 0;
};

void show_progress(Progress& p, const Search& S, double now, long expanded, bool final_line) {
  if (!p.on || (!final_line && now - p.shown_at < 1.0)) return;
  double rate = now > p.shown_at ? double(expanded - p.shown_states) / (now - p.shown_at) : 0;
  char best[64];
  bool have = S.have_best, earlier = p.had && (!have || p.had_score > S.best_score ||
                                                (p.had_score == S.best_score && p.had_ticks < S.best_ticks));
  if (earlier) snprintf(best, sizeof best, "escaped score=%d ticks=%d", p.had_score, p.had_ticks);
  else if (have) snprintf(best, sizeof best, "escaped score=%d ticks=%d", S.best_score, S.best_ticks);
  else snprintf(best, sizeof best, "none yet");
  fprintf(stderr, "solve: %.0fs best %s, %.0f states/s, round %d (beam %d) at %.1f game s\n", now, best, rate,
          p.round + 1, S.beam, double(S.slice * SLICE_TICKS) / 60.0);
  fflush(stderr);
  p.shown_at = now;
  p.shown_states = expanded;
}

struct Search;
struct Output;
void expand(const Search& S, const std::vector<Meta>& list, size_t lo, size_t hi, Output* out);

// What a worker's moves led to in one batch.
struct Output {
  std::vector<Child> children;
  std::vector<uint8_t> packed;
};

// The workers of a search: the main thread's and one per helper thread,
// which waits between batches. A batch is cut into chunks of parents that
// the workers take in turn; each chunk's children are filed in chunk
// order, so the order never depends on who expanded what.
constexpr size_t CHUNK = 8;
struct Crew {
  std::vector<Worker*> workers;   // workers[0] is the main thread's
  std::vector<Output> out;        // per worker
  struct Chunk {
    uint32_t worker, first, last;   // its children out[worker].children[first, last)
  };
  std::vector<Chunk> chunks;
  std::vector<std::thread> threads;
  std::mutex m;
  std::condition_variable go, finished;
  uint64_t batch = 0;   // counts the batches handed out
  bool quit = false;
  int busy = 0;
  // The batch being expanded.
  const Search* search = nullptr;
  const std::vector<Meta>* list = nullptr;
  size_t lo = 0, hi = 0;
  std::atomic<size_t> next{0};
  // ... or the packed states being copied into their places.
  bool copying = false;
  const std::vector<std::pair<int32_t, const uint8_t*>>* copies = nullptr;
  uint8_t* store = nullptr;
  static constexpr size_t COPY_CHUNK = 64;

  void start(int count) {
    stop();
    workers.assign(1, &main_worker);
    for (int i = 1; i < count; i++) workers.push_back(new Worker);
    // Helpers step copies of the run the search starts from.
    for (size_t i = 1; i < workers.size(); i++) {
      Worker& w = *workers[i];
      w.own_run = *main_worker.run;
      w.run = &w.own_run;
    }
    out.assign(workers.size(), {});
    quit = false;
    // A helper waits for the first batch after the ones handed out so far.
    uint64_t handed = batch;
    for (size_t i = 1; i < workers.size(); i++) threads.emplace_back([this, i, handed] { serve(i, handed); });
  }
  // The helpers go with their caches; the main thread's worker stays.
  void stop() {
    {
      std::lock_guard<std::mutex> l(m);
      quit = true;
    }
    go.notify_all();
    for (std::thread& t : threads) t.join();
    threads.clear();
    for (size_t i = 1; i < workers.size(); i++) {
      Worker* w = workers[i];
      free(w->way_tables);
      free(w->distance_tables);
      free(w->tours);
      delete w->ways;
      delete w;
    }
    workers.assign(1, &main_worker);
    std::vector<Output>().swap(out);
  }
  void serve(size_t i, uint64_t done_batch) {
    me = workers[i];
    for (;;) {
      {
        std::unique_lock<std::mutex> l(m);
        go.wait(l, [&] { return quit || batch != done_batch; });
        if (quit) return;
        done_batch = batch;
      }
      work(i);
      std::lock_guard<std::mutex> l(m);
      if (--busy == 0) finished.notify_one();
    }
  }
  void work(size_t i) {
    if (copying) {
      for (;;) {
        size_t c = next.fetch_add(1);
        if (c * COPY_CHUNK >= copies->size()) return;
        size_t end = std::min(copies->size(), (c + 1) * COPY_CHUNK);
        for (size_t k = c * COPY_CHUNK; k < end; k++)
          if ((*copies)[k].second) memcpy(store + size_t((*copies)[k].first) * PACKED_BYTES, (*copies)[k].second, PACKED_BYTES);
      }
    }
    Output& o = out[i];
    o.children.clear();
    o.packed.clear();
    for (;;) {
      size_t c = next.fetch_add(1);
      if (c >= chunks.size()) return;
      size_t a = lo + c * CHUNK, b = std::min(hi, a + CHUNK);
      uint32_t first = uint32_t(o.children.size());
      expand(*search, *list, a, b, &o);
      chunks[c] = {uint32_t(i), first, uint32_t(o.children.size())};
    }
  }
  // Expands list[from, to) on every worker; returns when all is done.
  void run_batch(const Search& S, const std::vector<Meta>& parents, size_t from, size_t to) {
    search = &S;
    list = &parents;
    lo = from;
    hi = to;
    chunks.assign((to - from + CHUNK - 1) / CHUNK, Chunk{0, 0, 0});
    copying = false;
    run_all();
  }
  // Copies the packed states (a null source: none) into their places.
  void run_copies(const std::vector<std::pair<int32_t, const uint8_t*>>& list_, uint8_t* to) {
    copies = &list_;
    store = to;
    copying = true;
    run_all();
    copying = false;
  }
  void run_all() {
    next = 0;
    if (!threads.empty()) {
      {
        std::lock_guard<std::mutex> l(m);
        busy = int(threads.size());
        batch++;
      }
      go.notify_all();
    }
    work(0);
    if (!threads.empty()) {
      std::unique_lock<std::mutex> l(m);
      finished.wait(l, [&] { return busy == 0; });
    }
  }
};
Crew crew;

constexpr size_t BATCH = 1024;     // states expanded between two fillings of the beam
constexpr int MAX_THREADS = 64;

// Expands the parents list[lo, hi) by every move on the calling thread's worker.
// The children are added to `out`.
void expand(const Search& S, const std::vector<Meta>& list, size_t lo, size_t hi, Output* out) {
  Run& run = *me->run;
  for (size_t k = lo; k < hi; k++) {
    const uint8_t* parent = S.store.data() + size_t(list[k].slot) * PACKED_BYTES;
    unpack_into_run(parent);
    bool late_left = hidden_brick_beside(run, -1), late_right = hidden_brick_beside(run, +1);
    for (int mv = 0; mv < MACRO_COUNT; mv++) {
      if (mv == MACRO_LATE_DIG_LEFT && !late_left) continue;
      if (mv == MACRO_LATE_DIG_RIGHT && !late_right) continue;
      if (mv > 0) unpack_into_run(parent);
      int ticks = 0;
      MacroEnd e = run_macro(mv, &ticks);
      if (me->tail.cursor > MOVIE_CAPACITY - MOVIE_SPARE) continue;
      Child c{};
      c.parent = int32_t(k);
      c.move = uint8_t(mv);
      if (e == MACRO_ESCAPED) {
        const ScoreState& sc = run.scoring;
        c.escape = true;
        c.score = sc.score;
        c.ticks = sc.game_ticks;
        c.whole = sc.flashing_state != 0 && sc.hidden_state != 0 && sc.penalties == 0;
        out->children.push_back(c);
      } else if (e == MACRO_DECISION && S.judge_child(&c, &out->packed)) {
        out->children.push_back(c);
      }
    }
  }
}

// Expands list[lo, hi) on every worker, each a run of the parents in turn,
// then files the children in the order one worker alone would have.
void expand_batch(Search& S, const std::vector<Meta>& list, size_t lo, size_t hi,
                  std::chrono::steady_clock::time_point t0) {
  crew.run_batch(S, list, lo, hi);
  for (size_t k = lo; k < hi; k++) S.free_slots.push_back(list[k].slot);   // their moves stay held
  S.defer = true;
  S.copies.clear();
  for (const Crew::Chunk& chunk : crew.chunks) {
    const Output& o = crew.out[chunk.worker];
    for (uint32_t j = chunk.first; j < chunk.last; j++) {
      const Child& c = o.children[j];
      // The seen table is far bigger than the caches: ask for the next entries early.
      if (j + 4 < chunk.last) __builtin_prefetch(&S.seen_at(o.children[j + 4].hash));
      int32_t trail = list[size_t(c.parent)].trail;
      if (!c.escape) {
        S.add(c, o.packed.data() + c.packed_at, trail);
        continue;
      }
      if (!S.have_best || c.score > S.best_score || (c.score == S.best_score && c.ticks < S.best_ticks)) {
        S.have_best = true;
        S.best_score = c.score;
        S.best_ticks = c.ticks;
        S.let_go(S.best_trail);
        S.best_trail = S.new_step(trail, c.move);
        S.best_at = since(t0);
        S.best_whole = c.whole;
      }
    }
  }
  for (size_t k = lo; k < hi; k++) S.let_go(list[k].trail);
  S.defer = false;
  // The last copy into a place wins: the earlier ones are dropped.
  S.copy_mark.resize(size_t(STATE_POOL), 0);
  if (++S.copy_round == 0) {
    std::fill(S.copy_mark.begin(), S.copy_mark.end(), 0);
    S.copy_round = 1;
  }
  for (size_t k = S.copies.size(); k-- > 0;) {
    uint32_t& mark = S.copy_mark[size_t(S.copies[k].first)];
    if (mark == S.copy_round) S.copies[k].second = nullptr;
    else mark = S.copy_round;
  }
  crew.run_copies(S.copies, S.store.data());
}

// One round of the beam at one width; false when a limit stopped it.
bool search_round(Search& S, int level, const SolveLimits& limits, std::chrono::steady_clock::time_point t0,
                  long* expanded, bool trace, Progress& progress) {
  int first = std::clamp(limits.first_phase, 0, 23), last = std::clamp(limits.last_phase, first, 23);
  me = &main_worker;
  std::vector<uint8_t> root;
  if (hint_start) first = last = 0;
  for (int phase = first; phase <= last; phase++) {
    if (hint_start) {
      *main_worker.run = *hint_start;
      main_worker.tail = hint_tail;
    } else {
      if (!headless_begin(level, false, phase)) return true;
      main_worker.tail = movie_tail();
    }
    Child c{};
    c.move = uint8_t(phase);
    const Run& now = *main_worker.run;   // the game's run only when solving a level
    c.ticks = now.scoring.game_ticks;
    c.hash = state_hash();
    c.worth = judge();
    c.cell = cell_at(now.hero_state.hero.x, now.hero_state.hero.y);
    root.assign(PACKED_BYTES, 0);
    pack_current(root.data());
    S.add(c, root.data(), -1);
  }
  for (size_t b = 0; b < S.buckets.size(); b++) {
    S.slice = b;
    size_t kept = 0;
    while (!S.buckets[b].empty() && kept < size_t(S.beam)) {
      std::vector<Meta> list;
      list.swap(S.buckets[b]);
      S.select(&list, size_t(S.beam) - kept);
      static int every = getenv("BURK_SOLVER_TRACE") ? atoi(getenv("BURK_SOLVER_TRACE")) : 10;
      if (trace && !list.empty() && kept == 0 && b % size_t(std::max(1, every)) == 0) {
        const Meta& m = list[0];
        unpack_into_run(S.slot(m.slot));
        const ScoreState& sc = scoring;
        const Actor& hh = hero_state.hero;
        int c = cell_at(hh.x, hh.y);
        fprintf(stderr,
                "beam=%d t=%d states=%zu eval=%.0f upper=%.0f score=%d left=%d flash=%d hidden=%d pen=%d "
                "at=r%d,c%d best=%d\n",
                S.beam, m.ticks, list.size(), double(m.eval), double(m.upper), sc.score, sc.objects_left,
                sc.flashing_state, sc.hidden_state, sc.penalties, c / MAP_COLUMNS, c % MAP_COLUMNS - 2,
                S.best_score);
      }
      for (size_t k = 0; k < list.size();) {
        double now = since(t0);
        long room = limits.expansions > 0 ? limits.expansions - *expanded : long(BATCH);
        if (now > limits.seconds || room <= 0) {
          for (size_t r = k; r < list.size(); r++) S.release(list[r]);
          return false;
        }
        show_progress(progress, S, now, *expanded, false);
        size_t n = std::min({BATCH, list.size() - k, size_t(room)});
        expand_batch(S, list, k, k + n, t0);
        k += n;
        kept += n;
        *expanded += long(n);
      }
    }
    for (const Meta& m : S.buckets[b]) S.drop(m);
    std::vector<Meta>().swap(S.buckets[b]);
  }
  return true;
}

}  // namespace

void estimate_setup(const Run& start) { build_guide(start); }

float estimate_worth(bool fresh) {
  me = &main_worker;
  if (fresh && main_worker.distance_tables) memset(main_worker.distance_tables, 0, DISTANCE_SLOTS * sizeof(DistanceTable));
  return judge().eval;
}

int estimate_ticks(int from, int to) {
  if (!visible(from) || !visible(to)) return -1;
  static Sketch s;
  static uint16_t d[MAP_CELLS];
  make_sketch(field.map, holes, &s);
  sketch_distances(s, from, d, true);
  return d[to] == UNREACHED ? -1 : d[to] * UNIT_TICKS;
}

ReplayResult result_now(int level, int outcome) { return run_result(game_run, level, outcome, scoring.score); }

const char* stop_name(int stop) {
  static const char* const names[] = {"seconds", "states", "bound", "exhausted", "widest", "idle", "beam"};
  return stop >= 0 && stop < int(sizeof names / sizeof names[0]) ? names[stop] : "?";
}

namespace {

bool solve_core(int level, const SolveLimits& limits, SolveResult* result) {
  auto t0 = std::chrono::steady_clock::now();
  *result = SolveResult{};
  int first = std::clamp(limits.first_phase, 0, 23);
  if (!hint_start && !headless_begin(level, false, first)) {
    result->seconds = since(t0);
    return false;
  }
  static Run start;
  start = hint_start ? *hint_start : game_run;
  if (hint_start) {
    // The game's run stays the player's: the search steps a run of its own.
    main_worker.own_run = *hint_start;
    main_worker.run = &main_worker.own_run;
  }
  build_guide(start);
  int threads = limits.threads;
  if (threads <= 0) {
#ifdef __linux__
    cpu_set_t cpus;
    threads = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
#else
    threads = 1;
#endif
  }
  crew.start(std::clamp(threads, 1, MAX_THREADS));
  result->threads = int(crew.workers.size());

  // BURK_SOLVER_TRACE=N: the best state of every Nth slice and each round on stderr, for tuning.
  bool trace = getenv("BURK_SOLVER_TRACE") != nullptr;
  static Search search;
  Search& S = search;
  S.have_best = false;
  Progress progress;
  progress.on = limits.progress;
  // The winning moves of the best round, kept across rounds.
  std::vector<uint8_t> best_moves;
  int best_phase = 0;
  long expanded = 0;
  // A narrow round first gives an answer within seconds; the wide round
  // after it searches unbounded by that answer, as a round of its own.
  int last_beam = std::min(limits.last_beam, WIDEST_BEAM);
  bool quick = limits.beam <= 0 && limits.quick_beam > 0 && limits.quick_beam < limits.first_beam;
  int width = limits.beam > 0 ? std::min(limits.beam, WIDEST_BEAM)
              : quick        ? limits.quick_beam
                             : std::clamp(limits.first_beam, 1, WIDEST_BEAM);
  int idle_rounds = 0;
  for (int round = 0;; round++) {
    S.reset(width, std::max(1, limits.max_ticks));
    progress.round = round;
    bool fresh = quick && round == 1;
    bool had = S.have_best;
    int had_score = S.best_score, had_ticks = S.best_ticks;
    bool had_whole = S.best_whole;
    if (fresh) S.have_best = false;
    bool complete = search_round(S, level, limits, t0, &expanded, trace, progress);
    result->widest_beam = width;
    bool better = S.best_trail >= 0 && (!had || S.best_score > had_score ||
                                        (S.best_score == had_score && S.best_ticks < had_ticks));
    if (better) {
      std::vector<uint8_t> moves;
      int32_t t = S.best_trail;
      for (; S.steps[size_t(t)].parent >= 0; t = S.steps[size_t(t)].parent) moves.push_back(S.steps[size_t(t)].move);
      best_phase = S.steps[size_t(t)].move;
      std::reverse(moves.begin(), moves.end());
      best_moves = moves;
      result->found_seconds = S.best_at;
      idle_rounds = 0;
    } else {
      S.have_best = had;
      S.best_score = had_score;
      S.best_ticks = had_ticks;
      S.best_whole = had_whole;
      if (round > 0) idle_rounds++;
    }
    progress.had = S.have_best;
    progress.had_score = S.best_score;
    progress.had_ticks = S.best_ticks;
    // A fresh round proves nothing of the narrow answer it ignored.
    bool proven = complete && !(fresh && !better) && S.bound_proves_best();
    if (trace)
      fprintf(stderr, "round beam=%d done=%d best=%d ticks=%d expanded=%ld at %.1fs; ways %ld/%ld, distances %ld/%ld hit\n",
              width, complete, S.best_score, S.best_ticks, expanded, since(t0), main_worker.way_hits,
              main_worker.way_hits + main_worker.way_misses, main_worker.distance_hits,
              main_worker.distance_hits + main_worker.distance_misses);
    if (!complete) {
      result->stop = limits.expansions > 0 && expanded >= limits.expansions ? STOP_STATES : STOP_SECONDS;
      break;
    }
    // A round that dropped nothing has seen every state a wider one would;
    // one whose dropped states could not beat its best run cannot be bettered.
    if (!S.cut) {
      result->stop = STOP_EXHAUSTED;
      break;
    }
    if (proven) {
      result->stop = STOP_BOUND;
      break;
    }
    if (limits.beam > 0) {
      result->stop = STOP_ONE_BEAM;
      break;
    }
    if (width >= last_beam) {
      result->stop = STOP_WIDEST;
      break;
    }
    // Two wider beams found no faster way to a run that leaves nothing out,
    // or four found nothing better at all: enough.
    if (idle_rounds >= (S.best_whole ? 2 : 4)) {
      result->stop = STOP_IDLE;
      break;
    }
    width = fresh || !quick || round > 0 ? std::min(width * 2, last_beam) : std::clamp(limits.first_beam, 1, WIDEST_BEAM);
  }
  show_progress(progress, S, since(t0), expanded, true);
  crew.stop();
  me = &main_worker;
  if (hint_start) {
    // The actions of the best run, played again from the start state.
    main_worker.own_run = *hint_start;
    main_worker.tail = hint_tail;
    result->actions.clear();
    action_log = &result->actions;
    MacroEnd e = MACRO_DECISION;
    if (S.have_best)
      for (uint8_t mv : best_moves) {
        int ticks = 0;
        e = run_macro(mv, &ticks);
        if (e != MACRO_DECISION) break;
      }
    action_log = nullptr;
    const ScoreState& sc = main_worker.own_run.scoring;
    bool same = S.have_best && e == MACRO_ESCAPED && sc.score == S.best_score && sc.game_ticks == S.best_ticks;
    if (same) {
      result->solved = true;
      result->result = run_result(main_worker.own_run, level, OUTCOME_ESCAPED, sc.score);
    }
    main_worker.run = &game_run;
    S.reset(1, 1);
    std::vector<SeenEntry>().swap(S.seen);
    std::vector<uint8_t>().swap(S.store);
    std::vector<Step>().swap(S.steps);
    result->expanded = expanded;
    result->seconds = since(t0);
    return same;
  }
  S.reset(1, 1);
  std::vector<SeenEntry>().swap(S.seen);
  std::vector<uint8_t>().swap(S.store);
  std::vector<Step>().swap(S.steps);
  result->expanded = expanded;
  result->seconds = since(t0);
  if (!S.have_best) return false;

  // The recording, rebuilt by the same moves from the start.
  headless_begin(level, false, best_phase);
  MacroEnd e = MACRO_DECISION;
  recording = true;
  for (uint8_t mv : best_moves) {
    int ticks = 0;
    e = run_macro(mv, &ticks);
    if (e != MACRO_DECISION) break;
  }
  recording = false;
  if (e != MACRO_ESCAPED || scoring.score != S.best_score || scoring.game_ticks != S.best_ticks) return false;
  result->solved = true;
  result->phase = best_phase;
  result->result = result_now(level, OUTCOME_ESCAPED);
  int length = movie.movie_cursor + 2;
  result->movie.assign(movie.movie_buffer, movie.movie_buffer + length);
  return true;
}

}  // namespace

bool solve_level(int level, const SolveLimits& limits, SolveResult* result) {
  hint_start = nullptr;
  return solve_core(level, limits, result);
}

bool solve_from(const Run& start, const MovieTail& tail, const SolveLimits& limits, SolveResult* result) {
  hint_start = &start;
  hint_tail = tail;
  bool found = solve_core(start.level, limits, result);
  hint_start = nullptr;
  return found;
}

