// SPDX-License-Identifier: GPL-2.0-or-later
// The workers: the states of a slice are expanded in batches, each worker
// stepping runs of its own over chunks of the batch and judging what the
// moves lead to; the calling thread files the children in the order of
// their parents as the chunks come, so a budget of states gives the same run
// on any number of threads. The helpers go on to the next batch meanwhile:
// they read neither the seen table nor the best run as the filing changes
// them, only the bound the batch began with, and the filing decides.
#include "search/parts.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int MOVIE_SPARE = 8;   // recordings this close to full are not reproducible

bool hidden_brick_beside(const Run& s, int dir) {
  const Actor& h = s.hero_state.hero;
  int brick = cell_at(h.x, h.y) + dir + MAP_COLUMNS;
  for (int k = 0; k < s.scoring.hidden_brick_count && k < MAX_HIDDEN_BRICKS; k++)
    if (s.scoring.hidden_bricks[k] == brick) return true;
  return false;
}

// Expands the parents list[lo, hi) by every move on the worker; the
// children go to children[0..] and their states to the places slots[0..]
// of the store; gives their count.
uint32_t expand(Worker& w, const Beam& beam, const Beam::Bound& bound, const std::vector<Meta>& list, size_t lo,
                size_t hi, Child* children, uint8_t* store, const int32_t* slots) {
  Run& run = w.run;
  uint32_t n = 0;
  for (size_t k = lo; k < hi; k++) {
    const uint8_t* parent = beam.slot(list[k].slot);
    unpack_state(w, parent);
    bool late_left = hidden_brick_beside(run, -1), late_right = hidden_brick_beside(run, +1);
    for (int mv = 0; mv < MACRO_COUNT; mv++) {
      if (mv == MACRO_LATE_DIG_LEFT && !late_left) continue;
      if (mv == MACRO_LATE_DIG_RIGHT && !late_right) continue;
      if (mv > 0) unpack_state(w, parent);
      int ticks = 0;
      MacroEnd e = worker_macro(w, mv, &ticks);
      if (w.tail.cursor > MOVIE_CAPACITY - MOVIE_SPARE) continue;
      Child c{};
      c.parent = int32_t(k);
      c.move = uint8_t(mv);
      if (e == MACRO_ESCAPED) {
        const ScoreState& sc = run.scoring;
        c.escape = true;
        c.score = sc.score;
        c.ticks = sc.game_ticks;
        c.whole = sc.flashing_state != 0 && sc.hidden_state != 0 && sc.penalties == 0;
        c.penalty = sc.penalties != 0;
        children[n++] = c;
      } else if (e == MACRO_DECISION && beam.judge_child(w, &c, store + size_t(slots[n]) * PACKED_BYTES, bound)) {
        children[n++] = c;
      }
    }
  }
  return n;
}

// Waits a little for what another thread is about to do, without the
// scheduler's slow wake-up.
void relax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

constexpr int SPINS = 20000;   // about 0.5 ms of waiting before a helper sleeps

}  // namespace

void Crew::start(Worker* main, int count) {
  stop_helpers();
  workers.assign(1, main);
  for (int i = 1; i < count; i++) {
    // Helpers step copies of the run the search starts from.
    Worker* w = new Worker;
    w->run = main->run;
    w->guide = main->guide;
    workers.push_back(w);
  }
  for (Batch& b : batches) {
    b.children.resize(BATCH_CHILDREN);
    b.child_slot.resize(BATCH_CHILDREN);
    b.chunk_children.assign(BATCH_CHUNKS, 0);
    b.expanded.reset(new std::atomic<bool>[BATCH_CHUNKS]);
    for (size_t c = 0; c < BATCH_CHUNKS; c++) b.expanded[c].store(false);
    b.chunks = b.handed = b.filed = 0;
    b.filing = false;
  }
  oldest = 0;
  in_hand = 0;
  open = false;
  quit = false;
  quitting = false;
  busy = 0;
  for (size_t i = 1; i < workers.size(); i++) threads.emplace_back([this, i] { serve(i); });
}

