// SPDX-License-Identifier: GPL-2.0-or-later
// The search's parts as its files share them: the sketch, the caches, the
// states and their pool, the workers and the driver's state.
#pragma once
#include "search/search.h"

#include "play/field.h"
#include "play/holes.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

// --- The sketch of the hero's moves (sketch.cpp) -------------------------------------

constexpr int MAX_DEPTH = 7;         // the deepest staircase looked for
constexpr int HOLE_LASTS = 300;      // an open hole older than this is brick again to the estimate
constexpr uint16_t UNREACHED = 0xFFFF;
constexpr int FAR_UNITS = 400;       // a target the sketch sees no way to
constexpr int RING = 256;            // above the dearest single step of the sketch
constexpr int QUEUE_ENTRIES = 16384;

static_assert(DIG_UNITS * (MAX_DEPTH + 1) * (MAX_DEPTH + 2) / 2 + 2 * MAX_DEPTH + 1 < RING,
              "the bucket ring holds the dearest staircase");

bool visible(int cell);

struct Sketch {
  uint8_t code[MAP_CELLS];
  uint8_t bricks[MAP_ROWS][FIELD_COLUMNS + 1];   // per row, bricks left of visible column k
  uint8_t walls[MAP_ROWS][FIELD_COLUMNS + 1];    // cells no staircase can pass
};
void sketch_codes(const uint8_t* map, const HoleState& hs, Sketch* s);
void count_rows(Sketch* s);
void make_sketch(const uint8_t* map, const HoleState& hs, Sketch* s);
uint64_t mix(uint64_t h, uint64_t v);
uint64_t stir(uint64_t key);
uint64_t sketch_key(const Sketch& s);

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
void make_ways(Sketch& s, WayTable* w);

// A search over the sketch in order of cost that goes only as far as it is
// asked: after run_through(x) every cell within x units has its final cost.
struct Frontier {
  const WayTable* w = nullptr;
  bool dig = false;
  uint16_t d[MAP_CELLS];
  int16_t head[RING];
  int16_t entry_cell[QUEUE_ENTRIES];
  int16_t entry_next[QUEUE_ENTRIES];
  int entries = 0, pending = 0, now = 0;

  void begin(const WayTable& ways, bool digs);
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
  void run_through(int x);
};
// Costs in units of a cell's walk from `from` to every cell; f is scratch.
void distances_over(const WayTable& w, int from, uint16_t* d, bool dig, Frontier* f);

// --- The caches (caches.cpp) -----------------------------------------------------------

// Tables of the fields met lately, kept by what they were made from.
constexpr int WAY_SLOTS = 256;
// The hero's ways from a cell over the field as it stands, kept by field and cell.
constexpr int DISTANCE_SLOTS = 2048;
constexpr int32_t COMPLETE = INT32_MAX;
struct DistanceTable {
  uint64_t key;
  int32_t reach;
  uint16_t d[MAP_CELLS];
};
// The rest of a tour over the guide, by its starting place and the targets left.
constexpr int TOUR_SLOTS = 8192;
struct TourEntry {
  uint64_t key;
  uint64_t generation;   // of the guide it was made over
  int32_t units;
};

struct Worker;
// The ways from one cell over the worker's run as it stands, searched only
// as far as the states judged so far needed: the costs below reach() are
// final (all of them once the search is done).
struct WaysNow {
  Sketch s;
  Frontier f;
  DistanceTable* t = nullptr;
  bool searching = false;   // f holds the search behind t
  int from = 0;
  uint64_t sketch = 0;      // the key of s
  Worker* worker = nullptr;

  void begin(Worker& w, int from_cell);
  void restart();
  const uint16_t* d() const { return searching ? f.d : t->d; }
  int32_t reach() const { return searching ? (f.done() ? COMPLETE : f.now) : t->reach; }
  bool known(int c) const { return reach() == COMPLETE || d()[c] < reach(); }
  bool complete() const { return reach() == COMPLETE; }
  void further();
  void end();
};
const WayTable& ways_of(Worker& w, Sketch& s, uint64_t key);
// The kept rest of a tour for key (made over the guide of `generation`), or null.
TourEntry& tour_entry(Worker& w, uint64_t key);

