// The automatic solver.
//
// How it searches. Every state is a whole run (RunSnapshot) taken at a
// decision point: the hero aligned on a cell, carried and free to act. A move
// (run_macro) holds one Action until the next decision point: walking,
// climbing or hanging until the next cell, digging until the tick on which
// the hero may act again, or waiting a few ticks; a fall belongs to the move
// that began it. Every tick goes through headless_frame, so the enemies, the
// holes and the clock run the game's own code and no rule exists twice here.
//
// The search is a beam over game time: states are filed by their tick count
// in slices of BUCKET_TICKS, the slices are worked through in time order,
// and of each slice only the `beam` best states are expanded. Every starting
// phase gives one root, so the phase is chosen like any other move. States
// are merged by a hash of everything the rules read (field, actors, holes,
// score apart from the clock, phase): a state met again later is dropped.
//
// A state's worth is the score it could still reach (the objects left, the
// flashing bonus while the flashing object is still the first, the hidden
// monster's prize while it can still be had) less the time a greedy tour
// would take: to the flashing object first, then from each target to the
// nearest next one, then to the escape. Tour distances come from a map of
// moves between cells built once per level by running the same moves from
// every cell with the enemies taken out. Escaped runs are kept by score,
// then by ticks; states that cannot beat the best escape are dropped, and the
// search ends when no state is left or a limit is reached.
#include "tools/tool/solver.h"
#include "tools/tool/tool.h"

#include "play/enemies.h"
#include "play/field.h"
#include "play/hero.h"
#include "play/holes.h"
#include "play/scoring.h"
#include "play/snapshot.h"
#include "play/tick.h"
#include "shell/level_store.h"
#include "shell/movie.h"
#include "shell/startup.h"
#include "shell/user_files.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <queue>
#include <unistd.h>
#include <unordered_map>

namespace {

constexpr int WAIT_TICKS = 8;
constexpr int MACRO_MAX_TICKS = 400;   // the longest fall is 15 rows of 12 ticks
constexpr int DIG_LAST_LOCKED = 23;    // the dig timer before the tick that acts again
constexpr int BUCKET_TICKS = 12;       // one cell's walk
constexpr int FAR = 3000;              // tour length of a target that cannot be reached
constexpr int EXIT_NODE = MAP_CELLS;   // the escape, as a node of the move map
constexpr int NODES = MAP_CELLS + 1;
constexpr int MOVIE_SPARE = 8;         // recordings this close to full are not reproducible
constexpr double TICK_COST = 100.0 / 60.0;   // points a tick costs in the first 100 seconds
constexpr int HIDDEN_CHASE_TICKS = 240;      // guess: luring the monster into a hole
constexpr int CARRIED_OBJECT_TICKS = 120;    // guess: an object an enemy will put down

constexpr int DIG_COST = 30;                 // a dig and the steps around it

constexpr int HOLE_USEFUL_TICKS = 300;      // a hole older than this closes before it helps

constexpr int OBJECT_POINTS = 250;
constexpr int FLASHING_EXTRA = 8000 - OBJECT_POINTS;
constexpr int PRIZE_POINTS = 10000;

static_assert(BUCKET_TICKS > 0 && WAIT_TICKS > 0, "moves take time");

const int MACRO_ACTION[MACRO_COUNT] = {ACTION_UP,       ACTION_DOWN,      ACTION_LEFT,
                                       ACTION_RIGHT,    ACTION_DIG_LEFT,  ACTION_DIG_RIGHT,
                                       ACTION_NONE,     ACTION_DIG_LEFT,  ACTION_DIG_RIGHT};

bool aligned(const Actor& a) { return x_align_step[a.x] == 0 && y_align_step[a.y] == 0; }

RunSnapshot peek_state;

// The cells a move passes through aligned, for the map of moves.
struct PassLog {
  int cell[MACRO_MAX_TICKS];
  int tick[MACRO_MAX_TICKS];
  int count;
};
PassLog* pass_log = nullptr;

MacroEnd step(int action, int* ticks) {
  headless_frame(action);
  ++*ticks;
  if (hero_state.escaped) return MACRO_ESCAPED;
  if (hero_state.caught) return MACRO_DEAD;
  return MACRO_DECISION;
}

}  // namespace

