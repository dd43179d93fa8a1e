// SPDX-License-Identifier: GPL-2.0-or-later
// A whole run's state, copied and restored in one go (replays, solver).
#pragma once
#include "play/run.h"
#include "shell/movie.h"

struct RunSnapshot {
  FieldState field;
  HeroState hero_state;
  EnemyState enemies;
  HoleState holes;
  ScoreState scoring;
  SpriteState sprites;
  TickState tick_state;
  MovieState movie;
};

void save_run(RunSnapshot* out);
void restore_run(const RunSnapshot* in);