// The helpers go with their caches; the calling thread's worker stays.
void Crew::stop_helpers() {
  {
    std::lock_guard<std::mutex> l(m);
    quit = true;
    quitting = true;
    offers++;
  }
  go.notify_all();
  for (std::thread& t : threads) t.join();
  threads.clear();
  for (size_t i = 1; i < workers.size(); i++) delete workers[i];
  if (!workers.empty()) workers.resize(1);
  for (Batch& b : batches) {
    std::vector<Child>().swap(b.children);
    std::vector<int32_t>().swap(b.child_slot);
  }
  in_hand = 0;
  open = false;
}

bool Crew::take(int* batch, size_t* chunk) {
  if (!open || stop->load(std::memory_order_relaxed)) return false;
  for (int k = 0; k < in_hand; k++) {
    int b = (oldest + k) & 1;
    Batch& t = batches[b];
    if (t.handed < t.chunks) {
      *batch = b;
      *chunk = t.handed++;
      return true;
    }
  }
  return false;
}

void Crew::expand_chunk(size_t i, int batch, size_t chunk) {
  Batch& t = batches[batch];
  size_t a = t.lo + chunk * CHUNK, b = std::min(t.hi, a + CHUNK);
  size_t first = chunk * CHUNK_CHILDREN;
  t.chunk_children[chunk] =
      expand(*workers[i], *beam, t.bound, *list, a, b, &t.children[first], store, &t.child_slot[first]);
  t.expanded[chunk].store(true, std::memory_order_release);
}

// Runs one job of the side work handed out, the lock held before and after.
void Crew::side_job(std::unique_lock<std::mutex>& l) {
  size_t k = side.handed++;
  l.unlock();
  side.job(side.context, k);
  l.lock();
  if (++side.done == side.count) idle.notify_all();
}

void Crew::share(size_t count, void (*job)(void*, size_t), void* context) {
  std::unique_lock<std::mutex> l(m);
  side.job = job;
  side.context = context;
  side.count = count;
  side.handed = side.done = 0;
  offers++;
  go.notify_all();
  while (side.handed < side.count) side_job(l);
  idle.wait(l, [&] { return side.done == side.count; });
  side.count = side.handed = side.done = 0;
}

void Crew::serve(size_t i) {
  std::unique_lock<std::mutex> l(m);
  for (;;) {
    if (quit) return;
    if (side.handed < side.count) {
      side_job(l);
      continue;
    }
    int batch;
    size_t chunk;
    if (take(&batch, &chunk)) {
      busy++;
      l.unlock();
      expand_chunk(i, batch, chunk);
      l.lock();
      if (--busy == 0) idle.notify_all();
      continue;
    }
    // Nothing to take: the next batch is often begun within moments.
    uint64_t offered = offers.load();
    l.unlock();
    for (int k = 0; k < SPINS && offers.load(std::memory_order_relaxed) == offered; k++) relax();
    l.lock();
    go.wait(l, [&] { return quit || offers.load() != offered; });
  }
}

void Crew::begin_batch(Beam& b, const std::vector<Meta>& parents, size_t from, size_t to) {
  if (in_hand == 0) {
    // The same for every batch of a list; set while no helper reads them.
    b.crew = this;
    beam = &b;
    list = &parents;
    store = b.store.get();
  }
  Batch& t = batches[(oldest + in_hand) & 1];
  t.lo = from;
  t.hi = to;
  t.chunks = (to - from + CHUNK - 1) / CHUNK;
  t.handed = t.filed = 0;
  t.filing = false;
  t.bound = b.bound();
  // The parents keep their places until filed; the children take free ones.
  b.take_many(t.child_slot.data(), (to - from) * MACRO_COUNT);
  for (size_t c = 0; c < t.chunks; c++) t.expanded[c].store(false, std::memory_order_relaxed);
  {
    std::lock_guard<std::mutex> l(m);
    in_hand++;
    open = true;
    offers++;
  }
  go.notify_all();
  // What the list's selection left out goes back while the helpers expand.
  b.let_leave();
}

// No more chunks are handed out, and no helper is left expanding one.
void Crew::close() {
  std::unique_lock<std::mutex> l(m);
  open = false;
  idle.wait(l, [&] { return busy == 0; });
}

