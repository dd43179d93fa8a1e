// SPDX-License-Identifier: GPL-2.0-or-later
// The states of a search: their hash and packed form, the pool and slices
// they are filed in, the moves that led to them and the seen table.
//
// A beam over game time: states are filed by their tick count in slices of
// SLICE_TICKS, the slices are worked through in time order, and of each
// slice only the `beam` best states are expanded. States are merged by a
// hash of everything the rules read; one met again later is dropped. A
// slice keeps no more than a share of its places for one kind of progress
// (objects left, flashing bonus open, prize stage, penalties) or one hero
// cell, so a hope that proves false does not crowd out the runs that give it
// up, and runs that differ only in the enemies' steps do not crowd out other
// routes.
#include "search/parts.h"

#include <algorithm>
#include <cstring>
#ifdef __linux__
#include <sys/mman.h>
#endif

static_assert(offsetof(Run, field) == 0 && offsetof(FieldState, map) == 0 &&
                  offsetof(FieldState, occupancy) == MAP_CELLS,
              "the map and the occupancy lead the run");
static_assert(offsetof(Run, enemies) > REST_BEGIN && offsetof(Run, holes) > REST_BEGIN &&
                  offsetof(Run, scoring) > REST_BEGIN && offsetof(Run, sprites) > REST_BEGIN &&
                  offsetof(Run, tick_state) > REST_BEGIN,
              "the hero's state comes first of the parts that change");
static_assert(sizeof(FieldState) == 3 * MAP_CELLS, "the field is its map, occupancy and stored layout");

// Everything the rules read, apart from the clock and the recording.
uint64_t state_hash(const Run& run) {
  const FieldState& field = run.field;
  const EnemyState& enemies = run.enemies;
  const ScoreState& s = run.scoring;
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
  const Actor& a = run.hero_state.hero;
  int32_t hero[5] = {a.x, a.y, a.flags, a.grace_dir, a.timer};
  add(hero, sizeof hero);
  int32_t counts[2] = {enemies.enemy_count, enemies.schedule_index};
  add(counts, sizeof counts);
  for (int k = 0; k < enemies.enemy_count && k < MAX_ENEMIES; k++) {
    const Actor& e = enemies.enemy[k];
    int32_t v[6] = {e.x, e.y, e.flags, e.timer, e.hole, e.drop_delay};
    add(v, sizeof v);
  }
  for (const Hole& o : run.holes.hole) {
    int32_t v[2] = {o.cell, o.timer};
    add(v, sizeof v);
  }
  int32_t v[9] = {s.score + 100 * (100 - s.time_bonus), s.objects_left, s.flashing_state, s.hidden_state,
                  s.penalties, s.hidden_brick_count, s.flashing.cell, run.tick_state.phase, s.time_bonus > 0};
  add(v, sizeof v);
  add(s.hidden_bricks, sizeof s.hidden_bricks);
  return h;
}

// Two spans of the run: its map and occupancy, then everything from the
// hero to the tick state; then the recording's tail.
void pack_state(const Worker& w, uint8_t* out) {
  const uint8_t* run = reinterpret_cast<const uint8_t*>(&w.run);
  memcpy(out, run, FIELD_SPAN);
  memcpy(out + FIELD_SPAN, run + REST_BEGIN, REST_SPAN);
  memcpy(out + FIELD_SPAN + REST_SPAN, &w.tail, sizeof(MovieTail));
}

void unpack_state(Worker& w, const uint8_t* in) {
  uint8_t* run = reinterpret_cast<uint8_t*>(&w.run);
  memcpy(run, in, FIELD_SPAN);
  memcpy(run + REST_BEGIN, in + FIELD_SPAN, REST_SPAN);
  memcpy(&w.tail, in + FIELD_SPAN + REST_SPAN, sizeof(MovieTail));
}

void SeenLog::begin() {
  if (slot.empty()) {
    slot.assign(SLOTS, 0);
    old.resize(SLOTS);
  }
  for (uint32_t i : used) slot[i] = 0;
  used.clear();
  on = true;
}