MacroEnd run_macro(int macro, int* ticks) {
  const Actor& h = hero_state.hero;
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
    if (pass_log && aligned(h) && pass_log->count < MACRO_MAX_TICKS) {
      pass_log->cell[pass_log->count] = cell_at(h.x, h.y);
      pass_log->tick[pass_log->count++] = *ticks;
    }
    bool falling = h.flags & ACTOR_FALLING;
    if (macro != MACRO_WAIT && h.x == px && h.y == py && !falling)
      return (*ticks > 1 && aligned(h)) ? MACRO_DECISION : MACRO_INVALID;
    if (!aligned(h)) continue;
    if (macro == MACRO_WAIT ? *ticks < WAIT_TICKS : cell_at(h.x, h.y) == start) continue;
    if (!falling) return MACRO_DECISION;
    // Falling while aligned: a decision point only if the next tick carries
    // him. A falling tick ignores the command, so it may be kept.
    save_run(&peek_state);
    int before = *ticks;
    e = step(action, ticks);
    if (e == MACRO_DECISION && (h.flags & ACTOR_FALLING)) continue;
    if (e == MACRO_DEAD && (h.flags & ACTOR_FALLING)) return e;
    restore_run(&peek_state);
    *ticks = before;
    return MACRO_DECISION;
  }
}

