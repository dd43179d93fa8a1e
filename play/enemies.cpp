// Enemies: the movement schedule, route planning, trapping and re-entry. (placeholder until written)
#include "play/enemies.h"
#include <cstdlib>

const uint8_t MOVE_SCHEDULE[24] = {};
EnemyState enemies;
void create_enemy(int cell) {}
void enemies_step() {}
int route_choice(int x, int y) { return 0; }
void rebuild_route_masks() {}
void aim_route_masks() {}
void open_cell(int cell) {}
void close_cell(int cell) {}
void kill_enemy(Actor* enemy) {}
void spawn_hidden_enemy(int cell) {}
