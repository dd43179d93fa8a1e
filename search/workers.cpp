// SPDX-License-Identifier: GPL-2.0-or-later
// The workers: the states of a slice are expanded in batches, each worker
// stepping runs of its own over a share of the batch and judging what the
// moves lead to; then the calling thread files the children in the order of
// their parents, so a budget of states gives the same run on any number of
// threads. While it files one batch the helpers expand the next: they read
// neither the seen table nor the best run as the filing changes them, only
// the bound the batch began with, and the filing decides.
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
uint32_t expand(Worker& w, const Beam& beam, const Crew::Batch& batch, const std::vector<Meta>& list, size_t lo,
                size_t hi, Child* children, uint8_t* store, const int32_t* slots) {
  Run& run = w.run;
  uint32_t n = 0;
  for (size_t k = lo; k < hi; k++) {
    const uint8_t* parent = beam.store.data() + size_t(list[k].slot) * PACKED_BYTES;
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
      } else if (e == MACRO_DECISION && beam.judge_child(w, &c, store + size_t(slots[n]) * PACKED_BYTES, batch.bound)) {
        children[n++] = c;
      }
    }
  }
  return n;
}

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
  met.resize(BATCH_CHILDREN);
  for (Batch& b : batches) {
    b.children.resize(BATCH_CHILDREN);
    b.child_slot.resize(BATCH_CHILDREN);
    b.chunk_children.assign(BATCH / CHUNK, 0);
  }
  quit = false;
  // A helper waits for the first hand-out after the ones made so far.
  uint64_t handed = batch;
  for (size_t i = 1; i < workers.size(); i++) threads.emplace_back([this, i, handed] { serve(i, handed); });
}

// The helpers go with their caches; the calling thread's worker stays.
void Crew::stop_helpers() {
  {
    std::lock_guard<std::mutex> l(m);
    quit = true;
  }
  go.notify_all();
  for (std::thread& t : threads) t.join();
  threads.clear();
  for (size_t i = 1; i < workers.size(); i++) delete workers[i];
  if (!workers.empty()) workers.resize(1);
  for (Batch& b : batches) std::vector<Child>().swap(b.children);
}

void Crew::serve(size_t i, uint64_t done_batch) {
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

// Takes chunks until none is left, the deadline has passed or a stop is asked.
void Crew::work(size_t i) {
  for (;;) {
    if (stop->load(std::memory_order_relaxed)) return;
    if (deadline != Clock::time_point::max() && Clock::now() >= deadline) return;
    Batch& t = batches[expanding];
    size_t c = next.fetch_add(1);
    if (c >= t.chunks) return;
    size_t a = t.lo + c * CHUNK, b = std::min(t.hi, a + CHUNK);
    size_t first = c * CHUNK_CHILDREN;
    t.chunk_children[c] = expand(*workers[i], *beam, t, *list, a, b, &t.children[first], store, &t.child_slot[first]);
  }
}

void Crew::begin_batch(Beam& b, const std::vector<Meta>& parents, size_t from, size_t to) {
  beam = &b;
  list = &parents;
  expanding ^= 1;
  Batch& t = batches[expanding];
  t.lo = from;
  t.hi = to;
  t.chunks = (to - from + CHUNK - 1) / CHUNK;
  t.bound = b.bound();
  // The parents keep their places until filed; the children take free ones.
  for (size_t k = 0; k < (to - from) * MACRO_COUNT; k++) {
    size_t chunk = k / (CHUNK * MACRO_COUNT), in = k % (CHUNK * MACRO_COUNT);
    t.child_slot[chunk * CHUNK_CHILDREN + in] = b.take();
  }
  store = b.store.data();
  next = 0;
}

bool Crew::go_on_batch() {
  run_all();
  // A chunk handed out is always finished: the count tells what is left.
  return next.load() >= batches[expanding].chunks && !stop->load();
}

void Crew::start_helpers() {
  if (threads.empty()) return;
  {
    std::lock_guard<std::mutex> l(m);
    busy = int(threads.size());
    batch++;
  }
  go.notify_all();
}

bool Crew::finish_batch() {
  work(0);
  if (!threads.empty()) {
    std::unique_lock<std::mutex> l(m);
    finished.wait(l, [&] { return busy == 0; });
  }
  return next.load() >= batches[expanding].chunks && !stop->load();
}

void Crew::run_all() {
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

void file_batch(Crew& crew, int which, Beam& S, const std::vector<Meta>& list, double at) {
  const Crew::Batch& batch = crew.batches[which];
  size_t lo = batch.lo, hi = batch.hi;
  // The parents' places are given back first; their moves stay held.
  for (size_t k = lo; k < hi; k++) {
    S.free_slots.push_back(list[k].slot);
    S.live--;
  }
  size_t chunks = batch.chunks, parents = hi - lo;
  // The states met already as the batch begins to be filed are left out
  // first, as if the workers had looked them up: the filing of the batch
  // before has ended, whatever ran beside it.
  std::vector<uint8_t>& met = crew.met;
  for (size_t chunk = 0; chunk < chunks; chunk++) {
    size_t first = chunk * CHUNK_CHILDREN, last = first + batch.chunk_children[chunk];
    for (size_t j = first; j < last; j++) {
      const Child& c = batch.children[j];
      // The seen table is far bigger than the caches: ask for the next entries early.
      if (j + 4 < last) __builtin_prefetch(&S.seen_at(batch.children[j + 4].hash));
      const SeenEntry& e = S.seen_at(c.hash);
      met[j] = !c.escape && e.tag == seen_tag(c.hash) && e.ticks <= c.ticks;
    }
  }
  for (size_t chunk = 0; chunk < chunks; chunk++) {
    size_t first = chunk * CHUNK_CHILDREN, last = first + batch.chunk_children[chunk];
    size_t room = std::min(CHUNK_CHILDREN, (parents - chunk * CHUNK) * MACRO_COUNT);
    for (size_t j = first; j < last; j++) {
      const Child& c = batch.children[j];
      int32_t trail = list[size_t(c.parent)].trail;
      int32_t place = batch.child_slot[j];
      bool kept = false;
      if (c.escape) S.take_escape(c, trail, at);
      else if (!met[j]) kept = S.add(c, nullptr, trail, place);
      if (!kept) S.free_slots.push_back(place);
    }
    for (size_t j = last; j < first + room; j++) S.free_slots.push_back(batch.child_slot[j]);
  }
  for (size_t k = lo; k < hi; k++) S.let_go(list[k].trail);
}