namespace {

// --- The map of moves -----------------------------------------------------------

struct Edge {
  int to;
  int cost;
};

struct MoveMap {
  std::vector<Edge> reverse[NODES];   // reverse[v]: edges u -> v, stored as (u, cost)
};

// Dijkstra toward the sources over the reversed edges: dist[u] is the cost
// from u to the nearest source.
void distances_to(const MoveMap& m, const std::vector<int>& sources, int32_t* dist, int16_t* nearest) {
  for (int i = 0; i < NODES; i++) {
    dist[i] = FAR;
    if (nearest) nearest[i] = -1;
  }
  using Item = std::pair<int32_t, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> open;
  for (int s : sources) {
    dist[s] = 0;
    if (nearest) nearest[s] = int16_t(s);
    open.push({0, s});
  }
  while (!open.empty()) {
    auto [d, v] = open.top();
    open.pop();
    if (d != dist[v]) continue;
    for (const Edge& e : m.reverse[v]) {
      int32_t nd = d + e.cost;
      if (nd < dist[e.to]) {
        dist[e.to] = nd;
        if (nearest) nearest[e.to] = nearest[v];
        open.push({nd, e.to});
      }
    }
  }
}

bool visible(int cell) {
  int r = cell / MAP_COLUMNS, c = cell % MAP_COLUMNS;
  return r >= 1 && r <= FIELD_ROWS && c >= 2 && c < 2 + FIELD_COLUMNS;
}

// Runs every move from every cell with the enemies taken out. With revealed
// set, the escape ladders stand and no object is left. Digging through brick
// takes several moves in a row with holes open, more than one probe can
// show; so the probes run with every brick a ladder, and a move into a brick
// costs a dig, downward or sideways (nobody digs upward).
void build_move_map(const RunSnapshot& start, bool revealed, MoveMap* m) {
  static RunSnapshot base, placed;
  restore_run(&start);
  for (int k = 0; k < enemies.enemy_count; k++) {
    const Actor& e = enemies.enemy[k];
    field.occupancy[cell_at(e.x, e.y)] &= uint8_t(~e.bit);
  }
  enemies.enemy_count = 0;
  scoring.hidden_brick_count = 0;   // no monster out of a probe's dig
  tick_state.awaiting_first_move = 0;
  if (revealed) {
    scoring.objects_left = 0;
    reveal_escape_ladders();
  }
  // A brick under d - 1 others needs a staircase of holes about d wide.
  int brick[MAP_CELLS] = {};
  for (int c = 0; c < MAP_CELLS; c++)
    if (visible(c) && field.map[c] == CELL_BRICK) brick[c] = 1 + (c >= MAP_COLUMNS ? brick[c - MAP_COLUMNS] : 0);
  for (int c = 0; c < MAP_CELLS; c++)
    if (brick[c]) field.map[c] = CELL_LADDER;
  save_run(&base);
  for (int c = 0; c < MAP_CELLS; c++) {
    if (!visible(c)) continue;
    restore_run(&base);
    Actor& h = hero_state.hero;
    field.occupancy[cell_at(h.x, h.y)] &= uint8_t(~h.bit);
    h.x = cell_x(c);
    h.y = cell_y(c);
    h.flags = 0;
    h.timer = 0;
    h.grace_dir = -1;
    field.occupancy[c] |= h.bit;
    save_run(&placed);
    int t = 0;
    if (step(ACTION_NONE, &t) != MACRO_DECISION || (h.flags & ACTOR_FALLING)) continue;
    static const int plan[6][2] = {{MACRO_UP, -1},       {MACRO_DOWN, -1},
                                   {MACRO_LEFT, -1},     {MACRO_RIGHT, -1},
                                   {MACRO_DIG_LEFT, MACRO_LEFT}, {MACRO_DIG_RIGHT, MACRO_RIGHT}};
    auto add_edge = [&](int from, int to, int cost) {
      if (to == from) return;
      if (to != EXIT_NODE && brick[to]) {
        if (to / MAP_COLUMNS < from / MAP_COLUMNS) return;
        cost += DIG_COST * brick[to];
      }
      m->reverse[to].push_back({from, cost});
    };
    static PassLog log;
    for (const auto& p : plan) {
      restore_run(&placed);
      int cost = 0, used = 0;
      MacroEnd e = run_macro(p[0], &used);
      cost += used;
      if (e == MACRO_DECISION && p[1] >= 0) {
        log.count = 0;
        pass_log = &log;
        e = run_macro(p[1], &used);
        pass_log = nullptr;
        for (int k = 0; k < log.count; k++) log.tick[k] += cost;
        cost += used;
      } else if (e == MACRO_DECISION) {
        // Run it again to see the cells on the way: objects are taken there.
        restore_run(&placed);
        log.count = 0;
        pass_log = &log;
        run_macro(p[0], &used);
        pass_log = nullptr;
      } else {
        log.count = 0;
      }
      int to = -1;
      if (e == MACRO_ESCAPED) to = EXIT_NODE;
      else if (e == MACRO_DECISION) to = cell_at(h.x, h.y);
      if (to < 0 || to == c) continue;
      add_edge(c, to, cost);
      // Cells passed on the way (mostly falling) reach the same end.
      for (int k = 0; k < log.count; k++) {
        int p2 = log.cell[k];
        if (p2 == c || p2 == to || (k > 0 && log.cell[k - 1] == p2)) continue;
        add_edge(c, p2, log.tick[k]);
        add_edge(p2, to, cost - log.tick[k]);
      }
    }
  }
}

// --- Judging a state -------------------------------------------------------------

struct Guide {
  std::vector<int32_t> to_cell;   // to_cell[t * NODES + u]: cost from u to cell t
  int32_t to_exit[NODES];
  int32_t to_dig[NODES];          // to the nearest place to dig a hidden-enemy brick
  int16_t dig_spot[NODES];
  bool has_dig_spots = false;
};

Guide guide;

int32_t dist(int target, int from) {
  if (from < 0 || from >= NODES || target < 0 || target >= MAP_CELLS) return FAR;
  return guide.to_cell[size_t(target) * NODES + size_t(from)];
}

void build_guide(const RunSnapshot& start) {
  static MoveMap plain, revealed;
  for (auto& v : plain.reverse) v.clear();
  for (auto& v : revealed.reverse) v.clear();
  build_move_map(start, false, &plain);
  build_move_map(start, true, &revealed);
  guide.to_cell.assign(size_t(MAP_CELLS) * NODES, FAR);
  std::vector<int32_t> d(NODES);
  for (int t = 0; t < MAP_CELLS; t++) {
    if (!visible(t)) continue;
    distances_to(plain, {t}, d.data(), nullptr);
    std::copy(d.begin(), d.end(), guide.to_cell.begin() + long(t) * NODES);
  }
  distances_to(revealed, {EXIT_NODE}, guide.to_exit, nullptr);
  // A hidden-enemy brick b is dug from b - 29 (dig right) or b - 27 (dig left).
  std::vector<int> spots;
  for (int k = 0; k < start.scoring.hidden_brick_count; k++) {
    int b = start.scoring.hidden_bricks[k];
    for (int s : {b - 29, b - 27})
      if (visible(s)) spots.push_back(s);
  }
  guide.has_dig_spots = !spots.empty();
  distances_to(plain, spots, guide.to_dig, guide.dig_spot);
}

struct Worth {
  double upper;   // the best score this state could still end with
  double eval;    // upper less the estimated time to go
  int32_t kind;   // objects left, flashing bonus open, prize stage: states alike in these compete
};

Worth judge() {
  const Actor& h = hero_state.hero;
  const ScoreState& s = scoring;
  int here = cell_at(h.x, h.y);

  int targets[MAP_CELLS];
  int target_count = 0;
  bool prize_on_map = false;
  for (int i = FIRST_FIELD_CELL; i < MAP_CELLS; i++) {
    int code = field.map[i];
    if (code == CELL_OBJECT) targets[target_count++] = i;
    if (code == CELL_PRIZE) {
      targets[target_count++] = i;
      prize_on_map = true;
    }
  }
  int carried = 0;
  bool monster_out = false, monster_carries = false;
  int monster_wait = 0;
  for (int k = 0; k < enemies.enemy_count; k++) {
    const Actor& e = enemies.enemy[k];
    if (e.flags & ACTOR_HIDDEN) {
      monster_out = true;
      monster_carries = e.flags & ACTOR_CARRYING;
      // Trapped in the brick it came out of: it climbs out at 111 acting ticks.
      if ((e.flags & ACTOR_TRAPPED) && e.timer < 111) monster_wait = (111 - e.timer) * 3 / 2;
    } else if (e.flags & ACTOR_CARRYING) {
      carried++;
    }
  }

  bool flashing_open = s.flashing_state == 0 && s.flashing.cell >= 0;
  // Stages of the hidden monster's prize: 0 lost or none, 1 still in a brick,
  // 2 out and carrying, 3 lying on the field.
  int hidden_stage = 0;
  if (s.hidden_state == 0) {
    if (prize_on_map) hidden_stage = 3;
    else if (monster_out && monster_carries) hidden_stage = 2;
    else if (!monster_out && s.hidden_brick_count > 0 && guide.has_dig_spots) hidden_stage = 1;
  }

  double upper = s.score + OBJECT_POINTS * double(s.objects_left) + (flashing_open ? FLASHING_EXTRA : 0) +
                 (hidden_stage ? PRIZE_POINTS : 0);

  // The greedy tour.
  double tour = 0;
  int cur = here;
  int first_target = flashing_open ? s.flashing.cell : -1;
  if (first_target < 0) {
    int32_t best_d = FAR + 1;
    for (int k = 0; k < target_count; k++)
      if (dist(targets[k], here) < best_d) {
        best_d = dist(targets[k], here);
        first_target = targets[k];
      }
  }
  // Holes on the way down to it: the estimate takes each brick as still to
  // dig, so the holes of a staircase earn back their digging time.
  if (first_target >= 0) {
    int tr = first_target / MAP_COLUMNS, tc = first_target % MAP_COLUMNS;
    for (const Hole& o : holes.hole) {
      if (o.timer == 0 || o.timer > HOLE_USEFUL_TICKS) continue;
      int hr = o.cell / MAP_COLUMNS, hc = o.cell % MAP_COLUMNS;
      if (hr < tr && std::abs(hc - tc) <= tr - hr) tour -= DIG_COST;
    }
  }
  bool done[MAP_CELLS] = {};
  int left = target_count;
  if (flashing_open) {
    tour += dist(s.flashing.cell, cur);
    cur = s.flashing.cell;
    for (int k = 0; k < target_count; k++)
      if (targets[k] == s.flashing.cell) {
        done[k] = true;
        left--;
      }
  }
  bool dig_pending = hidden_stage == 1;
  while (left > 0 || dig_pending) {
    int best = -1;
    int32_t best_d = FAR + 1;
    for (int k = 0; k < target_count; k++) {
      if (done[k]) continue;
      int32_t d = dist(targets[k], cur);
      if (d < best_d) {
        best_d = d;
        best = k;
      }
    }
    if (dig_pending && cur >= 0 && guide.to_dig[cur] < best_d) {
      tour += guide.to_dig[cur];
      cur = guide.dig_spot[cur];
      dig_pending = false;
      continue;
    }
    if (best < 0) {
      tour += FAR;
      dig_pending = false;
      continue;
    }
    tour += best_d;
    cur = targets[best];
    done[best] = true;
    left--;
  }
  tour += (cur >= 0 && cur < NODES) ? guide.to_exit[cur] : FAR;
  tour += CARRIED_OBJECT_TICKS * carried;
  if (hidden_stage == 1) tour += 24 + 170 + HIDDEN_CHASE_TICKS;
  if (hidden_stage == 2) tour += monster_wait + HIDDEN_CHASE_TICKS;

  double cost = s.time_bonus > 0 ? TICK_COST : 0.01;
  int32_t kind = s.objects_left * 16 + (flashing_open ? 8 : 0) + hidden_stage;
  return {upper, upper - cost * (tour + s.game_ticks), kind};
}

// --- States --------------------------------------------------------------------------

uint64_t fnv(uint64_t h, const void* data, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < n; i++) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// Everything the rules read, apart from the clock and the recording.
uint64_t state_hash() {
  uint64_t h = 1469598103934665603ull;
  h = fnv(h, field.map, sizeof field.map);
  const Actor& a = hero_state.hero;
  int32_t hero[5] = {a.x, a.y, a.flags, a.grace_dir, a.timer};
  h = fnv(h, hero, sizeof hero);
  int32_t counts[2] = {enemies.enemy_count, enemies.schedule_index};
  h = fnv(h, counts, sizeof counts);
  for (int k = 0; k < enemies.enemy_count && k < MAX_ENEMIES; k++) {
    const Actor& e = enemies.enemy[k];
    int32_t v[6] = {e.x, e.y, e.flags, e.timer, e.hole, e.drop_delay};
    h = fnv(h, v, sizeof v);
  }
  for (const Hole& o : holes.hole) {
    int32_t v[2] = {o.cell, o.timer};
    h = fnv(h, v, sizeof v);
  }
  const ScoreState& s = scoring;
  int32_t v[8] = {s.score + 100 * (100 - s.time_bonus), s.objects_left, s.flashing_state, s.hidden_state,
                  s.penalties, s.hidden_brick_count, s.flashing.cell, tick_state.phase};
  h = fnv(h, v, sizeof v);
  h = fnv(h, s.hidden_bricks, sizeof s.hidden_bricks);
  return h;
}

struct Node {
  RunSnapshot snap;
  int32_t ticks;
  double upper;
  double eval;
  uint64_t hash;
  int32_t kind;
  bool root;
};

struct Search {
  std::vector<std::unique_ptr<Node>> pool;
  std::vector<int> free_ids;
  std::vector<std::vector<int>> buckets;
  std::unordered_map<uint64_t, int32_t> seen;   // hash -> fewest ticks met
  bool have_best = false;
  int best_score = 0;
  int best_ticks = 0;
  RunSnapshot best;
  int best_phase = 0;
  int beam = 0;

