// SPDX-License-Identifier: GPL-2.0-or-later
// Holes: digging, open, refilling and brick again.
#pragma once
#include <cstdint>

struct Run;

constexpr int HOLE_SLOTS = 20;

// The stages of a hole by its timer: being dug from 1 (the dig can still be
// undone before HOLE_ABORT_BEFORE), open from HOLE_DUG_AT, refilling from
// HOLE_REFILL_AT, brick again at HOLE_CLOSED_AT.
constexpr int HOLE_ABORT_BEFORE = 12;
constexpr int HOLE_DUG_AT = 25;
constexpr int HOLE_REFILL_AT = 336;
constexpr int HOLE_CLOSED_AT = 360;

struct Hole {
  int32_t x;
  int32_t y;
  int32_t cell;
  int32_t sprite;   // sprite slot, or -1
  int32_t timer;    // 0 free, -1 new, 1..360
};

struct HoleState {
  Hole hole[HOLE_SLOTS];
  uint32_t busy;   // bit k: hole[k].timer != 0, so a tick visits only those
};

void clear_holes(Run& run);
void start_hole(Run& run, int cell);
void holes_tick(Run& run);