// --- Judging a state (judging.cpp) ---------------------------------------------------

// Tables of the level at its start.
struct Guide {
  std::vector<uint16_t> to_cell;   // to_cell[from * MAP_CELLS + to], in units
  std::vector<uint16_t> to_exit;   // from a cell to the escape once the ladders stand
  uint64_t generation = 0;         // a new one for every level set up (0: none); the tours kept go with it
  // For each cell that may flash: from which cells the hero can reach it
  // without passing another object (taking it would end the flashing).
  std::vector<int> flashing_cells;
  std::vector<uint8_t> flashing_first;   // [k * MAP_CELLS + from]: 1 when he can
  bool flashing_reachable(int flashing, int from) const;
};
void build_guide(Guide& guide, const Run& start);

struct Worth {
  float upper;    // the best score this state could still end with
  float eval;     // that less the points the time to go will cost
  int32_t kind;   // states alike in progress share a part of a slice
  int32_t togo;   // the estimated ticks to go
  int32_t least;  // the fewest ticks its run can end in
};

// --- A worker (moves.cpp) --------------------------------------------------------------

// A worker steps a run of its own and keeps its own caches, so workers may
// run side by side in threads.
struct Worker {
  Run run{};
  MovieTail tail{};   // of its run's recording: only its length matters in the search
  Run peek_run{};   // a falling move looks one tick ahead and may take it back
  std::vector<uint8_t>* log = nullptr;   // the action of every tick, when kept
  const Guide* guide = nullptr;
  WayTable* way_tables = nullptr;
  DistanceTable* distance_tables = nullptr;
  WaysNow* ways = nullptr;
  TourEntry* tours = nullptr;
  long way_hits = 0, way_misses = 0, distance_hits = 0, distance_misses = 0;

  Worker() = default;
  Worker(const Worker&) = delete;
  Worker& operator=(const Worker&) = delete;
  ~Worker();
};
MacroEnd worker_macro(Worker& w, int macro, int* ticks);
Worth judge(Worker& w);

// --- States and the seen table (states.cpp) ------------------------------------------

uint64_t state_hash(const Run& run);

// A run state as the search keeps it: what changes in a run, without the
// layout as stored and without the recording, which the search rebuilds
// from the moves at the end; only the pair being recorded is kept.
constexpr size_t FIELD_SPAN = 2 * MAP_CELLS;
constexpr size_t REST_BEGIN = offsetof(Run, hero_state);
constexpr size_t REST_SPAN = offsetof(Run, tick_state) + sizeof(TickState) - REST_BEGIN;
constexpr size_t PACKED_BYTES = FIELD_SPAN + REST_SPAN + sizeof(MovieTail);
void pack_state(const Worker& w, uint8_t* out);
void unpack_state(Worker& w, const uint8_t* in);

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
  int32_t parent;   // -1 at a root, whose move is its start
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
inline uint32_t seen_tag(uint64_t hash) { return uint32_t(hash >> 32) | 1; }
inline size_t seen_slot(uint64_t hash) { return size_t(hash >> 7) & (SEEN_SLOTS - 1); }

// The entries of the seen table as a batch's filing began, for those it has
// changed since: its states are judged against the table as it was then.
struct SeenLog {
  static constexpr size_t SLOTS = size_t(1) << 15;
  std::vector<uint32_t> slot;   // the seen slot + 1; 0: a free place
  std::vector<SeenEntry> old;
  std::vector<uint32_t> used;
  bool on = false;
  void begin();
  void note(size_t seen, const SeenEntry& e);
  const SeenEntry* find(size_t seen) const;
};

constexpr int SLICE_TICKS = 12;   // one cell's walk

