// SPDX-License-Identifier: GPL-2.0-or-later
// The hero: one tick of movement, digging, collecting, being caught, escaping.
#pragma once
#include "play/actor.h"

struct Run;

struct HeroState {
  Actor hero;
  uint8_t escaped;   // nonzero: the level is passed
  uint8_t caught;    // nonzero: caught by an enemy or buried
  uint8_t present;   // 0 when the layout had no hero start
};

// Places the hero at the start cell; -1 (no start) leaves him absent.
void create_hero(Run& run, int cell);
void hero_step(Run& run, int action);
bool stands_on_enemy(Run& run, int action);
