// SPDX-License-Identifier: GPL-2.0-or-later
// A worker's caches: the way tables of fields met lately, the distances from
// a cell over the field as it stands, and the rests of tours over the guide.
#include "search/parts.h"

#include <cstdlib>
#include <cstring>

const WayTable& ways_of(Worker& me, Sketch& s, uint64_t key) {
  if (!me.way_tables) me.way_tables = static_cast<WayTable*>(calloc(WAY_SLOTS, sizeof(WayTable)));
  WayTable& w = me.way_tables[(key >> 17) % WAY_SLOTS];
  if (w.key != key) {
    make_ways(s, &w);
    w.key = key;
    me.way_misses++;
  } else {
    me.way_hits++;
  }
  return w;
}

void WaysNow::begin(Worker& w, int from_cell) {
  worker = &w;
  sketch_codes(w.run.field.map, w.run.holes, &s);
  if (!w.distance_tables) w.distance_tables = static_cast<DistanceTable*>(calloc(DISTANCE_SLOTS, sizeof(DistanceTable)));
  // Every bit counts: neighbouring cells differ in the lowest one.
  sketch = sketch_key(s);
  uint64_t key = stir(mix(sketch, uint64_t(from_cell)));
  if (key == 0) key = 1;
  t = &w.distance_tables[(key >> 19) % DISTANCE_SLOTS];
  from = from_cell;
  searching = false;
  if (t->key == key) {
    w.distance_hits++;
    return;
  }
  w.distance_misses++;
  t->key = key;
  restart();
}

void WaysNow::restart() {
  f.begin(ways_of(*worker, s, sketch), true);
  if (visible(from)) f.add(from, 0);
  searching = true;
}

void WaysNow::further() {
  if (!searching) restart();
  f.run_through(f.now);
}

void WaysNow::end() {
  if (!searching) return;
  memcpy(t->d, f.d, sizeof t->d);
  t->reach = reach();
}

TourEntry& tour_entry(Worker& w, uint64_t key) {
  if (!w.tours) w.tours = static_cast<TourEntry*>(calloc(TOUR_SLOTS, sizeof(TourEntry)));
  return w.tours[(key >> 23) % TOUR_SLOTS];
}