// Memory: a fixed number of states and steps, whatever the time allowed.
constexpr int32_t STATE_POOL = 48000;
constexpr int32_t STEP_POOL = 1 << 22;
constexpr int WIDEST_BEAM = STATE_POOL / 3;   // a wider beam would not fit the pool
static_assert(WIDEST_BEAM >= 8000, "the pool holds the first wide beam");
static_assert(WIDEST_BEAM == SEARCH_WIDEST_BEAM, "the widest beam as the search's users know it");
// The workers pack a batch's children straight into places of the pool set
// aside for them: room for every move of every parent beside the states.
// Two batches hold places at once: one being filed, the next expanded.
constexpr size_t BATCH = 1024;     // states expanded between two fillings of the beam
constexpr size_t BATCH_CHILDREN = BATCH * MACRO_COUNT;
constexpr int32_t STORE_SLOTS = STATE_POOL + 2 * int32_t(BATCH_CHILDREN);
static_assert(2 * BATCH_CHILDREN <= SeenLog::SLOTS, "the log holds every state a batch files");

// Counts by key for one selection: open addressing, emptied by the keys it took.
struct Tally {
  std::vector<int64_t> keys;
  std::vector<uint32_t> counts;   // 0: a free place
  std::vector<uint32_t> taken;    // the places in use
  int shift = 64;
  void empty_for(size_t room);
  uint32_t& operator[](int64_t key);
};

// A state's place in a selection, sorted by its worth alone.
struct Ranked {
  float eval;
  uint32_t at;
};

// A part of a sort, sorted apart from the others: what every part holds
// comes before what the next holds.
struct SortPart {
  Ranked* first;
  Ranked* last;
  long depth;   // partitions left before it is sorted by heap
};

// A state a move led to, judged by a worker and waiting to be filed; or an
// escape, which is filed as a candidate for the best run.
struct alignas(64) Child {   // a cache line: the thread filing it reads what another wrote
  int32_t parent;      // its parent's place in the batch
  uint8_t move;
  bool escape;
  int32_t ticks;
  int32_t score;       // of an escape
  bool whole;          // an escape that left nothing out
  bool penalty;        // an escape that trapped or killed
  uint64_t hash;
  Worth worth;
  int32_t cell;
  int32_t objects_left;
};

struct Crew;

// The beam: the pool of states filed by slices of game time, the moves that
// led to them, the seen table and the best escape.
struct Beam {
  // Packed states, PACKED_BYTES each: room for STORE_SLOTS, its pages
  // touched first by whoever writes a state there.
  std::unique_ptr<uint8_t[]> store;
  int32_t store_used = 0;          // places ever taken
  std::vector<int32_t> free_slots;
  std::vector<std::vector<Meta>> buckets;
  std::vector<Step> steps;
  int32_t free_step = -1;   // the first of the free steps, chained by their parent
  std::vector<SeenEntry> seen;
  SeenLog seen_log;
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
  bool best_penalty = false;   // the best run traps or kills
  bool clean = false;          // this round files no state that trapped or killed
  int fewest_left = INT32_MAX;   // objects left by the state that took most
  int32_t live = 0;   // states filed and not yet given back
  // Scratch of select, kept from one to the next.
  std::vector<Meta> sound, chosen;
  std::vector<Ranked> ranked;
  std::vector<char> taken;
  Tally kinds, cells;
  std::vector<SortPart> parts;
  Crew* crew = nullptr;   // whose helpers sort with this thread between batches
  std::vector<Meta> leaving;   // left out by a selection, to be given back
  std::vector<char> leaving_cut;   // dropped, not merely stale or hopeless

