// The hero: one tick of movement, digging, collecting, being caught, escaping. (placeholder until written)
#include "play/hero.h"
#include <cstdlib>

HeroState hero_state;
void create_hero(int cell) {}
void hero_step(int action) {}
bool stands_on_enemy(int action) { return false; }
