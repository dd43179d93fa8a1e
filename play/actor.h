// SPDX-License-Identifier: GPL-2.0-or-later
// The Actor record shared by the hero and the enemies.
#pragma once
#include <cstdint>

constexpr int32_t ACTOR_FALLING = 0x01;
constexpr int32_t ACTOR_DIGGING = 0x02;
constexpr int32_t ACTOR_GRACE = 0x04;
constexpr int32_t ACTOR_RESPAWNING = 0x08;
constexpr int32_t ACTOR_CARRYING = 0x10;
constexpr int32_t ACTOR_TRAPPED = 0x20;
constexpr int32_t ACTOR_HIDDEN = 0x40;
constexpr int32_t ACTOR_WAS_FALLING = 0x100;

constexpr int NO_SPRITE = -1;

struct Actor {
  int32_t x;
  int32_t y;
  int32_t sprite;      // sprite slot, or NO_SPRITE
  int32_t flags;
  int32_t grace_dir;   // hero: 3 or 4, -1 when none
  int32_t timer;
  int32_t hole;        // enemy: cell of the hole it is trapped in
  uint8_t facing;
  uint8_t bit;
  uint8_t drop_delay;
  uint8_t anim;
};

// The hero's action for one tick.
enum Action : uint8_t {
  ACTION_NONE = 0,
  ACTION_UP = 1,
  ACTION_DOWN = 2,
  ACTION_LEFT = 3,
  ACTION_RIGHT = 4,
  ACTION_DIG_LEFT = 5,
  ACTION_DIG_RIGHT = 6,
};