  int take() {
    if (!free_ids.empty()) {
      int id = free_ids.back();
      free_ids.pop_back();
      return id;
    }
    pool.push_back(std::make_unique<Node>());
    return int(pool.size()) - 1;
  }
  void release(int id) { free_ids.push_back(id); }

  bool hopeless(const Node& n) const {
    if (!have_best) return false;
    return n.upper < best_score || (n.upper == best_score && n.ticks >= best_ticks);
  }
  bool stale(const Node& n) const {
    auto it = seen.find(n.hash);
    return it != seen.end() && it->second < n.ticks;
  }

  // Keeps at most keep of the sound states, best first. A share of the places
  // goes to each kind of progress, so a hope that the estimate overrates
  // (a bonus that cannot be reached after all) does not crowd out the runs
  // that give it up and go on.
  void select(std::vector<int>* ids, size_t keep) {
    std::vector<int> sound;
    for (int id : *ids) {
      if (stale(*pool[id]) || hopeless(*pool[id])) release(id);
      else sound.push_back(id);
    }
    std::sort(sound.begin(), sound.end(), [&](int a, int b) { return pool[a]->eval > pool[b]->eval; });
    if (sound.size() > keep) {
      size_t share = std::max<size_t>(2, keep / 6);
      std::unordered_map<int32_t, size_t> taken;
      std::vector<int> chosen, rest;
      for (int id : sound) {
        size_t& t = taken[pool[id]->kind];
        if (t < share && chosen.size() < keep) {
          t++;
          chosen.push_back(id);
        } else {
          rest.push_back(id);
        }
      }
      for (int id : rest) {
        if (chosen.size() < keep) chosen.push_back(id);
        else release(id);
      }
      std::sort(chosen.begin(), chosen.end(), [&](int a, int b) { return pool[a]->eval > pool[b]->eval; });
      sound = std::move(chosen);
    }
    *ids = std::move(sound);
  }