  void reset(int width, int max_ticks);
  void free_all();
  bool full() const { return live >= STATE_POOL; }
  int32_t take();
  void take_many(int32_t* places, size_t n);   // as n calls of take()
  uint8_t* slot(int32_t id) { return store.get() + size_t(id) * PACKED_BYTES; }
  const uint8_t* slot(int32_t id) const { return store.get() + size_t(id) * PACKED_BYTES; }
  int32_t new_step(int32_t parent, int move);
  void let_go(int32_t id);
  void release(const Meta& m);
  void drop(const Meta& m);
  void leave(const Meta& m, bool dropped) {
    leaving.push_back(m);
    leaving_cut.push_back(dropped);
  }
  void note_cut(float upper, int ticks);
  SeenEntry& seen_at(uint64_t hash) { return seen[seen_slot(hash)]; }
  // The entry as the filing of the batch began.
  const SeenEntry& seen_before(uint64_t hash) const {
    const SeenEntry* e = seen_log.find(seen_slot(hash));
    return e ? *e : seen[seen_slot(hash)];
  }
  bool stale(const Meta& m);
  bool hopeless(float upper, int ticks) const {
    if (!have_best) return false;
    return upper < best_score || (upper == best_score && ticks >= best_ticks);
  }
  // Nothing cut could beat the best: a wider beam finds no better run.
  bool bound_proves_best() const { return have_best && (!cut || hopeless(cut_upper, cut_ticks)); }
  // later: the states left out are given back by let_leave, while the
  // helpers begin on the states kept.
  void select(std::vector<Meta>* list, size_t keep, bool later = false);
  void let_leave();
  void make_room();
  // The bound a batch's workers judge by, taken when it began: filing may
  // raise it meanwhile, never lower it, and filing checks again.
  struct Bound {
    bool have = false;
    int score = 0, ticks = 0;
    bool hopeless(float upper, int least) const {
      return have && (upper < score || (upper == score && least >= ticks));
    }
  };
  Bound bound() const { return {have_best, best_score, best_ticks}; }
  bool judge_child(Worker& w, Child* c, uint8_t* packed, const Bound& bound) const;
  // True when filed; a state packed in its place already gives packed_slot.
  bool add(const Child& c, const uint8_t* packed, int32_t parent, int32_t packed_slot = -1);
  void take_escape(const Child& c, int32_t trail, double at);
  // The moves of the best run, and the start it began from.
  std::vector<uint8_t> best_moves(int* start) const;
};

// --- The workers (workers.cpp) ---------------------------------------------------------

using Clock = std::chrono::steady_clock;

// The workers of a search: the calling thread's and one per helper thread.
// A batch is cut into chunks of parents that the workers take in turn; the
// calling thread files the chunks' children in chunk order as they come, so
// the order never depends on who expanded what, and while it files one
// batch the helpers go on to the next. Each batch is filed against the seen
// table as its filing began, and its workers judge by the bound as it
// began: the filing checks again. Every parent has room for the children of
// all its moves, so the memory does not grow with the threads or the time.
constexpr size_t CHUNK = 8;
constexpr int MAX_THREADS = 64;
constexpr size_t CHUNK_CHILDREN = CHUNK * MACRO_COUNT;
constexpr size_t BATCH_CHUNKS = BATCH / CHUNK;
static_assert(BATCH % CHUNK == 0, "a batch is whole chunks");
enum PumpEnd { PUMP_FILED, PUMP_PAUSED, PUMP_ASKED };
struct Crew {
  std::vector<Worker*> workers;   // workers[0] is the calling thread's, the search's own
  struct Batch {
    // The children: chunk c's from c * CHUNK_CHILDREN on, each packed in
    // the pool's place child_slot of the same index.
    std::vector<Child> children;
    std::vector<int32_t> child_slot;
    std::vector<uint32_t> chunk_children;   // of each chunk
    std::unique_ptr<std::atomic<bool>[]> expanded;   // each chunk's children are ready
    size_t chunks = 0;
    size_t lo = 0, hi = 0;   // its parents in the list
    size_t handed = 0;       // chunks handed out (under m)
    size_t filed = 0;        // chunks filed
    bool filing = false;     // its parents' places are given back
    Beam::Bound bound;
  };
  // Two batches in hand at most: one being filed, the next expanded.
  Batch batches[2];
  int oldest = 0;       // the batch filed next
  int in_hand = 0;      // batches begun, not yet filed whole (changed under m)
  std::vector<std::thread> threads;
  std::mutex m;
  std::condition_variable go, idle;
  bool open = false;    // chunks are handed out: the calling thread is in the search
  bool quit = false;
  int busy = 0;         // helpers expanding a chunk
  std::atomic<uint64_t> offers{0};   // counts the batches begun and the openings
  std::atomic<bool> quitting{false};
  const std::atomic<bool>* stop = nullptr;
  // Of the batches in hand.
  const Beam* beam = nullptr;
  const std::vector<Meta>* list = nullptr;
  uint8_t* store = nullptr;
  bool met[CHUNK_CHILDREN];

