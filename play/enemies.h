// SPDX-License-Identifier: GPL-2.0-or-later
// Enemies: the movement schedule, route planning, trapping and re-entry.
#pragma once
#include "play/actor.h"
#include <cstdint>

constexpr int MAX_ENEMIES = 6;   // five from the layout plus the hidden one
extern const uint8_t MOVE_SCHEDULE[24];

struct EnemyState {
  Actor enemy[MAX_ENEMIES];      // enemy k is enemy[k - 1]
  int enemy_count;
  int schedule_index;
  uint16_t open_rows[26];        // column c at [c + 1]; [0] and [25] stay 0
  uint16_t no_ladder_rows[24];
  uint16_t landing_rows[24];
  uint16_t floor_rows[24];
  uint16_t climb_stop[24];
  uint16_t drop_stop[24];
  bool masks_current;
};
extern EnemyState enemies;

void create_enemy(int cell);
void enemies_step();
int route_choice(int x, int y);
void rebuild_route_masks();
void aim_route_masks();
void open_cell(int cell);
void close_cell(int cell);
void kill_enemy(Actor* enemy);
void spawn_hidden_enemy(int cell);