  // Files the current run state as a new node.
  void add_current(bool root) {
    int ticks = scoring.game_ticks;
    size_t b = size_t(ticks / BUCKET_TICKS);
    if (b >= buckets.size()) return;
    uint64_t hash = state_hash();
    auto it = seen.find(hash);
    if (it != seen.end() && it->second <= ticks && !root) return;
    Worth w = judge();
    Node probe;
    probe.upper = w.upper;
    probe.ticks = ticks;
    if (hopeless(probe)) return;
    seen[hash] = ticks;
    int id = take();
    Node& n = *pool[id];
    save_run(&n.snap);
    n.ticks = ticks;
    n.upper = w.upper;
    n.eval = w.eval;
    n.hash = hash;
    n.kind = w.kind;
    n.root = root;
    auto& bucket = buckets[b];
    bucket.push_back(id);
    if (bucket.size() > size_t(8 * beam) + 64) select(&bucket, size_t(3 * beam));
  }

  void consider_escape(int phase) {
    int score = scoring.score, ticks = scoring.game_ticks;
    if (have_best && (score < best_score || (score == best_score && ticks >= best_ticks))) return;
    have_best = true;
    best_score = score;
    best_ticks = ticks;
    best_phase = phase;
    save_run(&best);
  }
};

bool hidden_brick_beside(const RunSnapshot& s, int dir) {
  const Actor& h = s.hero_state.hero;
  int brick = cell_at(h.x, h.y) + dir + MAP_COLUMNS;
  for (int k = 0; k < s.scoring.hidden_brick_count && k < MAX_HIDDEN_BRICKS; k++)
    if (s.scoring.hidden_bricks[k] == brick) return true;
  return false;
}

ReplayResult result_now(int level, int outcome) {
  ReplayResult r{};
  r.level = level;
  r.outcome = outcome;
  r.ticks = scoring.game_ticks;
  r.score = scoring.score;
  r.stored_score = scoring.score;
  r.flashing = scoring.flashing_state;
  r.hidden = scoring.hidden_state;
  r.penalties = scoring.penalties;
  return r;
}

double since(std::chrono::steady_clock::time_point t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

}  // namespace

bool solve_level(int level, const SolveLimits& limits, SolveResult* result) {
  auto t0 = std::chrono::steady_clock::now();
  *result = SolveResult{};
  static Search search;
  search = Search{};
  Search& S = search;
  S.beam = std::max(1, limits.beam);
  S.buckets.resize(size_t(std::max(1, limits.max_ticks) / BUCKET_TICKS + 1));

  int first = std::clamp(limits.first_phase, 0, 23), last = std::clamp(limits.last_phase, first, 23);
  bool guided = false;
  for (int phase = first; phase <= last; phase++) {
    if (!headless_begin(level, false, phase)) {
      result->seconds = since(t0);
      return false;
    }
    if (!guided) {
      static RunSnapshot start;
      save_run(&start);
      build_guide(start);
      if (getenv("BURK_SOLVER_TRACE")) {
        int here = cell_at(start.hero_state.hero.x, start.hero_state.hero.y);
        for (int c = 0; c < MAP_CELLS; c++)
          if (start.field.map[c] == CELL_OBJECT)
            fprintf(stderr, "object %d,%d: %d ticks from the start\n", c / 28, c % 28 - 2, dist(c, here));
        fprintf(stderr, "exit %d, dig %d, flashing %d\n", guide.to_exit[here], guide.to_dig[here], start.scoring.flashing.cell);
      }
      restore_run(&start);
      guided = true;
    }
    S.add_current(true);
  }

  long expanded = 0;
  // BURK_SOLVER_TRACE set: the best state of each slice on stderr, for tuning.
  bool trace = getenv("BURK_SOLVER_TRACE") != nullptr;
  bool out_of_time = false;
  for (size_t b = 0; b < S.buckets.size() && !out_of_time; b++) {
    size_t kept = 0;
    while (!S.buckets[b].empty() && kept < size_t(S.beam) && !out_of_time) {
      std::vector<int> list;
      list.swap(S.buckets[b]);
      S.select(&list, size_t(S.beam) - kept);
      if (trace && !list.empty() && kept == 0) {
        const Node& n = *S.pool[list[0]];
        const Actor& hh = n.snap.hero_state.hero;
        fprintf(stderr, "t=%d states=%zu eval=%.0f upper=%.0f score=%d left=%d flash=%d hidden=%d pen=%d cell=%d,%d enemies=%d best=%d\n",
                n.ticks, list.size(), n.eval, n.upper, n.snap.scoring.score, n.snap.scoring.objects_left,
                n.snap.scoring.flashing_state, n.snap.scoring.hidden_state, n.snap.scoring.penalties,
                cell_at(hh.x, hh.y) / 28, cell_at(hh.x, hh.y) % 28 - 2, n.snap.enemies.enemy_count, S.best_score);
      }
      for (size_t k = 0; k < list.size(); k++) {
        int id = list[k];
        if (out_of_time) {
          S.release(id);
          continue;
        }
        kept++;
        expanded++;
        const Node& node = *S.pool[id];
        int phase = node.snap.movie.movie_buffer[20];
        for (int m = 0; m < MACRO_COUNT; m++) {
          if (m == MACRO_LATE_DIG_LEFT && !hidden_brick_beside(node.snap, -1)) continue;
          if (m == MACRO_LATE_DIG_RIGHT && !hidden_brick_beside(node.snap, +1)) continue;
          restore_run(&node.snap);
          int ticks = 0;
          MacroEnd e = run_macro(m, &ticks);
          if (movie.movie_cursor > MOVIE_CAPACITY - MOVIE_SPARE) continue;
          if (e == MACRO_ESCAPED) S.consider_escape(phase);
          else if (e == MACRO_DECISION) S.add_current(false);
        }
        S.release(id);
        if ((expanded & 63) == 0 &&
            (since(t0) > limits.seconds || (limits.expansions > 0 && expanded >= limits.expansions)))
          out_of_time = true;
      }
    }
    for (int id : S.buckets[b]) S.release(id);
    S.buckets[b].clear();
    std::vector<int>().swap(S.buckets[b]);
  }

  result->expanded = expanded;
  result->seconds = since(t0);
  if (!S.have_best) return false;
  restore_run(&S.best);
  result->solved = true;
  result->phase = S.best_phase;
  result->result = result_now(level, OUTCOME_ESCAPED);
  int length = movie.movie_cursor + 2;
  result->movie.assign(movie.movie_buffer, movie.movie_buffer + length);
  // Free the search's memory before anything else runs.
  S.pool.clear();
  S.pool.shrink_to_fit();
  S.free_ids.clear();
  std::unordered_map<uint64_t, int32_t>().swap(S.seen);
  return true;
}

// --- Checking and storing --------------------------------------------------------

namespace {

bool same_result(const ReplayResult& a, const ReplayResult& b) {
  return a.outcome == b.outcome && a.ticks == b.ticks && a.score == b.score && a.flashing == b.flashing &&
         a.hidden == b.hidden && a.penalties == b.penalties;
}

std::string describe(const char* what, const ReplayResult& r) {
  char line[256];
  format_replay(r, line, sizeof line);
  return std::string(what) + ": " + line;
}

// Puts the movie into the buffer as a finished recording and stores it as
// the tally would.
void store_found_movie(int level, const SolveResult& found, const char* name) {
  memset(movie.movie_buffer, 0, sizeof movie.movie_buffer);
  memcpy(movie.movie_buffer, found.movie.data(), found.movie.size());
  movie.movie_cursor = int(found.movie.size()) - 2;
  scoring.score = found.result.score;
  current_level = level;
  memset(player_name, 0, sizeof player_name);
  snprintf(player_name, sizeof player_name, "%s", name);
  store_movie();
}

bool replay_from_store(int level, const SolveResult& found, std::string* why) {
  ReplayResult r;
  if (!replay_level(level, &r)) {
    *why = "the stored movie cannot be read back";
    return false;
  }
  ReplayResult expected = found.result;
  if (!same_result(r, expected) || r.stored_score != expected.score) {
    *why = describe("the stored movie replays differently", r);
    return false;
  }
  return true;
}

}  // namespace

bool check_solution(int level, const SolveResult& found, std::string* why) {
  if (found.movie.size() < size_t(MOVIE_HEADER) + 2) {
    *why = "the solver found no movie";
    return false;
  }
  // As a player's run, tick by tick.
  if (!headless_begin(level, false, found.movie[20])) {
    *why = "the level cannot be started";
    return false;
  }
  ReplayResult r = result_now(level, OUTCOME_UNFINISHED);
  for (size_t i = MOVIE_HEADER; i + 1 < found.movie.size() && r.outcome == OUTCOME_UNFINISHED; i += 2) {
    for (int n = 0; n < found.movie[i]; n++) {
      headless_frame(found.movie[i + 1]);
      if (hero_state.escaped) r.outcome = OUTCOME_ESCAPED;
      else if (hero_state.caught) r.outcome = OUTCOME_CAUGHT;
      if (r.outcome != OUTCOME_UNFINISHED) break;
    }
  }
  int outcome = r.outcome;
  r = result_now(level, outcome);
  bool same_recording = size_t(movie.movie_cursor + 2) == found.movie.size() &&
                        memcmp(movie.movie_buffer + 20, found.movie.data() + 20, found.movie.size() - 20) == 0;
  if (!same_result(r, found.result) || !same_recording) {
    *why = describe("the movie replays differently as a run", r);
    return false;
  }
  if (level == 0) return true;

  // As a demonstration, read back from a copy of the store.
  char dir[] = "/tmp/burk-solve-XXXXXX";
  if (!mkdtemp(dir)) {
    *why = "cannot make a temporary directory";
    return false;
  }
  std::string store = std::string(dir) + "/levels.bkl";
  std::string saved_path = levels_path, saved_temp = levels_temp_path;
  bool ok = copy_file(saved_path.c_str(), store.c_str()) == 0 && use_store(store);
  if (!ok) *why = "cannot copy the store for the check";
  if (ok) {
    store_found_movie(level, found, "solver");
    ok = replay_from_store(level, found, why);
  }
  unlink(store.c_str());
  unlink((std::string(dir) + "/levels.new").c_str());
  rmdir(dir);
  snprintf(levels_path, sizeof levels_path, "%s", saved_path.c_str());
  snprintf(levels_temp_path, sizeof levels_temp_path, "%s", saved_temp.c_str());
  return ok;
}

bool write_solution(int level, const SolveResult& found, const char* name, std::string* why) {
  if (level < 1) {
    *why = "level 0's movie is built in and never written";
    return false;
  }
  store_found_movie(level, found, name);
  uint8_t back[MOVIE_CAPACITY];
  int got = read_record(2 * level - 1, back, MOVIE_CAPACITY);
  if (got != int(found.movie.size()) || memcmp(back + 20, found.movie.data() + 20, found.movie.size() - 20) != 0) {
    *why = std::string("could not store the movie in ") + levels_path;
    return false;
  }
  return replay_from_store(level, found, why);
}
