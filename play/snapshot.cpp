// SPDX-License-Identifier: GPL-2.0-or-later
// Copies every per-run module state in one go.
#include "play/snapshot.h"
#include "shell/game_run.h"

// Copies the shell run's state structs and its movie out and back by assignment. Both functions
// must list the same members, or a restored run would mix two states; level and control flags are
// not carried.
void save_run(RunSnapshot* out) {
  out->field = field;
  out->hero_state = hero_state;
  out->enemies = enemies;
  out->holes = holes;
  out->scoring = scoring;
  out->sprites = sprites;
  out->tick_state = tick_state;
  out->movie = movie;
}

void restore_run(const RunSnapshot* in) {
  field = in->field;
  hero_state = in->hero_state;
  enemies = in->enemies;
  holes = in->holes;
  scoring = in->scoring;
  sprites = in->sprites;
  tick_state = in->tick_state;
  movie = in->movie;
}