  void start(Worker* main, int count);
  void stop_helpers();
  void serve(size_t i);
  bool take(int* batch, size_t* chunk);   // under m
  void expand_chunk(size_t i, int batch, size_t chunk);
  // Sets places of the pool aside for the children of list[from, to) and
  // hands its chunks out; at most two batches are in hand.
  void begin_batch(Beam& b, const std::vector<Meta>& parents, size_t from, size_t to);
  // Expands and files until the oldest batch is filed whole (PUMP_FILED,
  // its parents in *lo, *hi), the deadline passes or a stop is asked; the
  // helpers are left idle unless a batch is still in hand after PUMP_FILED.
  int pump(Beam& b, Clock::time_point deadline, Clock::time_point t0, size_t* lo, size_t* hi);
  void close();
  void file_chunk(Batch& t, size_t chunk, Beam& b, double at);
  // Between batches: job(context, k) for every k below count, shared with
  // the helpers; returns when all are done.
  struct Side {
    void (*job)(void*, size_t) = nullptr;
    void* context = nullptr;
    size_t count = 0, handed = 0, done = 0;
  } side;
  bool sharing() const { return !threads.empty() && in_hand == 0; }
  void share(size_t count, void (*job)(void*, size_t), void* context);
  void side_job(std::unique_lock<std::mutex>& l);
};

// --- The driver (driver.cpp) -----------------------------------------------------------

// What the progress line shows, and when it was last shown.
struct Progress {
  bool on = false;
  double shown_at = 0;
  long shown_states = 0;
  int round = 0;
  bool had = false;   // the best of the earlier rounds
  int had_score = 0, had_ticks = 0;
};

// Where a round stands, so that a step may end anywhere and the next go on.
struct RoundCursor {
  bool begun = false;       // its roots are filed
  size_t bucket = 0;        // the slice being worked through
  size_t kept = 0;          // of its states expanded
  std::vector<Meta> list;   // chosen from it, being expanded
  size_t at = 0;            // of list, filed up to
  size_t handed = 0;        // of list, handed to batches up to
  bool limited = false;     // time or states ran out: no more batches
};

struct Search {
  std::atomic<bool> stop_asked{false};
  Worker main;
  Guide guide;
  Beam beam;
  Crew crew;
  RoundCursor cursor;
  Progress progress;
  Clock::time_point t0;
  SearchLimits limits;
  int trace_every = 0;      // BURK_SOLVER_TRACE=N: the best state of every Nth slice on stderr
  int round = 0;
  int width = 0;
  int last_beam = 0;
  bool quick = false;
  int idle_rounds = 0;
  // The best of the rounds before this one.
  bool had = false;
  int had_score = 0, had_ticks = 0;
  bool had_whole = false, had_penalty = false;
  std::vector<uint8_t> best_moves;
  int best_start = 0;
  long expanded = 0;
  // Before each wider round and after the widest: rounds from the best run
  // cut short (cut eighths of its moves kept); after the widest the first of
  // them without penalties while it has one.
  bool polishing = false;
  int cut = 0;                 // the round of the cycle
  size_t kept_moves = 0;       // of the best run, the prefix the round starts from
  // The polishing rounds before a wider round go on with it (width
  // widen_to; 0: none) when their cycle ends.
  int widen_to = 0;
};

double seconds_since(Clock::time_point t0);
