// SPDX-License-Identifier: GPL-2.0-or-later
// Enemies: the movement schedule, route planning, trapping and re-entry.
#pragma once
#include "play/actor.h"
#include <cstdint>

struct Run;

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
  // Each enemy's last route_choice, kept while its inputs stay: the masks
  // (any change forgets them all) and the two cells. cell -1: none.
  struct RouteMemo {
    int16_t cell;
    int16_t hero_cell;
    int32_t choice;
  } route_memo[MAX_ENEMIES];
};

void create_enemy(Run& run, int cell);
void enemies_step(Run& run);
int route_choice(const Run& run, int x, int y);
void aim_route_masks(Run& run);
void open_cell(Run& run, int cell);
void close_cell(Run& run, int cell);
void kill_enemy(Run& run, Actor* enemy);
void spawn_hidden_enemy(Run& run, int cell);
