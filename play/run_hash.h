// SPDX-License-Identifier: GPL-2.0-or-later
// A checksum of a run's state, part by part, for the replay tracks: a change
// to a rule shows as the first tick and the part of the state that moved.
#pragma once
#include <cstdint>

struct Run;

enum RunPart { PART_FIELD, PART_HERO, PART_ENEMIES, PART_HOLES, PART_SCORE, PART_PHASE, RUN_PARTS };
extern const char* const RUN_PART_NAMES[RUN_PARTS];

struct RunHash {
  uint32_t part[RUN_PARTS];
  uint32_t all;   // the parts together
};

// A run's state, hashed by value rather than by memory layout, so a
// field that moves between structs hashes the same. Sprite slots, animation
// of the flashing object and the status message are left out: they are
// what the view shows, not the rules.
RunHash hash_run(const Run& run);
