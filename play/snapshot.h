// SPDX-License-Identifier: GPL-2.0-or-later
// A whole run's state, copied and restored in one go (replays, solver).
#pragma once
#include "play/field.h"
#include "play/hero.h"
#include "play/enemies.h"
#include "play/holes.h"
#include "play/scoring.h"
#include "play/draw.h"
#include "play/tick.h"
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
