// SPDX-License-Identifier: GPL-2.0-or-later
// The hero: one tick of movement, digging, collecting, being caught, escaping.
#pragma once
#include "play/actor.h"

struct HeroState {
  Actor hero;
  uint8_t escaped;   // nonzero: the level is passed
  uint8_t caught;    // nonzero: caught by an enemy or buried
  uint8_t present;   // 0 when the layout had no hero start
};
extern HeroState hero_state;

// Places the hero at the start cell; -1 (no start) leaves him absent.
void create_hero(int cell);
void hero_step(int action);
bool stands_on_enemy(int action);