int Crew::pump(Beam& b, Clock::time_point deadline, Clock::time_point t0, size_t* lo, size_t* hi) {
  if (!open) {
    {
      std::lock_guard<std::mutex> l(m);
      open = true;
      offers++;
    }
    go.notify_all();
  }
  for (;;) {
    if (stop->load()) {
      close();
      return PUMP_ASKED;
    }
    Batch& t = batches[oldest];
    while (t.filed < t.chunks && t.expanded[t.filed].load(std::memory_order_acquire)) {
      file_chunk(t, t.filed, b, seconds_since(t0));
      t.filed++;
    }
    if (t.filed == t.chunks) {
      // The moves of the parents stay held while their children are filed.
      for (size_t k = t.lo; k < t.hi; k++) {
        if (k + 8 < t.hi) __builtin_prefetch(&b.steps[size_t((*list)[k + 8].trail)]);
        b.let_go((*list)[k].trail);
      }
      b.seen_log.on = false;
      *lo = t.lo;
      *hi = t.hi;
      std::lock_guard<std::mutex> l(m);
      oldest ^= 1;
      in_hand--;
      if (in_hand == 0) open = false;   // the helpers find nothing to take
      return PUMP_FILED;
    }
    if (deadline != Clock::time_point::max() && Clock::now() >= deadline) {
      close();
      return PUMP_PAUSED;
    }
    int batch;
    size_t chunk;
    bool got;
    {
      std::lock_guard<std::mutex> l(m);
      got = take(&batch, &chunk);
    }
    if (got) expand_chunk(0, batch, chunk);
    else relax();   // a helper is finishing the chunk to file next
  }
}

// Files a chunk's children in the order one worker alone would have: the
// batch's parents' places are given back as its filing begins, and the
// states met already then are left out first, as if the workers had looked
// them up.
void Crew::file_chunk(Batch& t, size_t chunk, Beam& S, double at) {
  const std::vector<Meta>& parents = *list;
  if (!t.filing) {
    for (size_t k = t.lo; k < t.hi; k++) {
      S.free_slots.push_back(parents[k].slot);
      S.live--;
    }
    S.seen_log.begin();
    t.filing = true;
  }
  size_t first = chunk * CHUNK_CHILDREN, count = t.chunk_children[chunk];
  const Child* children = &t.children[first];
  // The seen table and the moves are far bigger than the caches: ask for
  // the entries early, the next chunk's too when it is there.
  for (size_t j = 0; j < count; j++) __builtin_prefetch(&S.seen_at(children[j].hash));
  size_t parent = t.lo + chunk * CHUNK;
  for (size_t k = parent; k < std::min(t.hi, parent + CHUNK); k++) __builtin_prefetch(&S.steps[size_t(parents[k].trail)]);
  if (chunk + 1 < t.chunks && t.expanded[chunk + 1].load(std::memory_order_acquire))
    for (size_t j = 0; j < t.chunk_children[chunk + 1]; j++) {
      __builtin_prefetch(&S.seen_at(children[CHUNK_CHILDREN + j].hash));
      __builtin_prefetch(&S.steps[size_t(parents[size_t(children[CHUNK_CHILDREN + j].parent)].trail)]);
    }
  for (size_t j = 0; j < count; j++) {
    const Child& c = children[j];
    const SeenEntry& e = S.seen_before(c.hash);
    met[j] = !c.escape && e.tag == seen_tag(c.hash) && e.ticks <= c.ticks;
  }
  size_t room = std::min(CHUNK_CHILDREN, (t.hi - t.lo - chunk * CHUNK) * MACRO_COUNT);
  for (size_t j = 0; j < count; j++) {
    const Child& c = children[j];
    int32_t trail = parents[size_t(c.parent)].trail;
    int32_t place = t.child_slot[first + j];
    bool kept = false;
    if (c.escape) S.take_escape(c, trail, at);
    else if (!met[j]) kept = S.add(c, nullptr, trail, place);
    if (!kept) S.free_slots.push_back(place);
  }
  for (size_t j = count; j < room; j++) S.free_slots.push_back(t.child_slot[first + j]);
}
