// The hero: one tick of movement, digging, collecting, being caught, escaping.
#pragma once
#include "play/actor.h"

struct HeroState {
  Actor hero;
  uint8_t escaped;   // nonzero: the level is passed
  uint8_t caught;    // nonzero: caught by an enemy or buried
};
extern HeroState hero_state;

void create_hero(int cell);
void hero_step(int action);
bool stands_on_enemy(int action);