void SeenLog::note(size_t seen, const SeenEntry& e) {
  size_t i = (seen * 0x9E3779B1u) & (SLOTS - 1);
  while (slot[i] != 0) {
    if (slot[i] == seen + 1) return;   // the first change keeps the entry as it was
    i = (i + 1) & (SLOTS - 1);
  }
  slot[i] = uint32_t(seen + 1);
  old[i] = e;
  used.push_back(uint32_t(i));
}

const SeenEntry* SeenLog::find(size_t seen) const {
  if (!on || used.empty()) return nullptr;
  size_t i = (seen * 0x9E3779B1u) & (SLOTS - 1);
  for (; slot[i] != 0; i = (i + 1) & (SLOTS - 1))
    if (slot[i] == seen + 1) return &old[i];
  return nullptr;
}

namespace {

// The pool, the moves and the seen table are read at random: in pages of
// 2 MB, where the system has them, the processor's page tables cover them.
void in_large_pages(void* data, size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr uintptr_t LARGE = uintptr_t(2) << 20;
  uintptr_t from = (reinterpret_cast<uintptr_t>(data) + LARGE - 1) & ~(LARGE - 1);
  uintptr_t to = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(LARGE - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#else
  (void)data;
  (void)bytes;
#endif
}

// Room for n items, asked for in large pages before any is touched.
template <typename T>
void reserve_large(std::vector<T>* v, size_t n) {
  if (v->capacity() >= n) return;
  std::vector<T> room;
  room.reserve(n);
  in_large_pages(room.data(), n * sizeof(T));
  v->swap(room);
}

}  // namespace

void Beam::reset(int width, int max_ticks) {
  beam = width;
  slice = 0;
  for (auto& b : buckets) std::vector<Meta>().swap(b);
  buckets.assign(size_t(max_ticks / SLICE_TICKS + 2), {});
  free_slots.clear();
  live = 0;
  store_used = 0;
  if (!store) {
    // Not touched: the pages come as the states do.
    store.reset(new uint8_t[size_t(STORE_SLOTS) * PACKED_BYTES]);
    in_large_pages(store.get(), size_t(STORE_SLOTS) * PACKED_BYTES);
  }
  // Reserved, not touched: the pages come as the states do, and a full
  // table is never copied to a larger one.
  steps.clear();
  reserve_large(&steps, size_t(STEP_POOL));
  free_step = -1;
  reserve_large(&seen, SEEN_SLOTS);
  seen.assign(SEEN_SLOTS, SeenEntry{0, 0});
  seen_log.on = false;
  leaving.clear();
  leaving_cut.clear();
  cut = false;
  cut_upper = -1e30f;
  cut_ticks = 0;
  best_trail = -1;
}

void Beam::free_all() {
  reset(1, 1);
  std::vector<SeenEntry>().swap(seen);
  seen_log = SeenLog{};
  store.reset();
  std::vector<Step>().swap(steps);
}

int32_t Beam::take() {
  if (!free_slots.empty()) {
    int32_t id = free_slots.back();
    free_slots.pop_back();
    return id;
  }
  // Never past the room: the states filed, and the places of the two
  // batches in hand, are at most STORE_SLOTS.
  return store_used++;
}

void Beam::take_many(int32_t* places, size_t n) {
  size_t free = std::min(n, free_slots.size());
  for (size_t k = 0; k < free; k++) places[k] = free_slots[free_slots.size() - 1 - k];
  free_slots.resize(free_slots.size() - free);
  for (size_t k = free; k < n; k++) places[k] = take();
}

int32_t Beam::new_step(int32_t parent, int move) {
  int32_t id;
  if (free_step >= 0) {
    id = free_step;
    free_step = steps[size_t(id)].parent;
    // The free steps are chained: the next one is asked for before it is needed.
    if (free_step >= 0) __builtin_prefetch(&steps[size_t(free_step)]);
    steps[size_t(id)] = {parent, uint8_t(move), 1};
  } else {
    id = int32_t(steps.size());
    steps.push_back({parent, uint8_t(move), 1});
  }
  if (parent >= 0) steps[size_t(parent)].holds++;
  return id;
}

void Beam::let_go(int32_t id) {
  while (id >= 0 && --steps[size_t(id)].holds == 0) {
    int32_t parent = steps[size_t(id)].parent;
    steps[size_t(id)].parent = free_step;   // the free steps are chained through it
    free_step = id;
    id = parent;
  }
}

// Gives a state's place and its hold on its moves back.
void Beam::release(const Meta& m) {
  free_slots.push_back(m.slot);
  live--;
  let_go(m.trail);
}

// A state the beam leaves out: a wider beam might find what it would.
void Beam::drop(const Meta& m) {
  note_cut(m.upper, m.least);
  release(m);
}

void Beam::note_cut(float upper, int ticks) {
  cut = true;
  if (upper > cut_upper || (upper == cut_upper && ticks < cut_ticks)) {
    cut_upper = upper;
    cut_ticks = ticks;
  }
}

bool Beam::stale(const Meta& m) {
  SeenEntry& e = seen_at(m.hash);
  return e.tag == seen_tag(m.hash) && e.ticks < m.ticks;
}

void Tally::empty_for(size_t room) {
  for (uint32_t i : taken) counts[i] = 0;
  taken.clear();
  size_t size = 64;
  int bits = 6;
  while (size < 2 * room) size <<= 1, bits++;
  if (size > keys.size()) {
    keys.assign(size, 0);
    counts.assign(size, 0);
  }
  shift = 64 - bits;
}

uint32_t& Tally::operator[](int64_t key) {
  size_t mask = (size_t(1) << (64 - shift)) - 1;
  size_t i = size_t((uint64_t(key) * 0x9E3779B97F4A7C15ull) >> shift);
  while (counts[i] != 0 && keys[i] != key) i = (i + 1) & mask;
  if (counts[i] == 0) {
    keys[i] = key;
    counts[i] = 1;   // one more than the count, so that 0 marks a free place
    taken.push_back(uint32_t(i));
  }
  return counts[i];
}

namespace {

// The states are sorted by worth, best first, by an introsort that takes
// the very steps of the standard library's std::sort (GCC's), so that equals
// come in the same order: its partitions leave parts that are sorted apart,
// side by side on the helpers' threads when they have nothing else to do.
constexpr ptrdiff_t INSERTION_PART = 16;

bool ahead(const Ranked* a, const Ranked* b) { return a->eval > b->eval; }

void median_to_first(Ranked* result, Ranked* a, Ranked* b, Ranked* c) {
  if (ahead(a, b)) {
    if (ahead(b, c)) std::iter_swap(result, b);
    else if (ahead(a, c)) std::iter_swap(result, c);
    else std::iter_swap(result, a);
  } else if (ahead(a, c)) {
    std::iter_swap(result, a);
  } else if (ahead(b, c)) {
    std::iter_swap(result, c);
  } else {
    std::iter_swap(result, b);
  }
}

Ranked* partition_around(Ranked* first, Ranked* last, Ranked* pivot) {
  for (;;) {
    while (ahead(first, pivot)) ++first;
    --last;
    while (ahead(pivot, last)) --last;
    if (!(first < last)) return first;
    std::iter_swap(first, last);
    ++first;
  }
}

Ranked* partition_by_median(Ranked* first, Ranked* last) {
  median_to_first(first, first + 1, first + (last - first) / 2, last - 1);
  return partition_around(first + 1, last, first);
}

void introsort(Ranked* first, Ranked* last, long depth) {
  while (last - first > INSERTION_PART) {
    if (depth == 0) {
      std::partial_sort(first, last, last, [](const Ranked& a, const Ranked& b) { return a.eval > b.eval; });
      return;
    }
    --depth;
    Ranked* cut = partition_by_median(first, last);
    introsort(cut, last, depth);
    last = cut;
  }
}

// Nothing moves past the start of a part: what comes before is no worse.
void insertion_sort(Ranked* first, Ranked* last) {
  if (first == last) return;
  for (Ranked* i = first + 1; i != last; ++i) {
    Ranked v = *i;
    if (v.eval > first->eval) {
      std::move_backward(first, i, i + 1);
      *first = v;
    } else {
      Ranked* at = i;
      for (Ranked* next = i - 1; v.eval > next->eval; --next) {
        *at = *next;
        at = next;
      }
      *at = v;
    }
  }
}

// Partitions [first, last) as the sort would until the parts hold at most
// `most`.
void split(Ranked* first, Ranked* last, long depth, size_t most, std::vector<SortPart>* parts) {
  while (size_t(last - first) > most && last - first > INSERTION_PART && depth > 0) {
    --depth;
    Ranked* cut = partition_by_median(first, last);
    split(cut, last, depth, most, parts);
    last = cut;
  }
  parts->push_back({first, last, depth});
}

void sort_part(void* parts, size_t k) {
  const SortPart& p = (*static_cast<std::vector<SortPart>*>(parts))[k];
  introsort(p.first, p.last, p.depth);
  insertion_sort(p.first, p.last);
}

constexpr size_t SHARED_SORT = 4096;   // fewer states are sorted on one thread

void sort_by_worth(Beam& b, std::vector<Meta>* states, std::vector<Meta>* out) {
  std::vector<Ranked>& ranked = b.ranked;
  size_t n = states->size();
  ranked.resize(n);
  for (size_t i = 0; i < n; i++) ranked[i] = {(*states)[i].eval, uint32_t(i)};
  if (n > 0) {
    long depth = 2 * long(63 - __builtin_clzll(uint64_t(n)));
    b.parts.clear();
    bool shared = n >= SHARED_SORT && b.crew && b.crew->sharing();
    split(ranked.data(), ranked.data() + n, depth, shared ? n / (2 * b.crew->workers.size()) + 1 : n, &b.parts);
    if (shared) b.crew->share(b.parts.size(), sort_part, &b.parts);
    else for (size_t k = 0; k < b.parts.size(); k++) sort_part(&b.parts, k);
  }
  out->resize(n);
  for (size_t i = 0; i < n; i++) (*out)[i] = (*states)[ranked[i].at];
  states->swap(*out);
}

// The best of `sound` (sorted best first) up to keep: first the best few of
// every kind, then the best by worth with at most cell_share of one kind on
// one cell, then the rest by worth, into chosen; taken[i] marks them.
void choose(Beam& b, size_t keep) {
  const std::vector<Meta>& sound = b.sound;
  std::vector<char>& taken = b.taken;
  std::vector<Meta>& chosen = b.chosen;
  // A tally holds one more than its count.
  uint32_t reserve = uint32_t(std::max<size_t>(2, keep / 32)) + 1;
  uint32_t cell_share = uint32_t(std::max<size_t>(2, keep / 24)) + 1;
  b.kinds.empty_for(sound.size());
  b.cells.empty_for(sound.size());
  auto cell_of = [&](size_t i) -> uint32_t& { return b.cells[int64_t(sound[i].cell) * (int64_t(1) << 32) + sound[i].kind]; };
  for (size_t i = 0; i < sound.size() && chosen.size() < keep; i++) {
    uint32_t& k = b.kinds[sound[i].kind];
    uint32_t& c = cell_of(i);
    if (k < reserve && c < cell_share) {
      k++;
      c++;
      taken[i] = 1;
      chosen.push_back(sound[i]);
    }
  }
  for (size_t i = 0; i < sound.size() && chosen.size() < keep; i++) {
    if (taken[i]) continue;
    uint32_t& c = cell_of(i);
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
}

}  // namespace

// Keeps at most keep of the sound states, best first.
void Beam::select(std::vector<Meta>* list, size_t keep, bool later) {
  sound.clear();
  sound.reserve(list->size());
  const size_t n = list->size();
  // The seen table is far bigger than the caches: ask for the entries early.
  constexpr size_t AHEAD = 32;
  for (size_t i = 0; i < n && i < AHEAD; i++) __builtin_prefetch(&seen_at((*list)[i].hash));
  for (size_t i = 0; i < n; i++) {
    if (i + AHEAD < n) __builtin_prefetch(&seen_at((*list)[i + AHEAD].hash));
    const Meta& m = (*list)[i];
    if (!stale(m) && !hopeless(m.upper, m.least)) sound.push_back(m);
    else if (later) leave(m, false);
    else release(m);
  }
  sort_by_worth(*this, &sound, &chosen);
  if (sound.size() > keep) {
    taken.assign(sound.size(), 0);
    chosen.clear();
    chosen.reserve(keep);
    choose(*this, keep);
    for (size_t i = 0; i < sound.size(); i++) {
      if (taken[i]) continue;
      if (later) {
        leave(sound[i], true);
        continue;
      }
      if (i + AHEAD < sound.size() && !taken[i + AHEAD]) __builtin_prefetch(&steps[size_t(sound[i + AHEAD].trail)]);
      drop(sound[i]);
    }
    sound.swap(chosen);
    sort_by_worth(*this, &sound, &chosen);
  }
  list->swap(sound);
}

void Beam::let_leave() {
  constexpr size_t AHEAD = 16;
  for (size_t i = 0; i < leaving.size(); i++) {
    if (i + AHEAD < leaving.size()) __builtin_prefetch(&steps[size_t(leaving[i + AHEAD].trail)]);
    if (leaving_cut[i]) drop(leaving[i]);
    else release(leaving[i]);
  }
  leaving.clear();
  leaving_cut.clear();
}

// With the pool full, every slice ahead keeps only what its beam would
// take of it anyway.
void Beam::make_room() {
  for (size_t b = slice + 1; b < buckets.size(); b++)
    if (buckets[b].size() > size_t(beam)) select(&buckets[b], size_t(beam));
}

// Judges the worker's run state as a child reached by a move: false when it
// is met already or can never beat the best run. Reads the beam and changes
// nothing in it, so workers may do this side by side.
bool Beam::judge_child(Worker& w, Child* c, uint8_t* packed, const Bound& bound) const {
  const Run& run = w.run;
  c->ticks = run.scoring.game_ticks;
  if (size_t(c->ticks / SLICE_TICKS) >= buckets.size()) return false;
  c->hash = state_hash(run);
  // The seen table is left to the filing, which may be going on beside.
  c->worth = judge(w);
  if (clean && run.scoring.penalties) return false;
  if (bound.hopeless(c->worth.upper, c->worth.least)) return false;
  c->cell = cell_at(run.hero_state.hero.x, run.hero_state.hero.y);
  c->objects_left = run.scoring.objects_left;
  pack_state(w, packed);
  return true;
}

// Files a judged state, reached by `move` from `parent` (-1: a root).
bool Beam::add(const Child& c, const uint8_t* packed, int32_t parent, int32_t packed_slot) {
  int ticks = c.ticks;
  size_t b = size_t(ticks / SLICE_TICKS);
  if (b >= buckets.size()) return false;
  SeenEntry& e = seen_at(c.hash);
  if (e.tag == seen_tag(c.hash) && e.ticks <= ticks && parent >= 0) return false;
  const Worth& w = c.worth;
  if (hopeless(w.upper, w.least)) return false;
  if (full()) make_room();
  if (full() || (free_step < 0 && steps.size() >= size_t(STEP_POOL))) {
    note_cut(w.upper, w.least);
    return false;
  }
  if (seen_log.on) seen_log.note(seen_slot(c.hash), e);
  e.tag = seen_tag(c.hash);
  e.ticks = ticks;
  fewest_left = std::min(fewest_left, int(c.objects_left));
  Meta m;
  if (packed_slot >= 0) {
    m.slot = packed_slot;
  } else {
    m.slot = take();
    memcpy(slot(m.slot), packed, PACKED_BYTES);
  }
  live++;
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
  return true;
}

void Beam::take_escape(const Child& c, int32_t trail, double at) {
  fewest_left = 0;
  if (clean && c.penalty) return;
  if (have_best && !(c.score > best_score || (c.score == best_score && c.ticks < best_ticks))) return;
  have_best = true;
  best_score = c.score;
  best_ticks = c.ticks;
  let_go(best_trail);
  best_trail = new_step(trail, c.move);
  best_at = at;
  best_whole = c.whole;
  best_penalty = c.penalty;
}

std::vector<uint8_t> Beam::best_moves(int* start) const {
  std::vector<uint8_t> moves;
  int32_t t = best_trail;
  for (; steps[size_t(t)].parent >= 0; t = steps[size_t(t)].parent) moves.push_back(steps[size_t(t)].move);
  *start = steps[size_t(t)].move;
  std::reverse(moves.begin(), moves.end());
  return moves;
}
